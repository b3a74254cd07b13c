// POST "search/listings": the listings that match a query document, sorted and
// paged, each hit shaped by the request's result template (the standard
// template's hits are stored ready; other templates are projected from the
// whole entry). Size 0 without a template is the count form. GET
// "recommendations/recommend-for-listing-exp": listings like the ones named
// (same offer and object category, near, similar price).

#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/listing-service/Answers.hpp"
#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingSearch.hpp"
#include "tools/listing-service/Places.hpp"
#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Router.hpp"
#include "tools/listing-service/Routes.hpp"

namespace listingservice {

std::string_view standardSearchTemplateText() {
    return R"({
      "id": true, "resourceLastModified": false, "remoteViewing": true, "listerBranding": true,
      "listingType": {"type": true},
      "listing": {
        "address": {"country": true, "geoCoordinates": {"latitude": true, "longitude": true}, "geoTags": false,
                    "locality": true, "postalCode": true, "postOfficeBoxNumber": true, "region": true,
                    "street": true, "streetAddition": true},
        "availableFrom": false, "categories": true,
        "characteristics": {"livingSpace": true, "numberOfRooms": true, "totalFloorSpace": true},
        "id": true, "localization": true, "offerType": true, "prices": true, "lister": true, "remoteViewing": true
      }})";
}

namespace {

constexpr std::int64_t searchTotalCap = 10'000;
constexpr std::int64_t searchMaximumSize = 200;
constexpr std::size_t recommendationLimit = 12;

/// Why a query document was refused and where.
struct SearchQueryProblem {
    std::string error;
    std::string path;
};

bool searchBodyIsJson(const httplib::Request& request) {
    const std::string field = request.get_header_value("Content-Type");
    std::string_view type = field;
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
    constexpr std::string_view expected = "application/json";
    return type.size() == expected.size() && strncasecmp(type.data(), expected.data(), expected.size()) == 0;
}

void sendSearchProblem(httplib::Response& response, const SearchQueryProblem& problem) {
    sendJson(response, 400,
             nlohmann::json{{"error", problem.error}, {"path", problem.path}}.dump(
                 -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<SearchQueryProblem> readTextList(const nlohmann::json& value, const std::string& path,
                                               std::vector<std::string>& out, std::size_t maximum) {
    if (!value.is_array()) return SearchQueryProblem{"must be a list of texts", path};
    if (value.size() > maximum)
        return SearchQueryProblem{"holds more than " + std::to_string(maximum) + " texts", path};
    for (const auto& item : value) {
        if (!item.is_string()) return SearchQueryProblem{"must be a list of texts", path};
        out.push_back(item.get<std::string>());
    }
    return std::nullopt;
}

std::string_view searchTextTrimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// "lat,lng" in degrees, blanks around either number allowed.
std::optional<GeoPoint> parseLatLngText(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto latitude = numberTextWithin(searchTextTrimmed(std::string_view(text).substr(0, comma)), -90, 90);
    const auto longitude = numberTextWithin(searchTextTrimmed(std::string_view(text).substr(comma + 1)), -180, 180);
    if (!latitude || !longitude) return std::nullopt;
    return GeoPoint{*latitude, *longitude};
}

// One outline: a single encoded polyline, or three or more "lat,lng" points.
std::optional<SearchQueryProblem> readOutline(const nlohmann::json& value, const std::string& path,
                                              std::vector<GeoPoint>& outline) {
    std::vector<std::string> texts;
    if (auto problem = readTextList(value, path, texts, limits::pointsPerOutline)) return problem;
    if (texts.size() == 1) {
        auto points = decodePolyline(texts.front());
        if (!points) return SearchQueryProblem{"is not an encoded polyline", path};
        if (points->size() > limits::pointsPerOutline)
            return SearchQueryProblem{"has more than " + std::to_string(limits::pointsPerOutline) + " points", path};
        outline = std::move(*points);
    } else {
        for (const auto& text : texts) {
            auto point = parseLatLngText(text);
            if (!point) return SearchQueryProblem{"holds a point that is not \"lat,lng\"", path};
            outline.push_back(*point);
        }
    }
    if (outline.size() < 3) return SearchQueryProblem{"needs at least 3 points", path};
    return std::nullopt;
}

std::optional<SearchQueryProblem> readLocation(const nlohmann::json& location, SearchFilter& filter) {
    if (!location.is_object()) return SearchQueryProblem{"must be an object", "query.location"};
    if (auto tags = location.find("geoTags"); tags != location.end()) {
        if (auto problem = readTextList(*tags, "query.location.geoTags", filter.geoTags, limits::geoTags))
            return problem;
    }
    std::optional<std::int64_t> radius;
    if (auto value = location.find("radius"); value != location.end()) {
        // Whole metres, as the client sends them; a fraction is cut off.
        if (auto metres = jsonNumberWithin(*value, 0, limits::radiusMetres))
            radius = wholeNumberWithin(*metres, 0, static_cast<std::int64_t>(limits::radiusMetres));
        if (!radius)
            return SearchQueryProblem{"must be a number of metres from 0 to 20000000", "query.location.radius"};
    }
    auto latitude = location.find("latitude");
    auto longitude = location.find("longitude");
    if ((latitude != location.end()) != (longitude != location.end()) ||
        (latitude != location.end() && (!latitude->is_number() || !longitude->is_number())))
        return SearchQueryProblem{"latitude and longitude must be numbers, both or neither", "query.location"};
    if (latitude != location.end()) {
        auto centreLatitude = jsonNumberWithin(*latitude, -90, 90);
        auto centreLongitude = jsonNumberWithin(*longitude, -180, 180);
        if (!centreLatitude || !centreLongitude)
            return SearchQueryProblem{"latitude and longitude must be degrees (-90 to 90, -180 to 180)",
                                      "query.location"};
        filter.circleCentre = GeoPoint{*centreLatitude, *centreLongitude};
        if (radius) filter.circleRadius = static_cast<double>(*radius);
    } else {
        filter.radius = radius;
    }
    if (auto polygon = location.find("polygon"); polygon != location.end()) {
        if (!polygon->is_array() || polygon->empty())
            return SearchQueryProblem{"must be a list of outlines", "query.location.polygon"};
        if (polygon->size() > limits::polygonOutlines)
            return SearchQueryProblem{"holds more than " + std::to_string(limits::polygonOutlines) + " outlines",
                                      "query.location.polygon"};
        std::size_t points = 0;
        for (std::size_t i = 0; i < polygon->size(); ++i) {
            std::vector<GeoPoint> outline;
            if (auto problem = readOutline((*polygon)[i], "query.location.polygon[" + std::to_string(i) + "]", outline))
                return problem;
            points += outline.size();
            if (points > limits::searchPoints)
                return SearchQueryProblem{"holds more than " + std::to_string(limits::searchPoints) + " points",
                                          "query.location.polygon"};
            filter.polygons.push_back(std::move(outline));
        }
    }
    return std::nullopt;
}

// "viewport": its points, as outlines or corners, bound the box.
std::optional<SearchQueryProblem> readViewport(const nlohmann::json& viewport, SearchFilter& filter) {
    std::vector<GeoPoint> points;
    if (!viewport.is_array()) return SearchQueryProblem{"must be a list of lists of points", "query.viewport"};
    if (viewport.size() > limits::polygonOutlines)
        return SearchQueryProblem{"holds more than " + std::to_string(limits::polygonOutlines) + " lists",
                                  "query.viewport"};
    for (const auto& corners : viewport) {
        std::vector<std::string> texts;
        if (auto problem = readTextList(corners, "query.viewport", texts, limits::searchPoints)) return problem;
        if (points.size() + texts.size() > limits::searchPoints)
            return SearchQueryProblem{"holds more than " + std::to_string(limits::searchPoints) + " points",
                                      "query.viewport"};
        for (const auto& text : texts) {
            auto point = parseLatLngText(text);
            if (!point) return SearchQueryProblem{"holds a point that is not \"lat,lng\"", "query.viewport"};
            points.push_back(*point);
        }
    }
    if (points.size() < 2) return SearchQueryProblem{"needs two corners", "query.viewport"};
    GeoPoint southWest = points.front(), northEast = points.front();
    for (const auto& [latitude, longitude] : points) {
        southWest = {std::min(southWest.first, latitude), std::min(southWest.second, longitude)};
        northEast = {std::max(northEast.first, latitude), std::max(northEast.second, longitude)};
    }
    filter.viewport = std::pair{southWest, northEast};
    return std::nullopt;
}

std::optional<SearchQueryProblem> readRange(const nlohmann::json& query, const char* member, const char* listingValue,
                                            SearchFilter& filter) {
    auto value = query.find(member);
    if (value == query.end()) return std::nullopt;
    const std::string path = std::string("query.") + member;
    if (!value->is_object()) return SearchQueryProblem{"must be an object with \"from\" and \"to\"", path};
    SearchRange range;
    // Storeys below ground are the only values below zero.
    const double lowest = std::string_view(listingValue) == "floor" ? -limits::searchValue : 0;
    for (auto [key, bound] : {std::pair{"from", &range.from}, std::pair{"to", &range.to}}) {
        auto number = value->find(key);
        if (number == value->end() || number->is_null()) continue;
        if (!number->is_number()) return SearchQueryProblem{"must be a number", path + "." + key};
        *bound = jsonNumberWithin(*number, lowest, limits::searchValue);
        if (!*bound)
            return SearchQueryProblem{
                lowest < 0 ? "must be a number from -1e12 to 1e12" : "must be a number from 0 to 1e12",
                path + "." + key};
    }
    filter.ranges.emplace_back(listingValue, range);
    return std::nullopt;
}

bool isSearchDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

// The filter of the "query" member, or why it is refused.
std::variant<SearchFilter, SearchQueryProblem> readSearchQuery(const nlohmann::json& query) {
    SearchFilter filter;
    if (!query.is_object()) return SearchQueryProblem{"must be an object", "query"};
    auto offerType = query.find("offerType");
    if (offerType == query.end() || !offerType->is_string() || (*offerType != "RENT" && *offerType != "BUY"))
        return SearchQueryProblem{"must be \"RENT\" or \"BUY\"", "query.offerType"};
    filter.offerType = offerType->get<std::string>();
    if (auto categories = query.find("categories"); categories != query.end()) {
        if (auto problem = readTextList(*categories, "query.categories", filter.categories, limits::categories))
            return *problem;
    }
    if (auto excluded = query.find("excludeCategories"); excluded != query.end()) {
        if (auto problem =
                readTextList(*excluded, "query.excludeCategories", filter.excludeCategories, limits::categories))
            return *problem;
    }
    if (auto location = query.find("location"); location != query.end()) {
        if (auto problem = readLocation(*location, filter)) return *problem;
    }
    if (auto viewport = query.find("viewport"); viewport != query.end()) {
        if (auto problem = readViewport(*viewport, filter)) return *problem;
    }
    static constexpr std::pair<const char*, const char*> ranges[] = {
        {"purchasePrice", "purchasePrice"},
        {"monthlyRent", "monthlyRent"},
        {"yearBuilt", "yearBuilt"},
        {"livingSpace", "livingSpace"},
        {"numberOfRooms", "numberOfRooms"},
        {"numberOfApartments", "numberOfApartments"},
        {"cubage", "cubage"},
        {"lotSize", "lotSize"},
        {"surfacePropertyRange", "lotSize"},
        {"surfaceUsableRange", "totalFloorSpace"},
        {"totalFloorSpace", "totalFloorSpace"},
        {"singleFloorSpace", "singleFloorSpace"},
        {"floor", "floor"},
    };
    for (const auto& [member, listingValue] : ranges) {
        if (auto problem = readRange(query, member, listingValue, filter)) return *problem;
    }
    static constexpr const char* flags[] = {"hasBalcony",  "arePetsAllowed",         "isMinergieGeneral",
                                            "hasElevator", "isWheelchairAccessible", "isNewBuilding"};
    for (const char* flag : flags) {
        auto value = query.find(flag);
        if (value == query.end() || value->is_null()) continue;
        if (!value->is_boolean()) return SearchQueryProblem{"must be true or false", std::string("query.") + flag};
        if (value->get<bool>()) filter.flags.emplace_back(flag);
    }
    if (auto available = query.find("availableDate"); available != query.end()) {
        if (!available->is_object()) return SearchQueryProblem{"must be an object", "query.availableDate"};
        for (auto [key, date] : {std::pair{"from", &filter.availableFrom}, std::pair{"to", &filter.availableTo}}) {
            auto text = available->find(key);
            if (text == available->end()) continue;
            if (!text->is_string() || !isSearchDate(text->get<std::string>()))
                return SearchQueryProblem{"must be a \"yyyy-MM-dd\" date", std::string("query.availableDate.") + key};
            *date = text->get<std::string>();
        }
    }
    return filter;
}

const nlohmann::json& standardSearchTemplate() {
    static const auto* shape = new nlohmann::json(nlohmann::json::parse(standardSearchTemplateText()));
    return *shape;
}

// Keeps the members the template marks true; a nested template shapes an object (or each object of a list).
nlohmann::json projectedByTemplate(const nlohmann::json& value, const nlohmann::json& shape) {
    if (value.is_array()) {
        auto list = nlohmann::json::array();
        for (const auto& element : value) list.push_back(projectedByTemplate(element, shape));
        return list;
    }
    if (!value.is_object()) return value;
    auto kept = nlohmann::json::object();
    for (const auto& [key, rule] : shape.items()) {
        auto member = value.find(key);
        if (member == value.end()) continue;
        if (rule.is_boolean() && rule.get<bool>()) kept[key] = *member;
        if (rule.is_object()) kept[key] = projectedByTemplate(*member, rule);
    }
    return kept;
}

// Whether the template is an object of booleans and such objects; `members` counts
// what it holds, nested members included, and the walk stops past the limit. The
// recursion is as deep as the body's nesting, which the parse bounds.
bool templateIsBooleansOnly(const nlohmann::json& shape, std::size_t& members) {
    if (!shape.is_object()) return false;
    for (const auto& [key, rule] : shape.items()) {
        if (++members > limits::resultTemplateMembers) return false;
        if (!rule.is_boolean() && !templateIsBooleansOnly(rule, members)) return false;
    }
    return true;
}

std::variant<std::int64_t, SearchQueryProblem> readWholeNumber(const nlohmann::json& body, const char* key,
                                                               std::int64_t fallback, std::int64_t maximum) {
    auto value = body.find(key);
    if (value == body.end() || value->is_null()) return fallback;
    auto number = jsonWholeNumberWithin(*value, 0, maximum);
    if (!number) return SearchQueryProblem{"must be a whole number from 0 to " + std::to_string(maximum), key};
    return *number;
}

// A page of stored listings, hits or whole entries, streamed: each is joined into a
// small buffer as the connection takes the answer, so pages in flight are not held whole.
void streamPage(httplib::Response& response, const ListingData& data, std::vector<const ListingRecord*> page,
                bool hits, std::string head, std::string tail, std::string root) {
    std::size_t size = head.size() + tail.size() + (page.empty() ? 0 : page.size() - 1);
    for (const auto* record : page) size += hits ? ListingData::hitSize(*record, root) : rootedSize(record->entry, root);
    streamJson(response, 200, size,
               [&data, page = std::move(page), hits, head = std::move(head), tail = std::move(tail),
                root = std::move(root)](const StreamWrite& write) {
                   // A few listings a write: the socket takes them in few calls, and pages in
                   // flight on every connection hold little between them.
                   constexpr std::size_t flushAt = 16 * 1024;
                   std::string buffer;
                   buffer.reserve(2 * flushAt);
                   buffer += head;
                   for (std::size_t i = 0; i < page.size(); ++i) {
                       if (i > 0) buffer += ',';
                       if (hits) {
                           data.appendHit(buffer, *page[i], root);
                       } else {
                           appendWithRoot(buffer, page[i]->entry, root);
                       }
                       if (buffer.size() >= flushAt) {
                           if (!write(buffer)) return false;
                           buffer.clear();
                       }
                   }
                   buffer += tail;
                   return write(buffer);
               });
}

void searchListingsRoute(const ListingData& data, const Places& places, const httplib::Request& request,
                         httplib::Response& response) {
    if (!searchBodyIsJson(request)) return sendError(response, 415, "the body must be application/json");
    std::string reason;
    auto parsed = parseJsonBody(request.body, reason);
    if (!parsed) return sendError(response, 400, reason);
    const nlohmann::json& body = *parsed;
    if (!body.is_object()) return sendSearchProblem(response, {"must be an object", ""});
    auto query = body.find("query");
    if (query == body.end()) return sendSearchProblem(response, {"is missing", "query"});
    auto filter = readSearchQuery(*query);
    if (auto* problem = std::get_if<SearchQueryProblem>(&filter)) return sendSearchProblem(response, *problem);

    SearchOrder order;
    if (auto sortBy = body.find("sortBy"); sortBy != body.end()) {
        auto type = sortBy->is_string() ? searchSortTypeFromText(sortBy->get<std::string>()) : std::nullopt;
        if (!type) return sendSearchProblem(response, {"is not a sort type", "sortBy"});
        order.type = *type;
    }
    if (auto direction = body.find("sortDirection"); direction != body.end()) {
        if (!direction->is_string() || (*direction != "asc" && *direction != "desc"))
            return sendSearchProblem(response, {"must be \"asc\" or \"desc\"", "sortDirection"});
        order.descending = *direction == "desc";
    }
    bool trackTotalHits = true;
    if (auto track = body.find("trackTotalHits"); track != body.end()) {
        if (!track->is_boolean()) return sendSearchProblem(response, {"must be true or false", "trackTotalHits"});
        trackTotalHits = track->get<bool>();
    }
    auto from = readWholeNumber(body, "from", 0, std::numeric_limits<std::int32_t>::max());
    if (auto* problem = std::get_if<SearchQueryProblem>(&from)) return sendSearchProblem(response, *problem);
    auto size = readWholeNumber(body, "size", defaultPageSize, searchMaximumSize);
    if (auto* problem = std::get_if<SearchQueryProblem>(&size)) return sendSearchProblem(response, *problem);
    const nlohmann::json* shape = nullptr;
    if (auto found = body.find("resultTemplate"); found != body.end() && !found->is_null()) {
        std::size_t members = 0;
        if (!templateIsBooleansOnly(*found, members))
            return sendSearchProblem(
                response, {members > limits::resultTemplateMembers
                               ? "holds more than " + std::to_string(limits::resultTemplateMembers) + " members"
                               : "must be an object of booleans",
                           "resultTemplate"});
        shape = &*found;
    }

    const auto first = std::get<std::int64_t>(from);
    const auto count = std::get<std::int64_t>(size);
    auto found = searchListingsPage(data, places, std::get<SearchFilter>(filter), order,
                                    static_cast<std::size_t>(first), static_cast<std::size_t>(count));
    auto total = static_cast<std::int64_t>(found.total);
    if (!trackTotalHits) total = std::min(total, searchTotalCap);
    const auto maxFrom = std::max<std::int64_t>(0, std::min(total, searchTotalCap) - 1);
    const bool standardShape = shape && *shape == standardSearchTemplate();
    const auto& root = serviceRoot();

    std::string head = "{\"from\":" + std::to_string(first) + ",\"size\":" + std::to_string(count) +
                       ",\"total\":" + std::to_string(total) + ",\"results\":[";
    std::string tail = "],\"maxFrom\":" + std::to_string(maxFrom) + "}";
    auto& page = found.listings;
    if (shape && !standardShape) {
        std::string answer = std::move(head);
        for (std::size_t i = 0; i < page.size(); ++i) {
            if (i > 0) answer += ',';
            auto entry = nlohmann::json::parse(withRoot(page[i]->entry, root), nullptr, false);
            answer += projectedByTemplate(entry, *shape).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        sendJson(response, 200, answer + tail);
        return;
    }
    streamPage(response, data, std::move(page), standardShape, std::move(head), std::move(tail), root);
}

// Listings like the named ones: the same offer and object category, ranked by
// distance in kilometres plus the relative difference of their price.
void recommendationsRoute(const ListingData& data, const httplib::Request& request, httplib::Response& response) {
    auto ids = queryValue(request, "ids");
    if (!ids || ids->empty()) return sendError(response, 400, "\"ids\" is missing");
    auto model = queryValue(request, "model");
    if (!model || *model != "lightfm") return sendError(response, 400, "\"model\" must be \"lightfm\"");
    const auto named = splitList(*ids);
    if (named.size() > limits::recommendationIds)
        return sendError(response, 400, "\"ids\" names more than 99 listings");
    std::vector<const ListingRecord*> references;
    for (const auto& id : named) {
        const auto* record = data.find(id);
        if (record && !record->index.deleted) references.push_back(record);
    }
    auto priceOf = [](const ListingIndex& index) {
        return index.offerType == "BUY" ? index.purchasePrice : index.monthlyRent;
    };
    std::vector<std::pair<double, const ListingRecord*>> ranked;
    for (const auto& candidate : data.records()) {
        if (candidate.index.deleted || std::find(named.begin(), named.end(), std::string(candidate.id)) != named.end())
            continue;
        std::optional<double> best;
        for (const auto* reference : references) {
            if (reference->index.offerType != candidate.index.offerType ||
                reference->index.objectCategory != candidate.index.objectCategory)
                continue;
            double score = 100;
            if (reference->index.latitude && reference->index.longitude && candidate.index.latitude &&
                candidate.index.longitude)
                score = distanceInMetres({*reference->index.latitude, *reference->index.longitude},
                                         {*candidate.index.latitude, *candidate.index.longitude}) /
                        1000.0;
            auto a = priceOf(reference->index), b = priceOf(candidate.index);
            score += (a && b && *a > 0) ? std::abs(*a - *b) / *a * 10.0 : 10.0;
            if (!best || score < *best) best = score;
        }
        if (best) ranked.emplace_back(*best, &candidate);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string answer = "{\"recommended\":[";
    for (std::size_t i = 0; i < ranked.size() && i < recommendationLimit; ++i) {
        if (i > 0) answer += ',';
        answer += std::string(ranked[i].second->id);
    }
    answer += "]}";
    sendJson(response, 200, std::move(answer));
}

}  // namespace

void registerSearchRoutes(Router& router, const ListingData& listings, const Places& places) {
    router.post("search/listings", [&listings, &places](const httplib::Request& request, httplib::Response& response) {
        searchListingsRoute(listings, places, request, response);
    });
    router.get("recommendations/recommend-for-listing-exp",
               [&listings](const httplib::Request& request, httplib::Response& response) {
                   recommendationsRoute(listings, request, response);
               });
}

}  // namespace listingservice
