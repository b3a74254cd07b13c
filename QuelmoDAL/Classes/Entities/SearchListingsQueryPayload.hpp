#pragma once
// The documents of the listing search: the query that the request body carries
// under "query", its nested location, ranges and availability, the sort key
// and direction, the category vocabularies through which stored criteria
// become category lists, and the two answers (with hits, and counters only).
//
// The query is only encoded: absent members are left out, never written as
// null. The answers are only decoded, all or nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Date.hpp"
#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"

namespace quelmodal {

enum class SortType { dateCreated, numberOfRooms, topListing, listingType, monthlyRent, purchasePrice };
/// "dateCreated", "numberOfRooms", "topListing", "listingType", "monthlyRent", "purchasePrice".
std::string_view rawValue(SortType type);
/// Exact, case-sensitive.
std::optional<SortType> sortTypeFromRawValue(std::string_view text);

enum class SortDirection { asc, desc };
/// "asc", "desc".
std::string_view rawValue(SortDirection direction);
std::optional<SortDirection> sortDirectionFromRawValue(std::string_view text);

}  // namespace quelmodal

template <>
struct foundation::CodingTraits<quelmodal::SortType>
    : foundation::RawValueCodingTraits<quelmodal::SortType,
                                       static_cast<std::string_view (*)(quelmodal::SortType)>(&quelmodal::rawValue),
                                       &quelmodal::sortTypeFromRawValue> {};
template <>
struct foundation::CodingTraits<quelmodal::SortDirection>
    : foundation::RawValueCodingTraits<
          quelmodal::SortDirection, static_cast<std::string_view (*)(quelmodal::SortDirection)>(&quelmodal::rawValue),
          &quelmodal::sortDirectionFromRawValue> {};

namespace quelmodal {

/// A range of numbers; a bound of 0 counts as unset.
struct NumberRange {
    std::optional<double> from;
    std::optional<double> to;

    /// Nothing when neither bound is set (absent or 0); an upper bound below the lower
    /// bound is dropped; otherwise both as given.
    static std::optional<NumberRange> create(std::optional<double> from, std::optional<double> to);

    void encode(foundation::Encoder& encoder) const;
};

struct Location {
    std::optional<std::vector<std::string>> geoTags;
    std::optional<double> latitude;
    std::optional<double> longitude;
    /// Whole metres.
    std::optional<std::int64_t> radius;
    /// Outlines, each a list of texts.
    std::optional<std::vector<std::vector<std::string>>> polygon;

    void encode(foundation::Encoder& encoder) const;
};

/// Written as calendar days ("yyyy-MM-dd") in the device's time zone.
struct Availability {
    std::optional<foundation::Date> from;
    std::optional<foundation::Date> to;

    void encode(foundation::Encoder& encoder) const;
};

/// The object categories of the search mask's property kinds.
enum class ChooseType {
    purchorrentall,
    purchorrentbobj,
    purchorrentbof,
    purchorrentflatorhouse,
    purchorrentflat,
    purchorrentgarage,
    purchorrentland,
    purchorrenthouse,
    purchorrentofhbobj,
    purchorrentfurnflat,
    purchorrentoffice,
    purchorrentstorage,
    purchorrentworking,
    purchall,
    purchbobj,
    purchbof,
    purchfaofh,
    purchflat,
    purchgarage,
    purchland,
    purchofh,
    purchofhbobj,
    rentall,
    rentbobj,
    rentflat,
    rentflatonly,
    rentfurnflat,
    rentliving,
    rentgarage,
    rentoffice,
    rentstorage,
    rentofh,
    rentworking
};
/// The case's name is its raw value.
std::string_view rawValue(ChooseType type);
/// Exact, case-sensitive; nothing for any other text.
std::optional<ChooseType> chooseTypeFromRawValue(std::string_view text);
/// Never absent, possibly empty; a shared list.
const std::vector<std::string>& categories(ChooseType type);
/// Absent for most kinds.
const std::optional<std::vector<std::string>>& excludeCategories(ChooseType type);

enum class ObjectType {
    apartment,
    duplex,
    atticFlat,
    roofFlat,
    studio,
    singleRoom,
    terraceFlat,
    loft,
    singleHouse,
    villa,
    bifamiliarHouse,
    farmHouse,
    castle,
    chalet,
    rusticHouse,
    office,
    shop,
    advertisingArea,
    commercial,
    storageRoom,
    practice,
    fuelStation,
    garage,
    hairdresser,
    factory,
    industrialObject,
    atelier,
    workshop,
    departmentStore,
    restaurant,
    coffeehouse,
    bar,
    buildingLand,
    agriculturalLand,
    commercialLand,
    industrialLand,
    openSlot,
    coveredSlot,
    singleGarage,
    doubleGarage,
    undergroundSlot,
    hobbyRoom,
    cellarCompartment,
    atticCompartment
};
/// "APPT,1" … "SECONDARY,2".
std::string_view rawValue(ObjectType type);
std::optional<ObjectType> objectTypeFromRawValue(std::string_view text);
const std::vector<std::string>& categories(ObjectType type);
/// Never absent, possibly empty.
const std::vector<std::string>& excludeCategories(ObjectType type);

enum class FloorType { eg, noteg };
/// "eg" (ground floor), "noteg" (any other floor).
std::string_view rawValue(FloorType type);
std::optional<FloorType> floorTypeFromRawValue(std::string_view text);
/// "eg": 0 to 0.5; "noteg": from 1.
std::optional<NumberRange> asRange(FloorType type);

/// The named category lists the vocabularies are made of, in their fixed order.
namespace categorylists {
const std::vector<std::string>& commercial();
const std::vector<std::string>& parking();
const std::vector<std::string>& flat();
const std::vector<std::string>& house();
const std::vector<std::string>& land();
const std::vector<std::string>& purchaseLiving();
const std::vector<std::string>& rentLiving();
}  // namespace categorylists

struct SearchListingsQueryPayload {
    std::vector<std::string> categories;
    std::optional<std::vector<std::string>> excludeCategories;
    std::string offerType;
    Location location;
    std::optional<std::int64_t> page;
    std::optional<std::int64_t> pageSize;
    std::optional<NumberRange> purchasePrice;
    std::optional<NumberRange> yearBuilt;
    std::optional<NumberRange> surfacePropertyRange;
    std::optional<NumberRange> lotSize;
    std::optional<NumberRange> totalFloorSpace;
    std::optional<NumberRange> singleFloorSpace;
    std::optional<NumberRange> livingSpace;
    std::optional<NumberRange> surfaceUsableRange;
    std::optional<NumberRange> cubage;
    std::optional<NumberRange> numberOfApartments;
    std::optional<bool> hasBalcony;
    std::optional<bool> arePetsAllowed;
    std::optional<bool> isMinergieGeneral;
    std::optional<bool> hasElevator;
    std::optional<bool> isWheelchairAccessible;
    std::optional<bool> isNewBuilding;
    std::optional<NumberRange> floor;
    std::optional<Availability> availableDate;
    std::optional<NumberRange> monthlyRent;
    std::optional<NumberRange> numberOfRooms;
    std::optional<std::vector<std::vector<std::string>>> viewport;

    /// The 27 members in this order; absent ones are left out.
    void encode(foundation::Encoder& encoder) const;
};

/// The answer of a page request; every member is required.
struct SearchApiResponse {
    std::int64_t from = 0;
    std::int64_t size = 0;
    std::int64_t total = 0;
    std::vector<ListingsResponseItem> results;
    std::int64_t maxFrom = 0;

    static foundation::Result<SearchApiResponse> decode(foundation::Decoder& decoder);
    /// As ListingsResponse::decodeJSONDirectly: none leaves the text to decode().
    static std::optional<SearchApiResponse> decodeJSONDirectly(const foundation::Data& data);
    /// The same, with `observer` given the hits as they are read (and `results` left empty
    /// when it takes them). When none comes back, what the observer made is to be dropped:
    /// the hits read before the reading gave up reached it.
    static std::optional<SearchApiResponse> decodeJSONDirectly(const foundation::Data& data,
                                                               const ListingHitsObserver& observer);
    static constexpr auto codingFields() {
        using foundation::field;
        using R = SearchApiResponse;
        return std::tuple{field("from", &R::from), field("size", &R::size), field("total", &R::total),
                          field("results", &R::results), field("maxFrom", &R::maxFrom)};
    }
};

/// The same answer read without its hits (the count).
struct SearchApiShortResponse {
    std::int64_t from = 0;
    std::int64_t size = 0;
    std::int64_t total = 0;
    std::int64_t maxFrom = 0;

    static foundation::Result<SearchApiShortResponse> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        using R = SearchApiShortResponse;
        return std::tuple{field("from", &R::from), field("size", &R::size), field("total", &R::total),
                          field("maxFrom", &R::maxFrom)};
    }
};

}  // namespace quelmodal
