// The archives the object store keeps for transformed attributes (a listing's
// pictures, attachments and location, a search's geo areas), read through the
// value transformers the object model names: the first byte chooses the
// transformer, the rest is the archive. Any bytes give a value or nothing; a
// value archives again, and that archive reads and archives to the same bytes;
// never a crash.

#include <array>
#include <string_view>

#include "Platform/CoreData/NSValueTransformer.hpp"
#include "Platform/Foundation/Data.hpp"
#include "QuelmoDAL/Classes/Helpers/RuntimeClasses.hpp"
#include "fuzz/FuzzSupport.hpp"

using foundation::Value;

namespace {

constexpr std::array<std::string_view, 4> kTransformers = {"QMDEListingPictureValueTransformer",
                                                           "QMDEAttachmentValueTransformer",
                                                           "CLLocationValueTransformer", "QMDEGeoAreaValueTransformer"};

const coredata::NSValueTransformer& transformer(std::uint8_t choice) {
    static const auto* all = [] {
        quelmodal::registerRuntimeClasses();
        auto* made = new std::array<std::shared_ptr<coredata::NSValueTransformer>, kTransformers.size()>();
        for (std::size_t i = 0; i < kTransformers.size(); ++i) {
            (*made)[i] = coredata::NSValueTransformer::valueTransformerForName(std::string(kTransformers[i]));
            if (!(*made)[i]) quelmofuzz::broken("the object model's transformers are registered");
        }
        return made;
    }();
    return *(*all)[choice % kTransformers.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& chosen = transformer(data[0]);
    const Value read = chosen.reverseTransformedValue(Value(foundation::Data(data + 1, size - 1)));
    if (read.isNull()) return 0;
    const Value archived = chosen.transformedValue(read);
    quelmofuzz::check(archived.isData(), "a value read from an archive archives again");
    const Value again = chosen.reverseTransformedValue(archived);
    quelmofuzz::check(!again.isNull(), "a value's archive reads");
    const Value rearchived = chosen.transformedValue(again);
    quelmofuzz::check(rearchived == archived, "an archive read and written again gives the same bytes");
    return 0;
}
