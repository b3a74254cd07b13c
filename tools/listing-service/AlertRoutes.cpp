// The alerts of push recipients: GET/POST "sns/inquiries", PATCH/DELETE
// "sns/inquiries/<id>" and PUT "sns/devices/<old token>/updateToken", each
// with a bearer token of the token endpoint. Alerts keep their query exactly
// as sent; it is parsed with the client's rules (percent-decoded values, a
// location key and a choose type, machine numbers) to refuse what no search
// could be made of. Identifier segments come from the raw request target,
// because the server library decodes the path and an escaped "/" must stay
// inside its segment. Controls: POST "_control/alerts/<id>/status" {"status"}
// sets any status text; POST "_control/devices/<token>/invalidate" makes the
// token's alerts INACTIVE; POST "_control/alerts/reset" forgets every alert.
// Each alert's query is also read as a search (the client's rules, percent-
// decoded values): the listings it selects when the alert is created or
// changed are its baseline, and GET "_control/alerts/<id>/matches" answers
// those and the ones it selects now, newest first.

#include <httplib.h>
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/listing-service/AlertQueryFilter.hpp"
#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingSearch.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"
#include "tools/listing-service/Tokens.hpp"

namespace listingservice {

namespace {

using json = nlohmann::json;

constexpr std::size_t alertsPerRecipientLimit = 50;
constexpr std::size_t alertNameLimit = 100;

struct StoredAlert {
    std::string identifier;
    std::string name;
    std::string language;
    std::optional<std::string> recipient;
    std::string query;
    std::optional<std::string> channel;
    std::string status = "ACTIVE";
    /// The listings the query selected when it was created or last changed, newest first.
    std::vector<std::string> baseline;
};

// What alert queries are matched against; set once when the routes are registered.
struct AlertMatchData {
    const ListingData* listings = nullptr;
    const Places* places = nullptr;
    const GeoIndex* geo = nullptr;
};

class AlertBook {
public:
    static AlertBook& shared() {
        static auto* book = new AlertBook();
        return *book;
    }
    std::mutex mutex;
    std::vector<StoredAlert> alerts;  // creation order
    AlertMatchData matchData;
    std::uint64_t nextNumber = 1;

    std::string newIdentifier() {
        char text[17];
        // Spread the counter so identifiers do not look sequential.
        std::snprintf(text, sizeof text, "%016llx",
                      static_cast<unsigned long long>((nextNumber++ * 0x9E3779B97F4A7C15ull) ^ 0x5bd1e995ull));
        return text;
    }
    StoredAlert* find(const std::string& identifier) {
        for (auto& alert : alerts)
            if (alert.identifier == identifier) return &alert;
        return nullptr;
    }
};

// The ids of the listings an alert query selects now, newest first.
std::vector<std::string> alertQueryMatches(const AlertMatchData& data, const std::string& query) {
    std::vector<std::string> ids;
    if (!data.listings || !data.places || !data.geo) return ids;
    const auto filter = alertQueryFilter(query, *data.places, *data.geo);
    for (const auto* record :
         searchListings(*data.listings, *data.places, filter, SearchOrder{SearchSortType::dateCreated, true}))
        ids.emplace_back(record->id);
    return ids;
}

json alertDocument(const StoredAlert& alert) {
    return json{
        {"identifier", alert.identifier}, {"name", alert.name},
        {"language", alert.language},     {"recipient", alert.recipient ? json(*alert.recipient) : json(nullptr)},
        {"query", alert.query},           {"channel", alert.channel ? json(*alert.channel) : json(nullptr)},
        {"status", alert.status}};
}

void sendAlertsUnauthorized(httplib::Response& response) {
    response.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    sendError(response, 401, "invalid_token");
}

bool alertsBearerIsValid(const httplib::Request& request) {
    const std::string field = request.get_header_value("Authorization");
    const auto blank = field.find(' ');
    if (blank == std::string::npos) return false;
    return TokenIssuer::shared().isValid(std::string_view(field).substr(0, blank),
                                         std::string_view(field).substr(blank + 1));
}

bool alertsBodyIsJson(const httplib::Request& request) {
    const std::string field = request.get_header_value("Content-Type");
    std::string_view type = field;
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
    constexpr std::string_view expected = "application/json";
    return type.size() == expected.size() && strncasecmp(type.data(), expected.data(), expected.size()) == 0;
}

// The object of a JSON body, or an answer already sent (415, 400).
std::optional<json> alertsJsonBody(const httplib::Request& request, httplib::Response& response) {
    if (!alertsBodyIsJson(request)) {
        sendError(response, 415, "the body must be application/json");
        return std::nullopt;
    }
    std::string reason;
    auto body = parseJsonBody(request.body, reason);
    if (!body) {
        sendError(response, 400, reason);
        return std::nullopt;
    }
    if (!body->is_object()) {
        sendError(response, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

// The segment that follows `prefix` in the raw target, decoded once; none without one.
std::optional<std::string> rawSegmentAfter(const std::string& target, std::string_view prefix) {
    std::string_view path(target);
    path = path.substr(0, path.find('?'));
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    path.remove_prefix(prefix.size());
    path = path.substr(0, path.find('/'));
    if (path.empty()) return std::nullopt;
    return httplib::detail::decode_url(std::string(path), false);
}

bool isAlertLanguage(const std::string& language) {
    return language == "en" || language == "de" || language == "fr" || language == "it";
}

// Distances, prices, areas, rooms and years: never negative.
bool alertQueryNumberParses(const std::string& text) {
    return numberTextWithin(text, 0, limits::searchValue).has_value();
}

// The areas of a raw "loc" value, separated by an escaped comma as the search reads them.
std::size_t alertQueryAreaCount(std::string_view raw) {
    std::size_t count = 1;
    for (auto at = raw.find("%2C"); at != std::string_view::npos; at = raw.find("%2C", at + 3)) ++count;
    return count;
}

// Why the query cannot describe a search (as the client validates it, and within
// the service's bounds), or none.
std::optional<std::string> alertQueryProblem(const std::string& query) {
    static constexpr std::string_view locationKeys[] = {"nby", "wrg", "pln", "loc"};
    static constexpr std::string_view numberKeys[] = {"wdi", "ref", "ret", "prf", "prt", "nrf", "nrt",
                                                      "apf", "apt", "slf", "slt", "spf", "spt", "suf",
                                                      "sut", "vof", "vot", "ybf", "ybt"};
    if (query.size() > limits::alertQueryLength)
        return "the query is longer than " + std::to_string(limits::alertQueryLength) + " bytes";
    bool hasLocation = false, hasChooseType = false, hasPiece = false;
    std::size_t pieces = 0;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        hasPiece = true;
        if (++pieces > limits::alertQueryPieces)
            return "the query has more than " + std::to_string(limits::alertQueryPieces) + " pieces";
        const auto equals = piece.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = httplib::detail::decode_url(piece.substr(0, equals), false);
        const std::string value = httplib::detail::decode_url(piece.substr(equals + 1), false);
        for (auto locationKey : locationKeys) hasLocation = hasLocation || key == locationKey;
        hasChooseType = hasChooseType || key == "cht";
        for (auto numberKey : numberKeys)
            if (key == numberKey && !alertQueryNumberParses(value))
                return "the value of \"" + key + "\" is no number of 0 or more";
        if (key == "loc" && alertQueryAreaCount(piece.substr(equals + 1)) > limits::alertAreas)
            return "\"loc\" names more than " + std::to_string(limits::alertAreas) + " areas";
        if (key == "pln") {
            // An outline that does not decode is kept: it selects nothing.
            auto points = decodePolyline(value);
            if (points && points->size() > limits::pointsPerOutline)
                return "\"pln\" has more than " + std::to_string(limits::pointsPerOutline) + " points";
        }
    }
    if (!hasPiece) return "the query is empty";
    if (!hasLocation) return "the query has no location";
    if (!hasChooseType) return "the query has no choose type";
    return std::nullopt;
}

std::optional<std::string> optionalTextMember(const json& body, const char* key, bool& wrongType) {
    if (!body.contains(key) || body[key].is_null()) return std::nullopt;
    if (!body[key].is_string()) {
        wrongType = true;
        return std::nullopt;
    }
    return body[key].get<std::string>();
}

void listAlerts(const httplib::Request& request, httplib::Response& response) {
    if (!alertsBearerIsValid(request)) return sendAlertsUnauthorized(response);
    auto recipient = queryValue(request, "recipient");
    if (!recipient || recipient->empty()) return sendError(response, 400, "\"recipient\" is required");
    json list = json::array();
    auto& book = AlertBook::shared();
    {
        std::lock_guard lock(book.mutex);
        for (const auto& alert : book.alerts)
            if (alert.recipient == *recipient) list.push_back(alertDocument(alert));
    }
    sendJson(response, 200, list.dump());
}

void createAlert(const httplib::Request& request, httplib::Response& response) {
    if (!alertsBearerIsValid(request)) return sendAlertsUnauthorized(response);
    auto body = alertsJsonBody(request, response);
    if (!body) return;
    StoredAlert alert;
    if (!(*body)["name"].is_string() || !(*body)["language"].is_string() || !(*body)["query"].is_string())
        return sendError(response, 400, "\"name\", \"language\" and \"query\" must be texts");
    alert.name = (*body)["name"].get<std::string>();
    alert.language = (*body)["language"].get<std::string>();
    alert.query = (*body)["query"].get<std::string>();
    bool wrongType = false;
    alert.recipient = optionalTextMember(*body, "recipient", wrongType);
    alert.channel = optionalTextMember(*body, "channel", wrongType);
    if (wrongType) return sendError(response, 400, "\"recipient\" and \"channel\" must be texts or null");
    if (alert.name.empty() || alert.name.size() > alertNameLimit)
        return sendError(response, 400, "\"name\" must have 1 to 100 characters");
    if (!isAlertLanguage(alert.language)) return sendError(response, 400, "\"language\" must be en, de, fr or it");
    if (alert.recipient && alert.recipient->empty()) return sendError(response, 400, "\"recipient\" is empty");
    if (alert.recipient && alert.recipient->size() > limits::deviceTokenLength)
        return sendError(response, 400, "\"recipient\" is longer than a device token");
    if (alert.channel && alert.channel->size() > limits::alertChannelLength)
        return sendError(response, 400, "\"channel\" is longer than 64 bytes");
    if (auto problem = alertQueryProblem(alert.query)) return sendError(response, 400, *problem);

    auto& book = AlertBook::shared();
    alert.baseline = alertQueryMatches(book.matchData, alert.query);
    json answer;
    {
        std::lock_guard lock(book.mutex);
        std::size_t count = 0;
        for (const auto& stored : book.alerts)
            if (stored.recipient == alert.recipient) ++count;
        // Alerts without a recipient have a cap of their own.
        if (count >= (alert.recipient ? alertsPerRecipientLimit : limits::alertsWithoutRecipient)) {
            answer = nullptr;
        } else {
            alert.identifier = book.newIdentifier();
            book.alerts.push_back(alert);
            answer = alertDocument(alert);
        }
    }
    if (answer.is_null())
        return sendError(response, 409,
                         alert.recipient ? "the recipient has 50 alerts"
                                         : "there are " + std::to_string(limits::alertsWithoutRecipient) +
                                               " alerts without a recipient");
    sendJson(response, 201, answer.dump());
}

void patchAlert(const httplib::Request& request, httplib::Response& response) {
    if (!alertsBearerIsValid(request)) return sendAlertsUnauthorized(response);
    auto identifier = rawSegmentAfter(request.target, "/sns/inquiries/");
    if (!identifier) return sendError(response, 404, "no such alert");
    auto body = alertsJsonBody(request, response);
    if (!body) return;
    if (!(*body)["name"].is_string() || !(*body)["language"].is_string() || !(*body)["query"].is_string())
        return sendError(response, 400, "\"name\", \"language\" and \"query\" must be texts");
    const auto name = (*body)["name"].get<std::string>();
    const auto language = (*body)["language"].get<std::string>();
    const auto query = (*body)["query"].get<std::string>();
    if (name.empty() || name.size() > alertNameLimit)
        return sendError(response, 400, "\"name\" must have 1 to 100 characters");
    if (!isAlertLanguage(language)) return sendError(response, 400, "\"language\" must be en, de, fr or it");
    if (auto problem = alertQueryProblem(query)) return sendError(response, 400, *problem);
    auto& book = AlertBook::shared();
    auto baseline = alertQueryMatches(book.matchData, query);
    json answer;
    {
        std::lock_guard lock(book.mutex);
        if (auto* alert = book.find(*identifier)) {
            alert->name = name;
            alert->language = language;
            alert->query = query;
            alert->baseline = std::move(baseline);
            answer = alertDocument(*alert);
        }
    }
    if (answer.is_null()) return sendError(response, 404, "no such alert");
    sendJson(response, 200, answer.dump());
}

void deleteAlert(const httplib::Request& request, httplib::Response& response) {
    if (!alertsBearerIsValid(request)) return sendAlertsUnauthorized(response);
    auto identifier = rawSegmentAfter(request.target, "/sns/inquiries/");
    bool removed = false;
    if (identifier) {
        auto& book = AlertBook::shared();
        std::lock_guard lock(book.mutex);
        for (auto it = book.alerts.begin(); it != book.alerts.end(); ++it) {
            if (it->identifier != *identifier) continue;
            book.alerts.erase(it);
            removed = true;
            break;
        }
    }
    if (!removed) return sendError(response, 404, "no such alert");
    response.status = 204;
}

void moveDeviceAlerts(const httplib::Request& request, httplib::Response& response) {
    if (!alertsBearerIsValid(request)) return sendAlertsUnauthorized(response);
    auto oldToken = rawSegmentAfter(request.target, "/sns/devices/");
    if (!oldToken) return sendError(response, 400, "no device token in the path");
    auto body = alertsJsonBody(request, response);
    if (!body) return;
    if (!(*body)["newToken"].is_string() || (*body)["newToken"].get<std::string>().empty())
        return sendError(response, 400, "\"newToken\" must be a non-empty text");
    const auto newToken = (*body)["newToken"].get<std::string>();
    if (newToken.size() > limits::deviceTokenLength || oldToken->size() > limits::deviceTokenLength)
        return sendError(response, 400,
                         "a device token has at most " + std::to_string(limits::deviceTokenLength) + " bytes");
    bool moved = false;
    if (newToken != *oldToken) {
        auto& book = AlertBook::shared();
        std::lock_guard lock(book.mutex);
        for (auto& alert : book.alerts) {
            if (alert.recipient != *oldToken) continue;
            alert.recipient = newToken;
            moved = true;
        }
    }
    // An unknown token is no error: a 404 would make the client retry on every reconnect.
    json pairs = json::array();
    if (moved) pairs.push_back(json{{"newIdentifier", newToken}, {"oldIdentifier", *oldToken}});
    sendJson(response, 200, json{{"body", pairs}}.dump());
}

}  // namespace

void registerAlertRoutes(Router& router, const ServiceData& data) {
    {
        auto& book = AlertBook::shared();
        std::lock_guard lock(book.mutex);
        book.matchData = AlertMatchData{&data.listings, &data.places, &data.geo};
    }
    router.get("sns/inquiries", listAlerts);
    router.post("sns/inquiries", createAlert);
    router.patch("sns/inquiries/(.+)", patchAlert);
    router.del("sns/inquiries/(.+)", deleteAlert);
    router.put("sns/devices/(.+)/updateToken", moveDeviceAlerts);

    router.controlPost("alerts/reset", [](const httplib::Request&, httplib::Response& response) {
        auto& book = AlertBook::shared();
        std::lock_guard lock(book.mutex);
        book.alerts.clear();
        response.status = 204;
    });
    router.controlPost("alerts/(.+)/status", [](const httplib::Request& request, httplib::Response& response) {
        std::string reason;
        auto parsed = parseJsonBody(request.body, reason);
        if (!parsed) return sendError(response, 400, reason);
        json& body = *parsed;
        auto identifier = rawSegmentAfter(request.target, "/_control/alerts/");
        if (!body.is_object() || !body["status"].is_string() || !identifier)
            return sendError(response, 400, "the body must be {\"status\": text}");
        auto& book = AlertBook::shared();
        std::lock_guard lock(book.mutex);
        auto* alert = book.find(*identifier);
        if (!alert) return sendError(response, 404, "no such alert");
        alert->status = body["status"].get<std::string>();
        response.status = 204;
    });
    router.controlGet("alerts/(.+)/matches", [](const httplib::Request& request, httplib::Response& response) {
        auto identifier = rawSegmentAfter(request.target, "/_control/alerts/");
        auto& book = AlertBook::shared();
        std::string query;
        std::vector<std::string> baseline;
        AlertMatchData data;
        {
            std::lock_guard lock(book.mutex);
            auto* alert = identifier ? book.find(*identifier) : nullptr;
            if (!alert) return sendError(response, 404, "no such alert");
            query = alert->query;
            baseline = alert->baseline;
            data = book.matchData;
        }
        sendJson(response, 200,
                 json{{"identifier", *identifier}, {"matches", alertQueryMatches(data, query)}, {"baseline", baseline}}
                     .dump());
    });
    router.controlPost("devices/(.+)/invalidate", [](const httplib::Request& request, httplib::Response& response) {
        auto token = rawSegmentAfter(request.target, "/_control/devices/");
        if (!token) return sendError(response, 400, "no device token in the path");
        auto& book = AlertBook::shared();
        std::lock_guard lock(book.mutex);
        for (auto& alert : book.alerts)
            if (alert.recipient == *token) alert.status = "INACTIVE";
        response.status = 204;
    });
}

}  // namespace listingservice
