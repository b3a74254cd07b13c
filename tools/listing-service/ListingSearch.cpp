#include "tools/listing-service/ListingSearch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "tools/listing-service/ListingData.hpp"
#include "tools/listing-service/ListingOverlay.hpp"

namespace listingservice {

namespace {

std::optional<double> searchValueOf(const ListingIndex& index, std::string_view key) {
    if (key == "purchasePrice") return index.purchasePrice;
    if (key == "monthlyRent") return index.monthlyRent;
    auto found = index.numbers.find(key);
    if (found == index.numbers.end()) return std::nullopt;
    return found->second;
}

using SearchTextSet = std::unordered_set<std::string_view>;

bool listingHasAnyCategory(const ListingIndex& index, const SearchTextSet& categories) {
    for (const auto& category : index.categories)
        if (categories.count(category)) return true;
    return false;
}

// The lists and areas of a filter, prepared once for a whole search: every
// listing then costs a few hash look-ups, one distance per radius centre and
// the outlines whose box holds it, however many categories, areas, repeats or
// unknown ids the filter names.
class PreparedSearch {
public:
    PreparedSearch(const SearchFilter& filter, const Places& places)
        : filter_(filter),
          categories_(filter.categories.begin(), filter.categories.end()),
          excludeCategories_(filter.excludeCategories.begin(), filter.excludeCategories.end()),
          categoryCodes_(codesOf(filter.categories)),
          excludeCategoryCodes_(codesOf(filter.excludeCategories)),
          offer_(filter.offerType ? ListingSearchRow::offerOf(*filter.offerType) : ListingSearchRow::Offer::other) {
        for (const auto& [key, range] : filter.ranges) {
            ranges_.push_back({key == "purchasePrice" ? RangeValue::purchasePrice
                               : key == "monthlyRent" ? RangeValue::monthlyRent
                                                      : RangeValue::number,
                               key, range});
        }
        for (const auto& tag : filter.geoTags) {
            if (!tags_.insert(tag).second) continue;
            if (const auto* members = places.membersOf(tag))
                for (const auto& member : *members) memberPlaces_.insert(member);
            if (filter.radius)
                if (auto centre = places.radiusCentre(tag)) radiusCentres_.push_back(*centre);
        }
        for (const auto& polygon : filter.polygons) {
            Box box;
            for (const auto& [latitude, longitude] : polygon) {
                box.south = std::min(box.south, latitude);
                box.north = std::max(box.north, latitude);
                box.west = std::min(box.west, longitude);
                box.east = std::max(box.east, longitude);
            }
            outlineBoxes_.push_back(box);
        }
    }

    bool inGeoArea(const ListingIndex& index, const std::optional<GeoPoint>& position) const {
        if (filter_.geoTags.empty()) return true;
        if (tags_.count(index.place) || tags_.count(index.zip) || (index.district && tags_.count(*index.district)) ||
            memberPlaces_.count(index.place))
            return true;
        if (!position) return false;
        const auto radius = static_cast<double>(filter_.radius.value_or(0));
        for (const auto& centre : radiusCentres_)
            if (distanceInMetres(centre, *position) <= radius) return true;
        return false;
    }

    // False only where the whole index would fail too: the row's deleted mark, offer type,
    // category codes, position and prices. The listing that passes is judged in full.
    bool rowMayMatch(const ListingSearchRow& row) const {
        if (row.deleted) return false;
        if (filter_.offerType && row.offer != ListingSearchRow::Offer::other && row.offer != offer_) return false;
        if (row.categoriesComplete) {
            if (!filter_.categories.empty() && !hasAnyCode(row, categoryCodes_)) return false;
            if (!filter_.excludeCategories.empty() && hasAnyCode(row, excludeCategoryCodes_)) return false;
        }
        if (!filter_.polygons.empty() && (!row.hasPosition || !inPolygons({row.latitude, row.longitude}))) return false;
        for (const auto& range : ranges_) {
            if (range.value == RangeValue::number) continue;
            const bool rent = range.value == RangeValue::monthlyRent;
            if (!(rent ? row.hasMonthlyRent : row.hasPurchasePrice)) return false;
            const double value = rent ? row.monthlyRent : row.purchasePrice;
            if (range.bounds.from && value < *range.bounds.from) return false;
            if (range.bounds.to && value > *range.bounds.to) return false;
        }
        return true;
    }

    bool inCategories(const ListingIndex& index) const {
        if (!categories_.empty() && !listingHasAnyCategory(index, categories_)) return false;
        return excludeCategories_.empty() || !listingHasAnyCategory(index, excludeCategories_);
    }

    bool inRanges(const ListingIndex& index) const {
        for (const auto& range : ranges_) {
            std::optional<double> value;
            switch (range.value) {
                case RangeValue::purchasePrice:
                    value = index.purchasePrice;
                    break;
                case RangeValue::monthlyRent:
                    value = index.monthlyRent;
                    break;
                case RangeValue::number:
                    if (auto found = index.numbers.find(range.key); found != index.numbers.end()) value = found->second;
                    break;
            }
            if (!value) return false;
            if (range.bounds.from && *value < *range.bounds.from) return false;
            if (range.bounds.to && *value > *range.bounds.to) return false;
        }
        return true;
    }

    bool inPolygons(const GeoPoint& position) const {
        for (std::size_t i = 0; i < filter_.polygons.size(); ++i) {
            const auto& box = outlineBoxes_[i];
            if (position.first < box.south || position.first > box.north || position.second < box.west ||
                position.second > box.east)
                continue;
            if (pointInPolygon(position, filter_.polygons[i])) return true;
        }
        return false;
    }

private:
    // Which codes a list of category texts names, by code; a text no listing names has none.
    static std::vector<bool> codesOf(const std::vector<std::string>& texts) {
        std::vector<bool> codes;
        for (const auto& text : texts) {
            auto code = categoryCode(text);
            if (!code) continue;
            if (*code >= codes.size()) codes.resize(*code + 1u);
            codes[*code] = true;
        }
        return codes;
    }
    static bool hasAnyCode(const ListingSearchRow& row, const std::vector<bool>& codes) {
        for (std::size_t i = 0; i < row.categoryCount; ++i)
            if (row.categoryCodes[i] < codes.size() && codes[row.categoryCodes[i]]) return true;
        return false;
    }

    enum class RangeValue { purchasePrice, monthlyRent, number };
    struct PreparedRange {
        RangeValue value;
        std::string_view key;
        SearchRange bounds;
    };

    struct Box {
        double south = std::numeric_limits<double>::infinity(), north = -std::numeric_limits<double>::infinity();
        double west = std::numeric_limits<double>::infinity(), east = -std::numeric_limits<double>::infinity();
    };
    const SearchFilter& filter_;
    SearchTextSet categories_, excludeCategories_;
    SearchTextSet tags_;
    SearchTextSet memberPlaces_;
    std::vector<bool> categoryCodes_, excludeCategoryCodes_;
    ListingSearchRow::Offer offer_;
    std::vector<PreparedRange> ranges_;
    std::vector<GeoPoint> radiusCentres_;
    std::vector<Box> outlineBoxes_;
};

bool listingMatchesPrepared(const SearchFilter& filter, const PreparedSearch& prepared, const ListingRecord& listing) {
    const auto& index = listing.index;
    if (index.deleted) return false;
    if (filter.offerType && index.offerType != *filter.offerType) return false;
    if (!prepared.inCategories(index)) return false;
    std::optional<GeoPoint> position;
    if (index.latitude && index.longitude) position = GeoPoint{*index.latitude, *index.longitude};
    if (!prepared.inGeoArea(index, position)) return false;
    if (!filter.polygons.empty() && (!position || !prepared.inPolygons(*position))) return false;
    if (filter.circleCentre && (!position || distanceInMetres(*filter.circleCentre, *position) > filter.circleRadius))
        return false;
    if (filter.viewport) {
        const auto& [southWest, northEast] = *filter.viewport;
        if (!position || position->first < southWest.first || position->first > northEast.first ||
            position->second < southWest.second || position->second > northEast.second)
            return false;
    }
    if (!prepared.inRanges(index)) return false;
    for (const auto& flag : filter.flags)
        if (std::find(index.flags.begin(), index.flags.end(), flag) == index.flags.end()) return false;
    if ((filter.availableFrom || filter.availableTo) && index.availableFrom) {
        const auto& by = filter.availableTo ? *filter.availableTo : *filter.availableFrom;
        if (*index.availableFrom > by) return false;
    }
    return true;
}

int searchTierRank(const std::string& tier) {
    if (tier == "PREMIUM") return 3;
    if (tier == "TOP") return 2;
    if (tier == "BASIC") return 1;
    return 0;
}

std::optional<double> sortValueOf(const ListingIndex& index, SearchSortType type) {
    switch (type) {
        case SearchSortType::dateCreated:
            return static_cast<double>(index.createdAt);
        case SearchSortType::numberOfRooms:
            return searchValueOf(index, "numberOfRooms");
        case SearchSortType::topListing:
            return searchTierRank(index.tier) >= 2 ? 1.0 : 0.0;
        case SearchSortType::listingType:
            return static_cast<double>(searchTierRank(index.tier));
        case SearchSortType::monthlyRent:
            return index.monthlyRent;
        case SearchSortType::purchasePrice:
            return index.purchasePrice;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SearchSortType> searchSortTypeFromText(std::string_view text) {
    if (text == "dateCreated") return SearchSortType::dateCreated;
    if (text == "numberOfRooms") return SearchSortType::numberOfRooms;
    if (text == "topListing") return SearchSortType::topListing;
    if (text == "listingType") return SearchSortType::listingType;
    if (text == "monthlyRent") return SearchSortType::monthlyRent;
    if (text == "purchasePrice") return SearchSortType::purchasePrice;
    return std::nullopt;
}

bool listingMatches(const SearchFilter& filter, const ListingRecord& listing, const Places& places) {
    return listingMatchesPrepared(filter, PreparedSearch(filter, places), listing);
}

SearchPage searchListingsPage(const ListingData& data, const Places& places, const SearchFilter& filter,
                              const SearchOrder& order, std::size_t from, std::size_t count) {
    // The sort value inline, NaN for none (no stored number is NaN).
    struct Keyed {
        const ListingRecord* record;
        double value;
    };
    const auto before = [&order](const Keyed& a, const Keyed& b) {
        const bool aHas = !std::isnan(a.value), bHas = !std::isnan(b.value);
        if (aHas != bHas) return aHas;
        if (aHas && a.value != b.value) return order.descending ? a.value > b.value : a.value < b.value;
        if (a.record->index.createdAt != b.record->index.createdAt)
            return a.record->index.createdAt > b.record->index.createdAt;
        return a.record->id < b.record->id;
    };
    // The first `kept` matches in order, as a heap with the last of them on top: a page
    // keeps its own few entries however many listings match.
    const std::size_t kept = count > std::numeric_limits<std::size_t>::max() - from ? count : from + count;
    std::vector<Keyed> best;
    SearchPage page;
    // The controls' changes as they stand when the search starts: one look, not a lock per listing.
    const auto overlay = ListingOverlay::shared().snapshot();
    const PreparedSearch prepared(filter, places);
    const auto& rows = data.searchRows();
    const auto& records = data.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (i < rows.size() && !prepared.rowMayMatch(rows[i])) continue;
        // A listing withdrawn through the control route matches no search and no alert.
        if (overlay.isDeleted(record)) continue;
        if (!listingMatchesPrepared(filter, prepared, record)) continue;
        ++page.total;
        if (kept == 0) continue;
        Keyed match{&record, sortValueOf(record.index, order.type).value_or(std::nan(""))};
        if (best.size() < kept) {
            best.push_back(match);
            std::push_heap(best.begin(), best.end(), before);
        } else if (before(match, best.front())) {
            std::pop_heap(best.begin(), best.end(), before);
            best.back() = match;
            std::push_heap(best.begin(), best.end(), before);
        }
    }
    std::sort_heap(best.begin(), best.end(), before);
    for (std::size_t i = from; i < best.size(); ++i) page.listings.push_back(best[i].record);
    return page;
}

std::vector<const ListingRecord*> searchListings(const ListingData& data, const Places& places,
                                                 const SearchFilter& filter, const SearchOrder& order) {
    return searchListingsPage(data, places, filter, order, 0, std::numeric_limits<std::size_t>::max()).listings;
}

std::optional<std::vector<GeoPoint>> decodePolyline(std::string_view text) {
    std::vector<GeoPoint> points;
    std::int64_t latitude = 0, longitude = 0;
    std::size_t at = 0;
    auto nextValue = [&](std::int64_t& out) {
        std::int64_t result = 0;
        int shift = 0;
        for (;;) {
            // Degrees at five decimals need 26 bits; more chunks are no coordinate.
            if (at >= text.size() || shift > 30) return false;
            const int chunk = static_cast<unsigned char>(text[at++]) - 63;
            if (chunk < 0 || chunk > 63) return false;
            result |= static_cast<std::int64_t>(chunk & 0x1f) << shift;
            shift += 5;
            if (chunk < 0x20) break;
        }
        out = (result & 1) ? ~(result >> 1) : (result >> 1);
        return true;
    };
    while (at < text.size()) {
        std::int64_t dLat = 0, dLon = 0;
        if (!nextValue(dLat) || !nextValue(dLon)) return std::nullopt;
        latitude += dLat;
        longitude += dLon;
        if (latitude < -9'000'000 || latitude > 9'000'000 || longitude < -18'000'000 || longitude > 18'000'000)
            return std::nullopt;
        points.emplace_back(static_cast<double>(latitude) / 1e5, static_cast<double>(longitude) / 1e5);
    }
    return points;
}

bool pointInPolygon(const GeoPoint& point, const std::vector<GeoPoint>& polygon) {
    if (polygon.size() < 3) return false;
    bool inside = false;
    const auto [y, x] = point;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto [yi, xi] = polygon[i];
        const auto [yj, xj] = polygon[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

}  // namespace listingservice
