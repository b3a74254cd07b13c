// The answers of a contact inquiry and of a device-token move: any bytes give an
// error or an answer, which encodes and decodes as it was; the move names the
// identifiers of its first pair, none without one; never a crash.

#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "QuelmoDAL/Classes/Services/ContactService.hpp"
#include "QuelmoDAL/Classes/Services/UpdateDeviceTokenService.hpp"
#include "fuzz/FuzzSupport.hpp"

using quelmodal::ContactServiceResponse;
using quelmodal::UpdateDeviceTokenResponse;

namespace {

// Goes through the encoder's tree, not through JSON text, so writing and parsing text play no
// part. Each result is checked before its value is taken, and a failure aborts, so callers always
// get a decoded value to compare.
template <class T>
T roundTripped(const T& value) {
    auto tree = foundation::JSONEncoder().encodeToTree(foundation::EncodableRef(value));
    quelmofuzz::check(tree.ok(), "a decoded answer encodes");
    auto back = foundation::JSONDecoder().decodeFromTree<T>(tree.value());
    quelmofuzz::check(back.ok(), "an encoded answer decodes");
    return back.value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const foundation::JSONDecoder decoder;
    if (auto contact = decoder.decode<ContactServiceResponse>(text)) {
        const auto& request = contact.value().contactRequest;
        const auto back = roundTripped(contact.value()).contactRequest;
        // Compared field by field, so a field added to the request is covered only once it is
        // named here.
        quelmofuzz::check(
            back.createdAt == request.createdAt && back.id == request.id && back.message == request.message,
            "a contact answer reads back as it was");
    }
    if (auto moved = decoder.decode<UpdateDeviceTokenResponse>(text)) {
        const auto& body = moved.value().body;
        // With the pairs (new "n1", old "o1") and (new "n2", old "o2") this expects "n1" and the
        // next check "o1". The first pair is read only when there is one; an empty body must give
        // no identifier.
        quelmofuzz::check(
            moved.value().newIdentifier() == (body.empty() ? std::nullopt : std::optional(body[0].newIdentifier)),
            "the new identifier is the first pair's");
        quelmofuzz::check(
            moved.value().oldIdentifier() == (body.empty() ? std::nullopt : std::optional(body[0].oldIdentifier)),
            "the old identifier is the first pair's");
        const auto back = roundTripped(moved.value()).body;
        // Must come before the loop, which indexes both lists by the length of the original. Pairs
        // are matched by position, so a changed order fails too.
        quelmofuzz::check(back.size() == body.size(), "a move answer keeps its pairs");
        for (std::size_t i = 0; i < body.size(); ++i)
            quelmofuzz::check(
                back[i].newIdentifier == body[i].newIdentifier && back[i].oldIdentifier == body[i].oldIdentifier,
                "a move answer reads back as it was");
    }
    // Whatever was decoded, the result must hold exactly one element; its content is not looked
    // at.
    if (auto pairs = decoder.decode<quelmodal::UpdateDeviceTokenMapper::ResponseType>(text))
        quelmofuzz::check(quelmodal::UpdateDeviceTokenMapper().convert(pairs.value(), std::nullopt).size() == 1,
                          "the move's mapper gives one empty value");
    // Rejected input also ends in 0; a broken promise aborts instead of returning.
    return 0;
}
