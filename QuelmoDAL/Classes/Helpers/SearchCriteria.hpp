#pragma once
// The search criteria in one table: each criterion with the name of its row in
// the search forms, the stored parameter's attribute (or the two of a range),
// the saved-search query's key (or two), the query document's member and the
// kind of its value. The mappers go through the table, so a criterion is named
// once for every vocabulary it travels through.
//
// SearchCriteria is the value the mappers read: every criterion of one stored
// parameter, read once, typed by the table. Reading never writes the record;
// the search type is derived from the read values, not stored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmodal {

class QMDESearchParameter;

/// The criteria, in the order of the table.
enum class SearchCriterionID {
    chooseType,
    objectType,
    offerType,
    geoAreas,
    zip,
    city,
    nearBy,
    withinRange,
    withinDistance,
    polygonPath,
    searchType,
    rent,
    price,
    rooms,
    apartments,
    surfaceLiving,
    surfaceProperty,
    surfaceUsable,
    volume,
    yearBuilt,
    floor,
    availableFrom,
    balcony,
    animalAllowed,
    minergyBuild,
    lift,
    wheelchair,
    builtNew,
    modification,
    searchInquiryTimestamp
};
inline constexpr std::size_t searchCriterionCount = 30;

/// How a criterion's value is stored: a flag is a boxed number whose non-zero value means
/// "set"; geo areas are the transformable list of areas.
enum class SearchCriterionValueType { text, whole, decimal, date, flag, geoAreas };

struct SearchCriterion {
    SearchCriterionID id;
    /// The row of the search forms that sets it; empty when no row does (the form's own
    /// choose type, the location picker's areas, bookkeeping).
    std::string_view formRowName;
    /// The stored attribute; of a range, its lower bound.
    std::string_view storedAttribute;
    /// The stored attribute of a range's upper bound; empty for a single value.
    std::string_view storedUpperAttribute;
    /// The saved-search key, and that of a range's upper bound.
    std::optional<SearchRequestParameters::CodingKeys> savedSearchKey;
    std::optional<SearchRequestParameters::CodingKeys> savedSearchUpperKey;
    /// The member of the query document it becomes ("location.radius" for a nested one);
    /// for the two surfaces, the member of the kinds without a member of their own. Empty
    /// when the query has none: such a criterion only chooses among the others.
    std::string_view queryMember;
    SearchCriterionValueType valueType;

    constexpr bool isRange() const { return !storedUpperAttribute.empty(); }
};

/// Every criterion, in the order of SearchCriterionID.
const std::array<SearchCriterion, searchCriterionCount>& searchCriteriaTable();
const SearchCriterion& searchCriterion(SearchCriterionID id);
/// The criterion a form row sets; none for a row name no criterion has.
const SearchCriterion* searchCriterionForFormRow(std::string_view rowName);
/// The criterion stored under `attribute` (either bound of a range); none for any other.
const SearchCriterion* searchCriterionForStoredAttribute(std::string_view attribute);

using SearchCriterionAreas = std::vector<std::shared_ptr<const QMDEGeoArea>>;
/// One read value: nothing, a text, a whole number (also a flag), a decimal, a date or areas.
using SearchCriterionValue =
    std::variant<std::monostate, std::string, std::int64_t, double, foundation::Date, SearchCriterionAreas>;

/// The search type of these location criteria: the stored one when it is 1 to 3, else radius
/// with a centre or a range, polygon with an outline, else area.
std::uint16_t derivedSearchType(std::optional<std::uint16_t> stored, bool hasNearByOrRange, bool hasPolygonPath);

class SearchCriteria {
public:
    /// No criterion set.
    SearchCriteria() = default;

    /// Every criterion of the table from `parameter`, each bound by its value type; a value
    /// of another kind reads as nothing. Only reads the record.
    static SearchCriteria read(const QMDESearchParameter& parameter);

    /// Sets a criterion's value (its lower bound for a range) and, for a range, the upper bound.
    void set(SearchCriterionID id, SearchCriterionValue value, SearchCriterionValue upper = {});

    const SearchCriterionValue& value(SearchCriterionID id) const { return slots_[index(id)].lower; }
    const SearchCriterionValue& upperValue(SearchCriterionID id) const { return slots_[index(id)].upper; }

    std::optional<std::string> text(SearchCriterionID id) const;
    /// A whole number; a decimal with no fraction counts.
    std::optional<std::int64_t> whole(SearchCriterionID id) const { return wholeOf(value(id)); }
    std::optional<std::int64_t> upperWhole(SearchCriterionID id) const { return wholeOf(upperValue(id)); }
    /// A decimal; a whole number counts.
    std::optional<double> decimal(SearchCriterionID id) const { return decimalOf(value(id)); }
    std::optional<double> upperDecimal(SearchCriterionID id) const { return decimalOf(upperValue(id)); }
    std::optional<foundation::Date> date(SearchCriterionID id) const;
    /// The areas; none when no list is stored.
    std::optional<SearchCriterionAreas> geoAreas() const;

    /// The search type as the parameter's searchType() gives it, without storing it.
    std::uint16_t searchType() const;

private:
    struct Slot {
        SearchCriterionValue lower;
        SearchCriterionValue upper;
    };
    static constexpr std::size_t index(SearchCriterionID id) { return static_cast<std::size_t>(id); }
    static std::optional<std::int64_t> wholeOf(const SearchCriterionValue& value);
    static std::optional<double> decimalOf(const SearchCriterionValue& value);

    std::array<Slot, searchCriterionCount> slots_{};
};

}  // namespace quelmodal
