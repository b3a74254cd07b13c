// The listing document of the REST API through the listing mapper into the
// object store: any bytes give an error or a document; a document's detail and
// list conversions give one record per listing id, in entry order, which save
// and read back from the file as they were written, never a crash.

#include <set>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDListingDataMapper.hpp"
#include "fuzz/DataLayerSupport.hpp"

using quelmodal::ListingsResponse;
using quelmodal::QMDEItem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& store = quelmofuzz::objectStore();
    const foundation::Data body(data, size);
    const auto url = foundation::URL::create("http://127.0.0.1/listings/listings?ids=1");
    quelmodal::QMDListingDataMapper mapper(store.managedObjectContext());

    auto decoded = foundation::JSONDecoder().decode<ListingsResponse>(body);
    auto detail = mapper.convertFrom(body, url);
    quelmofuzz::check(detail.ok() == decoded.ok(),
                      "the detail conversion fails exactly when the document does not decode");
    if (decoded) {
        const auto& listings = decoded.value().listings;
        quelmofuzz::check((detail.value() != nullptr) == !listings.empty(),
                          "the detail conversion makes the first entry's record");
        auto items = mapper.convertItems(decoded.value(), url);
        quelmofuzz::check(items.ok() && items.value().size() == listings.size(),
                          "the list conversion gives a record per entry");
        std::set<std::string> ids;
        for (std::size_t i = 0; i < listings.size(); ++i) {
            quelmofuzz::check(items.value()[i]->advID() == listings[i].advId, "each entry's record carries its id");
            ids.insert(listings[i].advId);
        }
        quelmofuzz::check(
            quelmofuzz::fetchAll(quelmofuzz::mainContext(), std::string(QMDEItem::entityName)).size() == ids.size(),
            "one record per listing id");
        auto saved = quelmofuzz::mainContext().save();
        quelmofuzz::check(saved.ok(), "the records of a document save");
        quelmofuzz::checkReadsBack(std::string(QMDEItem::entityName));
    }
    quelmofuzz::emptyStore({std::string(QMDEItem::entityName)});
    return 0;
}
