#include "tools/listing-service/AlertQueryFilter.hpp"

#include <httplib.h>

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tools/listing-service/GeoIndex.hpp"
#include "tools/listing-service/RequestLimits.hpp"

namespace listingservice {

namespace {

using AlertCategories = std::vector<std::string>;

AlertCategories joinedAlertCategories(std::initializer_list<const AlertCategories*> lists, AlertCategories tail = {}) {
    AlertCategories joined;
    for (const auto* list : lists) joined.insert(joined.end(), list->begin(), list->end());
    joined.insert(joined.end(), tail.begin(), tail.end());
    return joined;
}

// The category lists of the client's choose types and object types, the same
// values in the same order.
const std::map<std::string, AlertCategoryRule, std::less<>>& alertCategoryRules() {
    static const auto* rules = [] {
        const AlertCategories commercial{"SHOP",
                                         "ADVERTISING_AREA",
                                         "COMMERCIAL",
                                         "PRACTICE",
                                         "KIOSK",
                                         "GARDENING",
                                         "FUEL_STATION",
                                         "GARAGE",
                                         "CHEESE_FACTORY",
                                         "BUTCHER",
                                         "BAKERY",
                                         "HAIRDRESSER",
                                         "SHOPPING_CENTRE",
                                         "FACTORY",
                                         "INDUSTRIAL_OBJECT",
                                         "ARCADE",
                                         "ATELIER",
                                         "RESIDENTIAL_COMMERCIAL_BUILDING",
                                         "LIBRARY",
                                         "HOSPITAL",
                                         "LABORATORY",
                                         "MINI_GOLF_COURSE",
                                         "NURSING_HOME",
                                         "RIDING_HALL",
                                         "SANATORIUM",
                                         "WORKSHOP",
                                         "PARTY_ROOM",
                                         "SAUNA",
                                         "SOLARIUM",
                                         "CARPENTRY_SHOP",
                                         "OLD_AGE_HOME",
                                         "DEPARTMENT_STORE",
                                         "INSTITUTION",
                                         "DISPLAY_WINDOW",
                                         "PARKING_SPACE",
                                         "CAR_PARK",
                                         "HOME",
                                         "RETAIL",
                                         "RETAIL_SPACE",
                                         "EXHIBITION_SPACE",
                                         "ALOTTMENT_GARDEN",
                                         "AGRICULTURAL_INSTALLATION",
                                         "MOUNTAIN_FARM",
                                         "FARM",
                                         "SQUASH_BADMINTON",
                                         "TENNIS_COURT",
                                         "SPORTS_HALL",
                                         "OUTDOOR_SWIMMING_POOL",
                                         "GOLF_COURSE",
                                         "HOTEL",
                                         "CAMPGROUND",
                                         "RESTAURANT",
                                         "INDOOR_TENNIS_COURT",
                                         "INDOOR_SWIMMING_POOL",
                                         "COFFEEHOUSE",
                                         "BAR",
                                         "CAFE_BAR",
                                         "CLUB_DISCO",
                                         "CASINO",
                                         "MOVIE_THEATER",
                                         "MOTEL",
                                         "PUB"};
        const AlertCategories parking{"OPEN_SLOT",
                                      "COVERED_SLOT",
                                      "SINGLE_GARAGE",
                                      "DOUBLE_GARAGE",
                                      "UNDERGROUND_SLOT",
                                      "BOAT_DRY_DOCK",
                                      "BOAT_LANDING_STAGE",
                                      "COVERED_PARKING_PLACE_BIKE",
                                      "OUTDOOR_PARKING_PLACE_BIKE",
                                      "HORSE_BOX",
                                      "BOAT_MOORING"};
        const AlertCategories flat{"APARTMENT",   "MAISONETTE",   "ATTIC_FLAT",    "ROOF_FLAT", "STUDIO",
                                   "SINGLE_ROOM", "TERRACE_FLAT", "BACHELOR_FLAT", "LOFT",      "ATTIC"};
        const AlertCategories house{"HOUSE",       "ROW_HOUSE",  "BIFAMILIAR_HOUSE", "TERRACE_HOUSE",
                                    "VILLA",       "FARM_HOUSE", "CAVE_HOUSE",       "CASTLE",
                                    "GRANNY_FLAT", "CHALET",     "RUSTICO",          "SINGLE_HOUSE"};
        const AlertCategories land{"PLOT", "BUILDING_LAND", "AGRICULTURAL_LAND", "COMMERCIAL_LAND", "INDUSTRIAL_LAND"};
        const AlertCategories purchaseLivingHead{"APARTMENT",     "MAISONETTE", "DUPLEX",      "ATTIC_FLAT",
                                                 "ROOF_FLAT",     "STUDIO",     "SINGLE_ROOM", "TERRACE_FLAT",
                                                 "BACHELOR_FLAT", "LOFT",       "ATTIC"};
        const AlertCategories noFurnished{"FURNISHED_FLAT"};
        auto* made = new std::map<std::string, AlertCategoryRule, std::less<>>{
            {"purchbobj", {joinedAlertCategories({&commercial}, {"OFFICE", "STORAGE_ROOM"}), parking}},
            {"purchbof", {{"MULTIPLE_DWELLING"}, {}}},
            {"purchfaofh",
             {joinedAlertCategories({&purchaseLivingHead, &house},
                                    {"HOBBY_ROOM", "CELLAR_COMPARTMENT", "ATTIC_COMPARTMENT", "FURNISHED_FLAT"}),
              {}}},
            {"purchflat", {joinedAlertCategories({&flat}, {"FURNISHED_FLAT"}), {}}},
            {"purchgarage", {parking, {}}},
            {"purchland", {land, {}}},
            {"purchofh", {house, {}}},
            {"purchofhbobj", {{"RESIDENTIAL_COMMERCIAL_BUILDING"}, {}}},
            {"rentbobj", {commercial, parking}},
            {"rentflat",
             {joinedAlertCategories({&flat, &house},
                                    {"ALLOTMENT_GARDEN", "HOBBY_ROOM", "CELLAR_COMPARTMENT", "ATTIC_COMPARTMENT"}),
              noFurnished}},
            {"rentflatonly", {flat, noFurnished}},
            {"rentfurnflat", {{"FURNISHED_FLAT"}, {}}},
            {"rentgarage", {parking, {}}},
            {"rentoffice", {{"OFFICE"}, {}}},
            {"rentstorage", {{"STORAGE_ROOM", "WAREHOUSE"}, {}}},
            {"rentofh", {house, {}}},
            // Object types.
            {"APPT,1", {{"APARTMENT"}, noFurnished}},
            {"APPT,2", {{"MAISONETTE", "DUPLEX"}, noFurnished}},
            {"APPT,3", {{"ATTIC_FLAT"}, noFurnished}},
            {"APPT,4", {{"ROOF_FLAT"}, noFurnished}},
            {"APPT,5", {{}, noFurnished}},
            {"APPT,6", {{}, noFurnished}},
            {"APPT,8", {{"TERRACE_FLAT"}, noFurnished}},
            {"APPT,10", {{"LOFT"}, noFurnished}},
            {"HOUSE,1", {{"BUNGALOW", "SINGLE_HOUSE", "ENGADINE_HOUSE"}, noFurnished}},
            {"HOUSE,5", {{"VILLA"}, noFurnished}},
            {"HOUSE,3", {{"BIFAMILIAR_HOUSE"}, noFurnished}},
            {"HOUSE,6", {{"FARM_HOUSE"}, noFurnished}},
            {"HOUSE,10", {{}, noFurnished}},
            {"HOUSE,12", {{"CHALET"}, noFurnished}},
            {"HOUSE,13", {{"RUSTICO"}, noFurnished}},
            {"INDUS,1", {{}, {}}},
            {"INDUS,2", {{"SHOP"}, parking}},
            {"INDUS,3", {{}, {}}},
            {"INDUS,4", {{"COMMERCIAL"}, parking}},
            {"INDUS,5", {{}, {}}},
            {"INDUS,6", {{"PRACTICE"}, parking}},
            {"INDUS,9", {{}, {}}},
            {"INDUS,10", {{"GARAGE"}, parking}},
            {"INDUS,14", {{}, {}}},
            {"INDUS,16", {{"FACTORY"}, parking}},
            {"INDUS,17", {{"INDUSTRIAL_OBJECT"}, parking}},
            {"INDUS,19", {{"ATELIER"}, parking}},
            {"INDUS,28", {{"WORKSHOP"}, parking}},
            {"INDUS,34", {{"DEPARTMENT_STORE"}, parking}},
            {"GASTRO,2", {{"RESTAURANT"}, parking}},
            {"GASTRO,3", {{"COFFEEHOUSE"}, parking}},
            {"GASTRO,4", {{"CAFE_BAR", "BAR"}, parking}},
            {"PROP,1", {{"BUILDING_LAND"}, {}}},
            {"PROP,2", {{"AGRICULTURAL_LAND"}, {}}},
            {"PROP,3", {{"COMMERCIAL_LAND"}, {}}},
            {"PROP,4", {{"INDUSTRIAL_LAND"}, {}}},
            {"PARK,1", {{"OPEN_SLOT"}, {}}},
            {"PARK,2", {{"COVERED_SLOT"}, {}}},
            {"PARK,3", {{"SINGLE_GARAGE"}, {}}},
            {"PARK,4", {{"DOUBLE_GARAGE"}, {}}},
            {"PARK,5", {{"UNDERGROUND_SLOT"}, {}}},
            {"SECONDARY,0", {{}, {}}},
            {"SECONDARY,1", {{}, {}}},
            {"SECONDARY,2", {{}, {}}},
        };
        return made;
    }();
    return *rules;
}

std::optional<double> alertNumber(const std::string& text) {
    return numberTextWithin(text, -limits::searchValue, limits::searchValue);
}

// The leading number of a text such as "5km".
std::optional<double> alertLeadingNumber(const std::string& text) {
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return numberWithin(number, 0, limits::searchValue);
}

bool alertFlagIsSet(const std::string& text) {
    if (text == "true") return true;
    auto number = alertNumber(text);
    return number && *number != 0;
}

// A piece of "loc": a geo id, else "<legacy name>" or "<legacy name>_<kind>" resolved through the geo index.
std::string resolvedAlertArea(const std::string& piece, const Places& places, const GeoIndex& geo) {
    if (places.knows(piece) || geo.find(piece)) return piece;
    GeoQuery query;
    query.name = piece;
    if (auto underscore = piece.rfind('_'); underscore != std::string::npos) {
        if (auto rank = GeoIndex::typeRank(piece.substr(underscore + 1))) {
            query.name = piece.substr(0, underscore);
            query.types = {*rank};
        }
    }
    for (std::size_t language = 0; language < geoLanguages.size(); ++language) {
        query.language = language;
        auto found = geo.search(query);
        if (!found.empty()) return found.front()->id;
    }
    return piece;  // unknown: matches nothing
}

std::optional<GeoPoint> alertPoint(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    auto latitude = alertNumber(text.substr(0, comma));
    auto longitude = alertNumber(text.substr(comma + 1));
    if (!latitude || !longitude) return std::nullopt;
    return GeoPoint{*latitude, *longitude};
}

}  // namespace

const AlertCategoryRule* alertCategoryRule(std::string_view code) {
    const auto& rules = alertCategoryRules();
    const auto found = rules.find(code);
    return found == rules.end() ? nullptr : &found->second;
}

std::vector<std::string> alertCategoryRuleCodes() {
    std::vector<std::string> codes;
    for (const auto& entry : alertCategoryRules()) codes.push_back(entry.first);
    return codes;
}

SearchFilter alertQueryFilter(std::string_view query, const Places& places, const GeoIndex& geo) {
    std::map<std::string, std::string> values;
    std::vector<std::string> locationPieces;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string piece(query.substr(start, end - start));
        start = end + 1;
        const auto equals = piece.find('=');
        if (piece.empty() || equals == std::string::npos) continue;
        const auto key = httplib::detail::decode_url(piece.substr(0, equals), false);
        const auto raw = piece.substr(equals + 1);
        if (key == "loc") {
            // The areas are separated by an escaped comma; a comma inside a name stays its own escape.
            std::size_t from = 0;
            while (from <= raw.size()) {
                auto next = raw.find("%2C", from);
                if (next == std::string::npos) next = raw.size();
                auto area = httplib::detail::decode_url(raw.substr(from, next - from), true);
                if (!area.empty()) locationPieces.push_back(std::move(area));
                from = next + 3;
            }
            values[key] = raw;
            continue;
        }
        values[key] = httplib::detail::decode_url(raw, true);
    }
    auto value = [&values](const char* key) -> std::optional<std::string> {
        auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };

    SearchFilter filter;
    const auto chooseType = value("cht").value_or("");
    bool rental = true;
    if (chooseType.rfind("purchorrent", 0) == 0) {
        filter.offerType.reset();
    } else if (chooseType.rfind("purch", 0) == 0) {
        filter.offerType = "BUY";
        rental = false;
    } else {
        filter.offerType = "RENT";
    }
    const auto& rules = alertCategoryRules();
    const auto objectRule = value("obt") ? rules.find(*value("obt")) : rules.end();
    const auto chooseRule = rules.find(chooseType);
    if (objectRule != rules.end()) {
        filter.categories = objectRule->second.categories;
        filter.excludeCategories = objectRule->second.excluded;
    } else if (chooseRule != rules.end()) {
        filter.categories = chooseRule->second.categories;
        filter.excludeCategories = chooseRule->second.excluded;
    }

    if (auto polygon = value("pln")) {
        auto points = decodePolyline(*polygon);
        // An outline that does not decode selects nothing rather than everything.
        filter.polygons.push_back(points && points->size() >= 3 ? *points : std::vector<GeoPoint>{});
    } else if (auto centre = value("nby"); centre && alertPoint(*centre)) {
        filter.circleCentre = alertPoint(*centre);
        std::optional<double> kilometres;
        if (auto distance = value("wdi")) kilometres = alertNumber(*distance);
        if (!kilometres)
            if (auto range = value("wrg")) kilometres = alertLeadingNumber(*range);
        if (kilometres) filter.circleRadius = *kilometres * 1000.0;
    } else if (value("loc")) {
        // A name repeated is resolved once.
        std::map<std::string, std::string, std::less<>> resolved;
        for (const auto& piece : locationPieces) {
            auto known = resolved.find(piece);
            if (known == resolved.end()) known = resolved.emplace(piece, resolvedAlertArea(piece, places, geo)).first;
            filter.geoTags.push_back(known->second);
        }
    } else if (auto zip = value("zip")) {
        filter.geoTags.push_back(places.zipId(*zip).value_or("geo-zip-" + *zip));
    } else if (auto city = value("cit")) {
        filter.geoTags.push_back(resolvedAlertArea(*city, places, geo));
    }

    auto range = [&](const char* fromKey, const char* toKey, const char* listingValue) {
        SearchRange bounds;
        if (auto from = value(fromKey)) bounds.from = alertNumber(*from);
        if (auto to = value(toKey)) bounds.to = alertNumber(*to);
        if (bounds.from || bounds.to) filter.ranges.emplace_back(listingValue, bounds);
    };
    range("prf", "prt", rental ? "monthlyRent" : "purchasePrice");
    range("ref", "ret", "monthlyRent");
    range("nrf", "nrt", "numberOfRooms");
    range("apf", "apt", "numberOfApartments");
    range("slf", "slt", "livingSpace");
    range("spf", "spt", "lotSize");
    range("suf", "sut", "totalFloorSpace");
    range("vof", "vot", "cubage");
    range("ybf", "ybt", "yearBuilt");
    if (auto floor = value("flo")) {
        if (*floor == "eg") filter.ranges.emplace_back("floor", SearchRange{0.0, 0.5});
        if (*floor == "noteg") filter.ranges.emplace_back("floor", SearchRange{1.0, std::nullopt});
    }
    if (auto date = value("avf"); date && date->size() == 10 && (*date)[2] == '.' && (*date)[5] == '.') {
        filter.availableFrom = date->substr(6, 4) + "-" + date->substr(3, 2) + "-" + date->substr(0, 2);
    }
    static constexpr std::array<std::pair<const char*, const char*>, 6> flags{{{"bal", "hasBalcony"},
                                                                               {"ani", "arePetsAllowed"},
                                                                               {"mib", "isMinergieGeneral"},
                                                                               {"lif", "hasElevator"},
                                                                               {"whe", "isWheelchairAccessible"},
                                                                               {"bun", "isNewBuilding"}}};
    for (const auto& [key, flag] : flags)
        if (auto set = value(key); set && alertFlagIsSet(*set)) filter.flags.emplace_back(flag);
    return filter;
}

}  // namespace listingservice
