#pragma once
// The documents of the alerts endpoint: the alert as created and answered, the
// replacement of an alert's name, language and query, and an alert query
// string after validation, with an equality that ignores the pieces' order.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"

namespace quelmodal {

class QMDESNSSubscription;

/// An alert query string that names a location ("nby", "wrg", "pln" or "loc") and a
/// choose type ("cht"). Keys are compared after percent-decoding; values stay as written.
class Query {
public:
    /// emptyQuery, invalidLocation or invalidChooseType (AlertsServiceError) when invalid.
    static foundation::Result<Query> create(std::string rawValue);

    /// The text exactly as it was passed in.
    const std::string& rawValue() const { return rawValue_; }
    /// The number of non-empty pieces between "&" separators.
    std::size_t parameterCount() const { return pieces_.size(); }

    /// The same pieces, duplicates counted, in any order.
    friend bool operator==(const Query& a, const Query& b);

private:
    Query(std::string rawValue, std::vector<std::string> pieces)
        : rawValue_(std::move(rawValue)), pieces_(std::move(pieces)) {}

    std::string rawValue_;
    std::vector<std::string> pieces_;
};

struct AlertPayload {
    std::optional<std::string> identifier;
    std::string name;
    std::string language;
    /// The receiving device's push token.
    std::optional<std::string> recipient;
    std::string query;
    std::optional<std::string> channel;

    /// The alert of a stored subscription for `deviceToken`: invalidDeviceToken, invalidName,
    /// invalidQuery (no search parameter) or the query's validation error when it cannot be made.
    static foundation::Result<AlertPayload> create(const QMDESNSSubscription& subscription,
                                                   const std::string& deviceToken);
    /// From a dictionary whose "identifier", "query", "name", "language" and "recipient" are
    /// non-empty texts and whose query is valid; none otherwise. The channel is "ios".
    static std::optional<AlertPayload> create(const foundation::ValueDictionary& payload);

    /// "name", "language", "recipient", "query", "channel" (none as null); never "identifier",
    /// which the server assigns and the alert's path carries.
    void encode(foundation::Encoder& encoder) const;
    /// "identifier", "query", "name" and "language" are required texts; "recipient" and
    /// "channel" are none unless they are texts.
    static foundation::Result<AlertPayload> decode(foundation::Decoder& decoder);

    friend bool operator==(const AlertPayload&, const AlertPayload&) = default;
};

struct AlertUpdates {
    std::string language;
    std::string query;
    std::string name;

    /// The two texts as they are, with the application's language.
    AlertUpdates(std::string queryText, std::string alertName);
    /// invalidIdentifier, invalidName or the query's validation error when it cannot be made.
    static foundation::Result<AlertUpdates> create(const QMDESNSSubscription& alert, const std::string& queryString);

    /// "language", "query", "name", always all three.
    void encode(foundation::Encoder& encoder) const;
};

}  // namespace quelmodal
