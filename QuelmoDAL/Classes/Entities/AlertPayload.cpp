/*
 * Builds alert payloads and alert updates from stored subscriptions, dictionaries and coded
 * documents, and validates the query text they carry. Query splits and checks a text; both
 * AlertPayload::create functions and AlertUpdates::create pass their text through it and keep only
 * the raw string, so a Query is a check on the way rather than part of the result. A failed check
 * comes back as an AlertsServiceError, except from the dictionary form, which just gives none.
 * AlertPayload::decode does not go through Query, so its query is kept as received.
 */
#include "QuelmoDAL/Classes/Entities/AlertPayload.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/AlertsServiceError.hpp"

namespace quelmodal {

namespace {

// One of these keys is enough for a query to count as having a location.
constexpr std::array<std::string_view, 4> alertQueryLocationKeys = {"nby", "wrg", "pln", "loc"};
constexpr std::string_view alertQueryChooseTypeKey = "cht";
constexpr std::string_view alertPayloadChannel = "ios";

// The key of a "key=value" piece, decoded; none for a piece without "=".
std::optional<std::string> alertQueryPieceKey(std::string_view piece) {
    const auto equals = piece.find('=');
    // Without this test, substr would take npos as its length and return the whole piece, so a
    // bare "cht" would pass for a key.
    if (equals == std::string_view::npos) return std::nullopt;
    return queryValueDecoded(piece.substr(0, equals));
}

std::optional<std::string> nonEmptyTextMember(const foundation::ValueDictionary& dictionary, std::string_view key) {
    const auto* value = dictionary.find(key);
    // A missing key, a value that is no text and an empty text look the same to the caller.
    if (!value || !value->asString() || value->asString()->empty()) return std::nullopt;
    return *value->asString();
}

}  // namespace

// ---- Query ----

foundation::Result<Query> Query::create(std::string rawValue) {
    std::vector<std::string> pieces;
    // A moving view over rawValue. The pieces are copied out of it, so they stay valid when
    // rawValue is moved into the Query at the end.
    std::string_view rest = rawValue;
    while (true) {
        const auto separator = rest.find('&');
        // With no further separator the length is npos, which takes the rest of the text. Empty
        // pieces are dropped: "&nby=1&&cht=2" gives "nby=1" and "cht=2", a count of 2.
        const auto piece = rest.substr(0, separator);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (separator == std::string_view::npos) break;
        rest.remove_prefix(separator + 1);
    }
    // Both "" and "&&" end here.
    if (pieces.empty()) return AlertsServiceError::make(AlertsServiceError::Case::emptyQuery);
    auto hasKey = [&](std::string_view key) {
        return std::any_of(pieces.begin(), pieces.end(), [&](const std::string& piece) {
            auto pieceKey = alertQueryPieceKey(piece);
            return pieceKey && *pieceKey == key;
        });
    };
    // Location is tested before choose type, so a query lacking both reports invalidLocation.
    if (std::none_of(alertQueryLocationKeys.begin(), alertQueryLocationKeys.end(), hasKey))
        return AlertsServiceError::make(AlertsServiceError::Case::invalidLocation, rawValue);
    if (!hasKey(alertQueryChooseTypeKey))
        return AlertsServiceError::make(AlertsServiceError::Case::invalidChooseType, rawValue);
    return Query(std::move(rawValue), std::move(pieces));
}

// Sorts copies, so neither query is changed, and duplicates count: "nby=1&nby=1&cht=2" and
// "nby=1&cht=2&cht=2" have three pieces each but differ. Pieces are compared as written, without
// decoding.
bool operator==(const Query& a, const Query& b) {
    if (a.pieces_.size() != b.pieces_.size()) return false;
    auto left = a.pieces_;
    auto right = b.pieces_;
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    return left == right;
}

// ---- AlertPayload ----

foundation::Result<AlertPayload> AlertPayload::create(const QMDESNSSubscription& subscription,
                                                      const std::string& deviceToken) {
    using Case = AlertsServiceError::Case;
    // The checks run in a fixed order and the first failure is the one reported: token, name,
    // parameter, then query.
    if (deviceToken.empty()) return AlertsServiceError::make(Case::invalidDeviceToken);
    const auto name = subscription.name();
    if (!name || name->empty()) return AlertsServiceError::make(Case::invalidName);
    const auto parameter = subscription.parameter();
    if (!parameter) return AlertsServiceError::make(Case::invalidQuery);
    std::string text = SearchRequestParameters(parameter, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, parameter->offertype())
                           .asString();
    auto query = Query::create(std::move(text));
    if (!query) return query.error();
    AlertPayload payload;
    // May be none, as for a subscription fresh from createSubscription. That is no error here,
    // since encode does not write it.
    payload.identifier = subscription.subscriptionID();
    payload.name = *name;
    payload.language = qmutils::currentLanguageCode();
    payload.recipient = deviceToken;
    payload.query = query.value().rawValue();
    payload.channel = std::string(alertPayloadChannel);
    return payload;
}

std::optional<AlertPayload> AlertPayload::create(const foundation::ValueDictionary& payload) {
    auto identifier = nonEmptyTextMember(payload, "identifier");
    auto query = nonEmptyTextMember(payload, "query");
    auto name = nonEmptyTextMember(payload, "name");
    auto language = nonEmptyTextMember(payload, "language");
    auto recipient = nonEmptyTextMember(payload, "recipient");
    if (!identifier || !query || !name || !language || !recipient) return std::nullopt;
    // Query::create takes its text by value, so *query is copied here and still whole when it is
    // moved into the result below.
    if (!Query::create(*query)) return std::nullopt;
    AlertPayload result;
    result.identifier = std::move(identifier);
    result.name = std::move(*name);
    result.language = std::move(*language);
    result.recipient = std::move(recipient);
    result.query = std::move(*query);
    // A "channel" in the dictionary is not read; the constant is used instead.
    result.channel = std::string(alertPayloadChannel);
    return result;
}

// decode requires the identifier left out here, so this output does not read back through it
// unless one is added.
void AlertPayload::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(name, "name");
    container.encode(language, "language");
    container.encode(recipient, "recipient");
    container.encode(query, "query");
    container.encode(channel, "channel");
}

foundation::Result<AlertPayload> AlertPayload::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    AlertPayload payload;
    std::string identifier;
    // Read into a local text because the member is optional while the key is required. The first
    // required member that fails ends the decoding with its error.
    if (auto r = container.decode(identifier, "identifier"); !r) return r.error();
    payload.identifier = std::move(identifier);
    if (auto r = container.decode(payload.query, "query"); !r) return r.error();
    if (auto r = container.decode(payload.name, "name"); !r) return r.error();
    if (auto r = container.decode(payload.language, "language"); !r) return r.error();
    // Anything but a text reads as none.
    if (auto r = container.decodeIfPresent(payload.recipient, "recipient"); !r) payload.recipient.reset();
    if (auto r = container.decodeIfPresent(payload.channel, "channel"); !r) payload.channel.reset();
    return payload;
}

// ---- AlertUpdates ----

AlertUpdates::AlertUpdates(std::string queryText, std::string alertName)
    : language(qmutils::currentLanguageCode()), query(std::move(queryText)), name(std::move(alertName)) {}

// The identifier must be present but is not carried into the result. The name comes from the
// stored alert, while the query is the caller's text, validated and then passed on unchanged.
foundation::Result<AlertUpdates> AlertUpdates::create(const QMDESNSSubscription& alert,
                                                      const std::string& queryString) {
    using Case = AlertsServiceError::Case;
    const auto identifier = alert.subscriptionID();
    if (!identifier || identifier->empty()) return AlertsServiceError::make(Case::invalidIdentifier);
    const auto name = alert.name();
    if (!name || name->empty()) return AlertsServiceError::make(Case::invalidName);
    if (auto query = Query::create(queryString); !query) return query.error();
    return AlertUpdates(queryString, *name);
}

void AlertUpdates::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(language, "language");
    container.encode(query, "query");
    container.encode(name, "name");
}

}  // namespace quelmodal
