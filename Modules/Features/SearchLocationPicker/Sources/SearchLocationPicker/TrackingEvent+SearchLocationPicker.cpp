/*
 * Maps the picker's location types to their tracking strings and back; both directions scan one
 * shared table, so a pair added there serves both.
 */
#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/TrackingEvent+SearchLocationPicker.hpp"

#include <array>
#include <utility>

namespace qmutils::TrackingEvent {

namespace {
using LocationType = SearchLocationPicker::LocationType;
constexpr std::array<std::pair<LocationType, std::string_view>, 5> locationTypeRawValues = {{
    {LocationType::current, "currentLocation"},
    {LocationType::popular, "popularLocation"},
    {LocationType::recent, "recentLocation"},
    {LocationType::custom, "customLocation"},
    {LocationType::multiple, "multipleLocations"},
}};
}  // namespace

std::string_view rawValue(SearchLocationPicker::LocationType type) {
    for (const auto& [value, text] : locationTypeRawValues)
        if (value == type) return text;
    // Reached only by a value with no row in the table, such as an enumerator added without one;
    // the caller then gets an empty view.
    return {};
}

std::optional<SearchLocationPicker::LocationType> locationTypeFromRawValue(std::string_view text) {
    for (const auto& [value, raw] : locationTypeRawValues)
        if (raw == text) return value;
    return std::nullopt;
}

}  // namespace qmutils::TrackingEvent
