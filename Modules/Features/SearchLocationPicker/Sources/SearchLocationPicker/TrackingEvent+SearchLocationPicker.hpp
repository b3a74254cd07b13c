#pragma once
// What the user did in the location picker, for the host to track. The picker
// knows nothing of analytics: it hands these to the screen's onEventTrack.

#include <optional>
#include <string_view>

#include "Modules/QMUtils/Sources/QMUtils/TrackingEvent.hpp"

namespace qmutils::TrackingEvent {

struct SearchLocationPicker {
    /// Where a chosen location came from.
    enum class LocationType { current, popular, recent, custom, multiple };
    enum class Kind { selectLocation, screen };

    Kind kind = Kind::screen;
    /// Only for selectLocation.
    std::optional<LocationType> locationType;

    static SearchLocationPicker selectLocation(LocationType type) { return {Kind::selectLocation, type}; }
    static SearchLocationPicker screen() { return {Kind::screen, std::nullopt}; }
    bool operator==(const SearchLocationPicker&) const = default;
};

/// "currentLocation", "popularLocation", "recentLocation", "customLocation", "multipleLocations".
std::string_view rawValue(SearchLocationPicker::LocationType type);
/// Only the five raw values.
std::optional<SearchLocationPicker::LocationType> locationTypeFromRawValue(std::string_view text);

}  // namespace qmutils::TrackingEvent
