#pragma once
// Where the places of the fictional country lie, loaded once from "places.json"
// of the data folder: the centre of every place, postal code and district, and
// the member places of every canton, region, city region and the country. The
// search reads it to tell whether a listing lies in a geo area and to measure a
// radius from a place or a postal code.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace listingservice {

struct ListingIndex;

/// Latitude and longitude in degrees.
using GeoPoint = std::pair<double, double>;

/// A postal code with the place and canton it belongs to.
struct PostalCode {
    std::string id;
    std::string code;
    std::string placeId;
    std::string cantonId;
    GeoPoint centre;
};

class Places {
public:
    /// Loads "places.json" of the data folder; an error message on failure.
    static std::optional<Places> load(const std::string& dataDirectory, std::string& error);

    /// Whether the listing's place, postal code or district is `areaId` or lies in it.
    bool contains(std::string_view areaId, const ListingIndex& listing) const;
    /// The centre of a place or a postal code; none for other kinds and unknown ids.
    std::optional<GeoPoint> radiusCentre(std::string_view areaId) const;
    /// The id of a postal code ("1206" gives "geo-zip-1206"); none when no place has it.
    std::optional<std::string> zipId(std::string_view code) const;
    /// Whether some place, postal code, district or larger area has this id.
    bool knows(std::string_view areaId) const;
    /// The member places of a larger area; none for other kinds and unknown ids.
    const std::set<std::string, std::less<>>* membersOf(std::string_view areaId) const;
    /// Every postal code of every place, in the order of the places' ids.
    const std::vector<PostalCode>& postalCodes() const { return postalCodes_; }

private:
    std::map<std::string, GeoPoint, std::less<>> placeCentres_;
    std::map<std::string, GeoPoint, std::less<>> zipCentres_;
    std::set<std::string, std::less<>> districts_;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> members_;
    std::map<std::string, std::string, std::less<>> zipIds_;
    std::vector<PostalCode> postalCodes_;
};

/// The great-circle distance in metres.
double distanceInMetres(const GeoPoint& a, const GeoPoint& b);

}  // namespace listingservice
