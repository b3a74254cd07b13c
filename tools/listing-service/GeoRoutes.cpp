// "geo/locations": suggestions for a typed name; "geo/locations-by-id": the
// locations of stored identifiers, as an object keyed by identifier.

#include <httplib.h>

#include <set>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/GeoIndex.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

namespace {

void locations(const GeoIndex& geo, const httplib::Request& request, httplib::Response& response) {
    GeoQuery query;
    auto language = queryValue(request, "lang").value_or("en");
    auto languageIndex = GeoIndex::languageIndex(language);
    if (!languageIndex) return sendError(response, 400, "\"lang\" must be one of en, de, fr, it");
    query.language = *languageIndex;

    auto name = queryValue(request, "name");
    if (!name) return sendError(response, 400, "\"name\" is missing");
    query.name = *name;

    if (auto types = queryValue(request, "types")) {
        for (const auto& type : splitList(*types)) {
            auto rank = GeoIndex::typeRank(type);
            if (!rank) return sendError(response, 400, "unknown type \"" + type + "\" in \"types\"");
            query.types.push_back(*rank);
        }
    }

    auto page = requestedPage(request);
    if (auto* message = std::get_if<std::string>(&page)) return sendError(response, 400, *message);
    const auto& slice = std::get<Page>(page);

    auto matches = geo.search(query);
    std::vector<std::string> results;
    auto total = static_cast<std::int64_t>(matches.size());
    for (auto i = slice.from; i < total && i < slice.from + slice.size; ++i) {
        results.push_back("{\"geoLocation\":" + matches[static_cast<std::size_t>(i)]->document + "}");
    }
    sendJson(response, 200, pagingEnvelope(slice, total, results));
}

void locationsById(const GeoIndex& geo, const httplib::Request& request, httplib::Response& response) {
    auto ids = queryValue(request, "ids");
    if (!ids) return sendError(response, 400, "\"ids\" is missing");
    std::string body = "{";
    std::set<std::string> answered;
    for (const auto& id : splitList(*ids)) {
        const auto* entry = geo.find(id);
        if (!entry || !answered.insert(id).second) continue;
        if (body.size() > 1) body += ',';
        body += jsonString(entry->id) + ":" + entry->document;
    }
    body += "}";
    sendJson(response, 200, std::move(body));
}

}  // namespace

void registerGeoRoutes(Router& router, const GeoIndex& geo) {
    router.get("geo/locations", [&geo](const httplib::Request& request, httplib::Response& response) {
        locations(geo, request, response);
    });
    router.get("geo/locations-by-id", [&geo](const httplib::Request& request, httplib::Response& response) {
        locationsById(geo, request, response);
    });
}

}  // namespace listingservice
