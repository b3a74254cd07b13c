#include "QuelmoDAL/Classes/Helpers/SearchCriteria.hpp"

#include <cmath>

#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Attributes.hpp"

namespace quelmodal {

namespace {

using ID = SearchCriterionID;
using Key = SearchRequestParameters::CodingKeys;
using Type = SearchCriterionValueType;
constexpr std::optional<Key> noKey = std::nullopt;

constexpr SearchCriterion single(ID id, std::string_view row, std::string_view attribute, std::optional<Key> key,
                                 std::string_view member, Type type) {
    return {id, row, attribute, {}, key, std::nullopt, member, type};
}

constexpr SearchCriterion range(ID id, std::string_view row, std::string_view lower, std::string_view upper,
                                Key lowerKey, Key upperKey, std::string_view member, Type type) {
    return {id, row, lower, upper, lowerKey, upperKey, member, type};
}

constexpr std::array<SearchCriterion, searchCriterionCount> criteriaRows{{
    single(ID::chooseType, "", "choosetype", Key::chooseType, "categories", Type::text),
    single(ID::objectType, "search.objectType", "objecttype", Key::objectType, "categories", Type::text),
    // The offer travels beside the saved-search string, as the alert's own offer type.
    single(ID::offerType, "", "offertype", noKey, "offerType", Type::text),
    single(ID::geoAreas, "", "geoLocationAreas", Key::location, "location.geoTags", Type::geoAreas),
    single(ID::zip, "", "zip", Key::zip, "", Type::text),
    single(ID::city, "", "city", Key::city, "", Type::text),
    single(ID::nearBy, "", "nearBy", Key::nearBy, "", Type::text),
    single(ID::withinRange, "", "withinRange", Key::withinRange, "", Type::text),
    single(ID::withinDistance, "search.radius", "withinDistance", Key::withinDistance, "location.radius",
           Type::decimal),
    single(ID::polygonPath, "", "polygonPath", Key::polygonSearch, "location.polygon", Type::text),
    single(ID::searchType, "", "searchTypeValue", noKey, "", Type::whole),
    range(ID::rent, "search.rent", "rentFrom", "rentTo", Key::rentFrom, Key::rentTo, "monthlyRent", Type::whole),
    range(ID::price, "search.price", "priceFrom", "priceTo", Key::priceFrom, Key::priceTo, "purchasePrice",
          Type::whole),
    range(ID::rooms, "search.rooms", "numberRoomsFrom", "numberRoomsTo", Key::roomsFrom, Key::roomsTo, "numberOfRooms",
          Type::decimal),
    range(ID::apartments, "search.apartments", "appartmentsFrom", "appartmentsTo", Key::appartmentsFrom,
          Key::appartmentsTo, "numberOfApartments", Type::whole),
    range(ID::surfaceLiving, "search.surfaceLiving", "surfaceLivingFrom", "surfaceLivingTo", Key::surfaceLivingFrom,
          Key::surfaceLivingTo, "livingSpace", Type::whole),
    range(ID::surfaceProperty, "search.surfaceProperty", "surfacePropertyFrom", "surfacePropertyTo",
          Key::surfacePropertyFrom, Key::surfacePropertyTo, "surfacePropertyRange", Type::whole),
    range(ID::surfaceUsable, "search.surfaceUsable", "surfaceUsableFrom", "surfaceUsableTo", Key::surfaceUsableFrom,
          Key::surfaceUsableTo, "surfaceUsableRange", Type::whole),
    range(ID::volume, "search.volume", "volumeFrom", "volumeTo", Key::volumeFrom, Key::volumeTo, "cubage", Type::whole),
    range(ID::yearBuilt, "search.yearBuilt", "yearBuiltFrom", "yearBuiltTo", Key::yearBuiltFrom, Key::yearBuiltTo,
          "yearBuilt", Type::whole),
    single(ID::floor, "search.floor", "floor", Key::floor, "floor", Type::text),
    single(ID::availableFrom, "search.availableFrom", "availableFrom", Key::availableFrom, "availableDate", Type::date),
    single(ID::balcony, "search.balcony", "balcony", Key::balcony, "hasBalcony", Type::flag),
    single(ID::animalAllowed, "search.animalAllowed", "animalAllowed", Key::animalAllowed, "arePetsAllowed",
           Type::flag),
    single(ID::minergyBuild, "search.minergyBuilt", "minergyBuild", Key::minergyBuild, "isMinergieGeneral", Type::flag),
    single(ID::lift, "search.lift", "lift", Key::lift, "hasElevator", Type::flag),
    single(ID::wheelchair, "search.wheelchair", "wheelchair", Key::wheelChair, "isWheelchairAccessible", Type::flag),
    single(ID::builtNew, "search.newBuilding", "builtNew", Key::builtNew, "isNewBuilding", Type::flag),
    single(ID::modification, "", "modification", Key::modification, "", Type::date),
    single(ID::searchInquiryTimestamp, "", "searchInquiryTimestamp", Key::searchInquiryTimestamp, "", Type::date),
}};

constexpr bool rowsFollowTheirIDs() {
    for (std::size_t i = 0; i < criteriaRows.size(); ++i)
        if (static_cast<std::size_t>(criteriaRows[i].id) != i) return false;
    return true;
}
static_assert(rowsFollowTheirIDs(), "each criterion sits at the position of its id");

SearchCriterionValue readCriterionAttribute(const QMDESearchParameter& parameter, const SearchCriterion& criterion,
                                            std::string_view attribute) {
    switch (criterion.valueType) {
        case Type::text:
            if (auto text = attributes::text(parameter, attribute)) return *text;
            return {};
        case Type::whole:
        case Type::flag:
            if (auto whole = attributes::whole(parameter, attribute)) return *whole;
            return {};
        case Type::decimal:
            if (auto decimal = attributes::decimal(parameter, attribute)) return *decimal;
            return {};
        case Type::date:
            if (auto date = attributes::date(parameter, attribute)) return *date;
            return {};
        case Type::geoAreas:
            if (auto areas = parameter.geoLocationAreas()) return *areas;
            return {};
    }
    return {};
}

}  // namespace

const std::array<SearchCriterion, searchCriterionCount>& searchCriteriaTable() { return criteriaRows; }

const SearchCriterion& searchCriterion(SearchCriterionID id) { return criteriaRows[static_cast<std::size_t>(id)]; }

const SearchCriterion* searchCriterionForFormRow(std::string_view rowName) {
    if (rowName.empty()) return nullptr;
    for (const auto& criterion : criteriaRows)
        if (criterion.formRowName == rowName) return &criterion;
    return nullptr;
}

const SearchCriterion* searchCriterionForStoredAttribute(std::string_view attribute) {
    if (attribute.empty()) return nullptr;
    for (const auto& criterion : criteriaRows)
        if (criterion.storedAttribute == attribute || criterion.storedUpperAttribute == attribute) return &criterion;
    return nullptr;
}

std::uint16_t derivedSearchType(std::optional<std::uint16_t> stored, bool hasNearByOrRange, bool hasPolygonPath) {
    if (stored && *stored >= QMDESearchTypeArea && *stored <= QMDESearchTypePolygon) return *stored;
    if (hasNearByOrRange) return QMDESearchTypeRadius;
    if (hasPolygonPath) return QMDESearchTypePolygon;
    return QMDESearchTypeArea;
}

SearchCriteria SearchCriteria::read(const QMDESearchParameter& parameter) {
    SearchCriteria criteria;
    for (const auto& criterion : criteriaRows) {
        auto& slot = criteria.slots_[index(criterion.id)];
        slot.lower = readCriterionAttribute(parameter, criterion, criterion.storedAttribute);
        if (criterion.isRange())
            slot.upper = readCriterionAttribute(parameter, criterion, criterion.storedUpperAttribute);
    }
    return criteria;
}

void SearchCriteria::set(SearchCriterionID id, SearchCriterionValue value, SearchCriterionValue upper) {
    auto& slot = slots_[index(id)];
    slot.lower = std::move(value);
    slot.upper = searchCriterion(id).isRange() ? std::move(upper) : SearchCriterionValue{};
}

std::optional<std::string> SearchCriteria::text(SearchCriterionID id) const {
    if (const auto* text = std::get_if<std::string>(&value(id))) return *text;
    return std::nullopt;
}

std::optional<std::int64_t> SearchCriteria::wholeOf(const SearchCriterionValue& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return *whole;
    if (const auto* decimal = std::get_if<double>(&value);
        decimal && std::isfinite(*decimal) && *decimal == std::trunc(*decimal) && std::fabs(*decimal) < 9.0e18)
        return static_cast<std::int64_t>(*decimal);
    return std::nullopt;
}

std::optional<double> SearchCriteria::decimalOf(const SearchCriterionValue& value) {
    if (const auto* decimal = std::get_if<double>(&value)) return *decimal;
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return static_cast<double>(*whole);
    return std::nullopt;
}

std::optional<foundation::Date> SearchCriteria::date(SearchCriterionID id) const {
    if (const auto* date = std::get_if<foundation::Date>(&value(id))) return *date;
    return std::nullopt;
}

std::optional<SearchCriterionAreas> SearchCriteria::geoAreas() const {
    if (const auto* areas = std::get_if<SearchCriterionAreas>(&value(SearchCriterionID::geoAreas))) return *areas;
    return std::nullopt;
}

std::uint16_t SearchCriteria::searchType() const {
    std::optional<std::uint16_t> stored;
    // The column is a signed 16-bit one: the unsigned value is kept in its bits.
    if (auto whole = this->whole(SearchCriterionID::searchType))
        stored = static_cast<std::uint16_t>(static_cast<std::int16_t>(*whole));
    const bool hasNearByOrRange = text(SearchCriterionID::nearBy) || text(SearchCriterionID::withinRange);
    return derivedSearchType(stored, hasNearByOrRange, text(SearchCriterionID::polygonPath).has_value());
}

}  // namespace quelmodal
