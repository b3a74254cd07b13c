// "listings/listings?ids=a,b,c": the whole documents of up to 99 listings, in
// the order their ids first occur; unknown and deleted ids are left out.

#include <httplib.h>

#include <set>
#include <variant>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingOverlay.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

// As many as the client sends in one request.
constexpr std::size_t maximumIdsPerRequest = 99;
constexpr std::size_t maximumIdLength = 32;

bool isIdCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

// The ids of the list, or an error message: the client joins ids with "," and
// nothing else, so a blank, an empty item or a stray character is a bad request.
std::variant<std::vector<std::string_view>, std::string> parseIds(std::string_view text) {
    std::vector<std::string_view> ids;
    if (text.empty()) return std::string("\"ids\" is empty");
    for (;;) {
        auto comma = text.find(',');
        auto id = text.substr(0, comma);
        if (id.empty()) return std::string("\"ids\" holds an empty id");
        if (id.size() > maximumIdLength) return "the id \"" + std::string(id.substr(0, 40)) + "…\" is too long";
        for (char c : id) {
            if (!isIdCharacter(c)) return "the id \"" + std::string(id) + "\" holds a character ids never have";
        }
        ids.push_back(id);
        if (ids.size() > maximumIdsPerRequest) return "\"ids\" names more than 99 listings";
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return ids;
}

void listings(const ListingData& data, const httplib::Request& request, httplib::Response& response) {
    auto ids = queryValue(request, "ids");
    if (!ids) return sendError(response, 400, "\"ids\" is missing");
    auto parsed = parseIds(*ids);
    if (auto* message = std::get_if<std::string>(&parsed)) return sendError(response, 400, *message);

    const auto& root = serviceRoot();
    std::string body = "{\"listings\":[";
    std::set<std::string_view> answered;
    bool first = true;
    for (auto id : std::get<std::vector<std::string_view>>(parsed)) {
        const auto* record = data.find(id);
        if (!record || ListingOverlay::shared().isDeleted(*record) || !answered.insert(id).second) continue;
        if (!first) body += ',';
        first = false;
        body += withRoot(record->entry, root);
    }
    body += "]}";
    sendJson(response, 200, std::move(body));
}

}  // namespace

void registerListingRoutes(Router& router, const ListingData& data) {
    router.get("listings/listings", [&data](const httplib::Request& request, httplib::Response& response) {
        listings(data, request, response);
    });
}

}  // namespace listingservice
