// A server alert's saved-search query through the import to the alert it sends
// back: the text is split into pieces and pairs as the application's import
// does, read as the query model, made into a stored search parameter (the
// first byte chooses the offer type), rendered as the alert's query text and
// imported again. Any bytes give an error or a parameter; rendering what was
// imported is a fixed point; a rendered query that validates makes the alert of
// a subscription; the records save and read back; never a crash.

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "QuelmoDAL/Classes/Entities/AlertPayload.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/DictionaryCoding.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Helpers/QMDESearchParameter+Import.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "fuzz/DataLayerSupport.hpp"

using foundation::ValueDictionary;
using quelmodal::QMDESearchParameter;
using quelmodal::SearchRequestParameters;

namespace {

constexpr std::array<std::string_view, 3> kOfferTypes = {"rent", "sale", "buy"};

// As the application's import reads a server query: pieces at "&", key and value at the first "=".
ValueDictionary piecesOf(std::string_view query) {
    ValueDictionary dictionary;
    std::size_t start = 0;
    while (start < query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const auto piece = query.substr(start, end - start);
        if (const auto equals = piece.find('='); equals != std::string_view::npos)
            dictionary.set(std::string(piece.substr(0, equals)),
                           foundation::Value(std::string(piece.substr(equals + 1))));
        start = end + 1;
    }
    return dictionary;
}

std::map<std::string, std::string> pairsOf(std::string_view query) {
    std::map<std::string, std::string> pairs;
    for (const auto& entry : piecesOf(query)) pairs[entry.key] = *entry.value.asString();
    return pairs;
}

std::string rendered(const std::shared_ptr<QMDESearchParameter>& parameter) {
    return SearchRequestParameters(parameter, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   parameter->offertype())
        .asString();
}

std::shared_ptr<QMDESearchParameter> imported(std::string_view query, const std::string& offerType) {
    auto model = quelmodal::DictionaryDecoder::decode<SearchRequestParameters>(piecesOf(query));
    if (!model) return nullptr;
    auto parameter = quelmodal::makeSearchParameter(model.value(), {}, offerType, quelmofuzz::mainContext());
    quelmofuzz::check(parameter != nullptr, "the store takes an imported parameter");
    return parameter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    quelmofuzz::objectStore();
    const std::string offerType(kOfferTypes[data[0] % kOfferTypes.size()]);
    const std::string_view query(reinterpret_cast<const char*>(data + 1), size - 1);
    auto parameter = imported(query, offerType);
    if (parameter) {
        const std::string text = rendered(parameter);
        auto again = imported(text, offerType);
        quelmofuzz::check(again != nullptr, "a rendered query imports");
        quelmofuzz::check(pairsOf(rendered(again)) == pairsOf(text), "rendering an imported query is a fixed point");

        auto subscription = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(quelmofuzz::mainContext());
        quelmofuzz::check(subscription != nullptr, "the store takes a subscription");
        subscription->setName("Imported");
        subscription->setSubscriptionID("fuzz");
        subscription->setParameter(parameter);
        auto alert = quelmodal::AlertPayload::create(*subscription, "a1b2c3d4");
        quelmofuzz::check(alert.ok() == quelmodal::Query::create(text).ok(),
                          "a subscription makes its alert exactly when its query validates");
        if (alert) quelmofuzz::check(alert.value().query == text, "the alert sends the rendered query");

        quelmofuzz::check(quelmofuzz::mainContext().save().ok(), "the imported records save");
        quelmofuzz::checkReadsBack(quelmodal::entityName<QMDESearchParameter>());
        quelmofuzz::checkReadsBack(quelmodal::entityName<quelmodal::QMDESNSSubscription>());
    }
    quelmofuzz::emptyStore(
        {quelmodal::entityName<quelmodal::QMDESNSSubscription>(), quelmodal::entityName<QMDESearchParameter>()});
    return 0;
}
