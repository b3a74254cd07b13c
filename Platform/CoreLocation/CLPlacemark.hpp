#pragma once
// A geocoded place: the fields the application reads of a geocoder's answer.

#include <optional>
#include <string>

#include "Platform/CoreLocation/CLLocation.hpp"

namespace corelocation {

struct CLPlacemark {
    /// The place's position.
    std::optional<CLLocation> location;
    /// Postal code ("8001").
    std::optional<std::string> postalCode;
    /// City or town ("Zürich").
    std::optional<std::string> locality;
    /// The level below the state or canton (a district).
    std::optional<std::string> subAdministrativeArea;

    bool operator==(const CLPlacemark&) const = default;
};

}  // namespace corelocation
