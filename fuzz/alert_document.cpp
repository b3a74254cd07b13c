// The alerts endpoint's documents and alert queries: any bytes give an error or
// an alert (or a list of alerts); an alert encodes and, given back its
// identifier (which the path carries), decodes as it was; a query that
// validates keeps its text and equals itself with its pieces in any order;
// never a crash.

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "QuelmoDAL/Classes/Entities/AlertPayload.hpp"
#include "QuelmoDAL/Classes/Services/AlertsService.hpp"
#include "fuzz/FuzzSupport.hpp"

using quelmodal::AlertPayload;
using quelmodal::Query;

namespace {

// Splits at each '&' and drops empty pieces but keeps repeated ones: "a=1&&b=2" gives "a=1" and
// "b=2", as the second '&' is found where the piece starts.
std::vector<std::string> nonEmptyPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        // The last piece has no '&' after it; without the cap at the size, npos + 1 would wrap
        // start to 0 and the loop would never end.
        auto end = std::min(text.find('&', start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Text that does not validate is passed over, so callers may hand in anything.
void checkQuery(const std::string& text) {
    auto query = Query::create(text);
    if (!query) return;
    quelmofuzz::check(query.value().rawValue() == text, "a query keeps its text");
    auto pieces = nonEmptyPieces(text);
    quelmofuzz::check(query.value().parameterCount() == pieces.size(), "a query counts its non-empty pieces");
    std::reverse(pieces.begin(), pieces.end());
    std::string reversed;
    // Empty pieces are lost here, so "a=1&&b=2" is compared with "b=2&a=1": equality has to ignore
    // stray separators as well as order.
    for (const auto& piece : pieces) reversed += (reversed.empty() ? "" : "&") + piece;
    auto other = Query::create(reversed);
    quelmofuzz::check(other.ok() && other.value() == query.value(),
                      "the same pieces in another order are the same query");
}

}  // namespace

// The same bytes are tried in each form in turn; a failed decode only skips its own block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkQuery(text);
    const foundation::JSONDecoder decoder;
    if (auto payload = decoder.decode<AlertPayload>(text)) {
        const AlertPayload& alert = payload.value();
        checkQuery(alert.query);
        auto tree = foundation::JSONEncoder().encodeToTree(foundation::EncodableRef(alert));
        quelmofuzz::check(tree.ok() && tree.value().isDictionary(), "a decoded alert encodes as an object");
        auto object = *tree.value().asDictionary();
        quelmofuzz::check(object.find("identifier") == nullptr, "the encoding leaves the identifier to the path");
        // Set on a copy of the encoded object, because the decoder has no other source for the
        // identifier that the comparison expects back.
        object.set("identifier", foundation::Value(*alert.identifier));
        auto back = decoder.decodeFromTree<AlertPayload>(foundation::Value(std::move(object)));
        quelmofuzz::check(back.ok() && back.value() == alert, "an encoded alert with its identifier decodes as it was");
    }
    // The second way to an alert, from a plain dictionary; other JSON values are skipped.
    if (auto tree = foundation::JSONSerialization::jsonObject(text); tree && tree.value().isDictionary()) {
        if (auto made = AlertPayload::create(*tree.value().asDictionary())) {
            // Stricter than checkQuery, which would let an invalid query pass.
            quelmofuzz::check(Query::create(made->query).ok(), "an alert made from a dictionary has a valid query");
            quelmofuzz::check(made->identifier && made->recipient && !made->name.empty() && !made->language.empty(),
                              "an alert made from a dictionary has every required text");
        }
    }
    if (auto alerts = decoder.decode<std::vector<quelmodal::AlertsService::SearchAlert>>(text)) {
        for (const auto& alert : alerts.value()) {
            const auto offer = alert.offerType();
            quelmofuzz::check(offer == "rent" || offer == "sale", "an alert's offer is rent or sale");
            // The query's validity is not demanded here, only that a valid one behaves.
            checkQuery(alert.query);
        }
    }
    return 0;
}
