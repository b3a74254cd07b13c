#include "tools/listing-service/Places.hpp"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/listing-service/ListingData.hpp"

namespace listingservice {

namespace {

std::optional<GeoPoint> placesCentreOf(const nlohmann::json& object) {
    auto centre = object.find("centre");
    if (centre == object.end() || !centre->is_array() || centre->size() != 2 || !(*centre)[0].is_number() ||
        !(*centre)[1].is_number())
        return std::nullopt;
    return GeoPoint{(*centre)[0].get<double>(), (*centre)[1].get<double>()};
}

}  // namespace

std::optional<Places> Places::load(const std::string& dataDirectory, std::string& error) {
    const auto path = dataDirectory + "/places.json";
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    auto document = nlohmann::json::parse(text.str(), nullptr, false);
    if (!document.is_object() || !document["places"].is_object() || !document["members"].is_object()) {
        error = path + " lacks \"places\" or \"members\"";
        return std::nullopt;
    }
    Places places;
    for (const auto& [id, place] : document["places"].items()) {
        auto centre = placesCentreOf(place);
        if (!centre) {
            error = path + ": the place " + id + " has no centre";
            return std::nullopt;
        }
        places.placeCentres_.emplace(id, *centre);
        for (const auto& zip : place.value("zips", nlohmann::json::array())) {
            auto zipCentre = placesCentreOf(zip);
            if (!zip["id"].is_string() || !zip["code"].is_string() || !zipCentre) {
                error = path + ": a postal code of " + id + " lacks its id, code or centre";
                return std::nullopt;
            }
            places.zipCentres_.emplace(zip["id"].get<std::string>(), *zipCentre);
            places.zipIds_.emplace(zip["code"].get<std::string>(), zip["id"].get<std::string>());
            places.postalCodes_.push_back(PostalCode{zip["id"].get<std::string>(), zip["code"].get<std::string>(), id,
                                                     place.value("canton", std::string()), *zipCentre});
        }
        for (const auto& district : place.value("districts", nlohmann::json::array())) {
            if (district["id"].is_string()) places.districts_.insert(district["id"].get<std::string>());
        }
    }
    for (const auto& [id, members] : document["members"].items()) {
        auto& set = places.members_[id];
        for (const auto& member : members)
            if (member.is_string()) set.insert(member.get<std::string>());
    }
    return places;
}

bool Places::contains(std::string_view areaId, const ListingIndex& listing) const {
    if (listing.place == areaId || listing.zip == areaId || (listing.district && *listing.district == areaId))
        return true;
    auto members = members_.find(areaId);
    return members != members_.end() && members->second.count(listing.place) > 0;
}

std::optional<GeoPoint> Places::radiusCentre(std::string_view areaId) const {
    if (auto place = placeCentres_.find(areaId); place != placeCentres_.end()) return place->second;
    if (auto zip = zipCentres_.find(areaId); zip != zipCentres_.end()) return zip->second;
    return std::nullopt;
}

std::optional<std::string> Places::zipId(std::string_view code) const {
    auto found = zipIds_.find(code);
    if (found == zipIds_.end()) return std::nullopt;
    return found->second;
}

bool Places::knows(std::string_view areaId) const {
    return placeCentres_.count(areaId) > 0 || zipCentres_.count(areaId) > 0 || districts_.count(areaId) > 0 ||
           members_.count(areaId) > 0;
}

const std::set<std::string, std::less<>>* Places::membersOf(std::string_view areaId) const {
    auto members = members_.find(areaId);
    return members == members_.end() ? nullptr : &members->second;
}

double distanceInMetres(const GeoPoint& a, const GeoPoint& b) {
    constexpr double earthRadius = 6'371'008.8;
    constexpr double radians = 3.14159265358979323846 / 180.0;
    const double dLat = (b.first - a.first) * radians;
    const double dLon = (b.second - a.second) * radians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.first * radians) *
                                                                   std::cos(b.first * radians) * std::sin(dLon / 2) *
                                                                   std::sin(dLon / 2);
    return 2 * earthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace listingservice
