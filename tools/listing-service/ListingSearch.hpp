#pragma once
// Which listings a search selects and in which order: the filter that both the
// search route (from its query document) and the alerts (from their stored
// query strings) fill, the match of one listing against it, and the sort with
// its stable tie-break (newest first, then id), so pages never overlap.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/listing-service/Places.hpp"

namespace listingservice {

class ListingData;
struct ListingRecord;

/// Inclusive bounds; a listing without the value fails a range that is present.
struct SearchRange {
    std::optional<double> from;
    std::optional<double> to;
};

struct SearchFilter {
    /// "RENT" or "BUY"; none keeps both.
    std::optional<std::string> offerType;
    /// Any of them (none listed: no condition).
    std::vector<std::string> categories;
    /// None of them.
    std::vector<std::string> excludeCategories;
    /// Geo ids; an empty list is the whole country, an unknown id matches nothing.
    std::vector<std::string> geoTags;
    /// Whole metres around the centres of the places and postal codes among `geoTags`.
    std::optional<std::int64_t> radius;
    /// A circle around a point (of `circleRadius` metres).
    std::optional<GeoPoint> circleCentre;
    double circleRadius = 5000;
    /// The union of these outlines (even-odd rule each).
    std::vector<std::vector<GeoPoint>> polygons;
    /// South-west and north-east corners.
    std::optional<std::pair<GeoPoint, GeoPoint>> viewport;
    /// The listing value ("purchasePrice", "monthlyRent" or a number of the index) and its bounds.
    std::vector<std::pair<std::string, SearchRange>> ranges;
    /// Names of characteristics that must be true.
    std::vector<std::string> flags;
    /// "yyyy-MM-dd": available by `availableTo`, else by `availableFrom`.
    std::optional<std::string> availableFrom;
    std::optional<std::string> availableTo;
};

enum class SearchSortType { dateCreated, numberOfRooms, topListing, listingType, monthlyRent, purchasePrice };
std::optional<SearchSortType> searchSortTypeFromText(std::string_view text);

struct SearchOrder {
    SearchSortType type = SearchSortType::listingType;
    bool descending = true;
};

/// Whether a listing that is not deleted passes every condition of the filter. Each call
/// prepares the filter's lists and areas; searchListings prepares them once for all listings.
bool listingMatches(const SearchFilter& filter, const ListingRecord& listing, const Places& places);

/// The matching listings in the order asked for; missing sort values come last either way.
std::vector<const ListingRecord*> searchListings(const ListingData& data, const Places& places,
                                                 const SearchFilter& filter, const SearchOrder& order);

/// One page of a search: how many listings match, and those from `from` on (at most `count`),
/// in the order asked for.
struct SearchPage {
    std::size_t total = 0;
    std::vector<const ListingRecord*> listings;
};
/// The page of `searchListings` from `from`, of at most `count`; only the listings up to the
/// page's end are kept while the search runs.
SearchPage searchListingsPage(const ListingData& data, const Places& places, const SearchFilter& filter,
                              const SearchOrder& order, std::size_t from, std::size_t count);

/// The points of an encoded polyline (five decimals, latitude first); none when it does not decode
/// or a point lies beyond the range of degrees.
std::optional<std::vector<GeoPoint>> decodePolyline(std::string_view text);
/// Even-odd rule; points on the edge may fall either way.
bool pointInPolygon(const GeoPoint& point, const std::vector<GeoPoint>& polygon);

}  // namespace listingservice
