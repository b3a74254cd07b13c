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

using SearchTextSet = std::unordered_set<std::string_view>;

bool listingHasAnyCategory(const ListingIndex& index, const SearchTextSet& categories) {
    for (const auto& category : index.categories)
        if (categories.count(category)) return true;
    return false;
}

// The lists and areas of a filter, prepared once for a whole search: a listing
// judged on the columns costs a few masks and bounds and the outlines whose box
// holds it; one its index decides, a few hash look-ups and one distance per
// radius centre, however many categories, areas, repeats or unknown ids the
// filter names.
class PreparedSearch {
public:
    PreparedSearch(const SearchFilter& filter, const Places& places)
        : filter_(filter),
          categories_(filter.categories.begin(), filter.categories.end()),
          excludeCategories_(filter.excludeCategories.begin(), filter.excludeCategories.end()),
          categoryBits_(bitsOf(filter.categories)),
          excludeCategoryBits_(bitsOf(filter.excludeCategories)),
          offer_(filter.offerType ? ListingSearchColumns::offerOf(*filter.offerType)
                                  : ListingSearchColumns::Offer::other),
          needsPosition_(!filter.polygons.empty() || filter.circleCentre || filter.viewport),
          beyondColumns_(!filter.geoTags.empty() || !filter.flags.empty() || filter.availableFrom ||
                         filter.availableTo) {
        for (const auto& [key, range] : filter.ranges) {
            ranges_.push_back({key == "purchasePrice" ? RangeValue::purchasePrice
                               : key == "monthlyRent" ? RangeValue::monthlyRent
                                                      : RangeValue::number,
                               key, range});
            if (ranges_.back().value == RangeValue::number) beyondColumns_ = true;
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

    // What the columns are asked, as plain values that a scan keeps in registers. A listing
    // fails on them only where its whole index would fail too, and passes only where the
    // columns tell everything the filter asks; otherwise (`open`) its index decides.
    struct ColumnTest {
        /// Marks the listing must have; it must not have `deleted`.
        std::uint8_t required = 0;
        bool offerMatters = false;
        ListingSearchColumns::Offer offer = ListingSearchColumns::Offer::other;
        bool categoriesMatter = false, anyCategory = false;
        std::uint64_t categoryBits = 0, excludeBits = 0;
        bool rentBounded = false, priceBounded = false;
        double rentFrom = -std::numeric_limits<double>::infinity(), rentTo = std::numeric_limits<double>::infinity();
        double priceFrom = -std::numeric_limits<double>::infinity(), priceTo = std::numeric_limits<double>::infinity();
        bool area = false;
        /// The filter asks what the columns do not hold.
        bool open = false;
    };

    ColumnTest columnTest() const {
        using Columns = ListingSearchColumns;
        ColumnTest test;
        test.offerMatters = filter_.offerType.has_value();
        test.offer = offer_;
        test.categoriesMatter = !filter_.categories.empty() || !filter_.excludeCategories.empty();
        test.anyCategory = !filter_.categories.empty();
        // A text without a bit of its own is no category of a listing whose categories all have one.
        test.categoryBits = categoryBits_;
        test.excludeBits = excludeCategoryBits_;
        // Bounds of one value, given twice, both hold; a bound that is no number holds for any value.
        auto narrow = [](double& from, double& to, const SearchRange& bounds) {
            if (bounds.from) from = std::max(from, *bounds.from);
            if (bounds.to) to = std::min(to, *bounds.to);
        };
        for (const auto& range : ranges_) {
            if (range.value == RangeValue::monthlyRent) {
                test.required |= Columns::hasMonthlyRent;
                test.rentBounded = true;
                narrow(test.rentFrom, test.rentTo, range.bounds);
            } else if (range.value == RangeValue::purchasePrice) {
                test.required |= Columns::hasPurchasePrice;
                test.priceBounded = true;
                narrow(test.priceFrom, test.priceTo, range.bounds);
            }
        }
        test.area = needsPosition_;
        if (needsPosition_) test.required |= Columns::hasPosition;
        test.open = beyondColumns_;
        return test;
    }

    // The outlines, the circle and the viewport the filter names, for a listing with a position.
    bool inArea(const GeoPoint& position) const {
        if (!filter_.polygons.empty() && !inPolygons(position)) return false;
        if (filter_.circleCentre && distanceInMetres(*filter_.circleCentre, position) > filter_.circleRadius)
            return false;
        if (filter_.viewport) {
            const auto& [southWest, northEast] = *filter_.viewport;
            if (position.first < southWest.first || position.first > northEast.first ||
                position.second < southWest.second || position.second > northEast.second)
                return false;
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
    // The bits of the category texts that have one; a text no listing names has none.
    static std::uint64_t bitsOf(const std::vector<std::string>& texts) {
        std::uint64_t bits = 0;
        for (const auto& text : texts) {
            auto code = categoryCode(text);
            if (code && *code < ListingSearchColumns::categoryBits) bits |= std::uint64_t{1} << *code;
        }
        return bits;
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
    std::uint64_t categoryBits_, excludeCategoryBits_;
    ListingSearchColumns::Offer offer_;
    bool needsPosition_;
    // The filter has conditions the columns do not hold.
    bool beyondColumns_;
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
    if ((!filter.polygons.empty() || filter.circleCentre || filter.viewport) &&
        (!position || !prepared.inArea(*position)))
        return false;
    if (!prepared.inRanges(index)) return false;
    for (const auto& flag : filter.flags)
        if (std::find(index.flags.begin(), index.flags.end(), flag) == index.flags.end()) return false;
    if ((filter.availableFrom || filter.availableTo) && index.availableFrom) {
        const auto& by = filter.availableTo ? *filter.availableTo : *filter.availableFrom;
        if (*index.availableFrom > by) return false;
    }
    return true;
}

// The sort value of the listing at `i`, NaN for none (no stored number is NaN).
double sortValueOf(const ListingSearchColumns& columns, std::size_t i, SearchSortType type) {
    using Columns = ListingSearchColumns;
    const auto marks = columns.heads[i].marks;
    const auto none = std::numeric_limits<double>::quiet_NaN();
    switch (type) {
        case SearchSortType::dateCreated:
            return static_cast<double>(columns.createdAt[i]);
        case SearchSortType::numberOfRooms:
            return (marks & Columns::hasRooms) ? columns.rooms[i] : none;
        case SearchSortType::topListing:
            return columns.heads[i].tierRank >= 2 ? 1.0 : 0.0;
        case SearchSortType::listingType:
            return static_cast<double>(columns.heads[i].tierRank);
        case SearchSortType::monthlyRent:
            return (marks & Columns::hasMonthlyRent) ? columns.monthlyRents[i] : none;
        case SearchSortType::purchasePrice:
            return (marks & Columns::hasPurchasePrice) ? columns.purchasePrices[i] : none;
    }
    return none;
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
    const auto& records = data.records();
    const auto& columns = data.searchColumns();
    // What the order reads, inline: the record is read only to break a tie of value and age.
    struct Keyed {
        double value;
        std::int64_t createdAt;
        std::uint32_t at;
    };
    const auto before = [&order, &records](const Keyed& a, const Keyed& b) {
        const bool aHas = !std::isnan(a.value), bHas = !std::isnan(b.value);
        if (aHas != bHas) return aHas;
        if (aHas && a.value != b.value) return order.descending ? a.value > b.value : a.value < b.value;
        if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
        return records[a.at].id < records[b.at].id;
    };
    // The first `kept` matches in order, as a heap with the last of them on top: a page
    // keeps its own few entries however many listings match.
    const std::size_t kept = count > std::numeric_limits<std::size_t>::max() - from ? count : from + count;
    std::vector<Keyed> best;
    SearchPage page;
    // The controls' changes as they stand when the search starts: one look, not a lock per listing.
    const auto overlay = ListingOverlay::shared().snapshot();
    const bool overlaid = overlay.hasChanges();
    const PreparedSearch prepared(filter, places);
    using Columns = ListingSearchColumns;
    const auto test = prepared.columnTest();
    const auto* heads = columns.heads.data();
    const auto* rents = columns.monthlyRents.data();
    const auto* prices = columns.purchasePrices.data();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto head = heads[i];
        if ((head.marks & (Columns::deleted | test.required)) != test.required) continue;
        bool open = test.open;
        if (test.offerMatters) {
            if (head.offer == Columns::Offer::other)
                open = true;
            else if (head.offer != test.offer)
                continue;
        }
        if (test.categoriesMatter) {
            if (!(head.marks & Columns::categoriesComplete))
                open = true;
            else if ((test.anyCategory && !(head.categories & test.categoryBits)) || (head.categories & test.excludeBits))
                continue;
        }
        if (test.rentBounded && (rents[i] < test.rentFrom || rents[i] > test.rentTo)) continue;
        if (test.priceBounded && (prices[i] < test.priceFrom || prices[i] > test.priceTo)) continue;
        if (test.area && !prepared.inArea(columns.positions[i])) continue;
        // A listing withdrawn through the control route matches no search and no alert.
        if (overlaid && overlay.isDeleted(records[i])) continue;
        if (open && !listingMatchesPrepared(filter, prepared, records[i])) continue;
        ++page.total;
        if (kept == 0) continue;
        const Keyed match{sortValueOf(columns, i, order.type), columns.createdAt[i], static_cast<std::uint32_t>(i)};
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
    for (std::size_t i = from; i < best.size(); ++i) page.listings.push_back(&records[best[i].at]);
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
