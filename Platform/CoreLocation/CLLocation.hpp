#pragma once
// Location values: coordinates in degrees, and one fix with its accuracies,
// altitude, course, speed, floor and timestamp. A CLLocation is an immutable
// value; two are equal when every field is (a NaN field never compares equal).

#include <optional>

#include "Platform/Foundation/Date.hpp"

namespace corelocation {

using CLLocationDegrees = double;
using CLLocationDistance = double;   // metres
using CLLocationAccuracy = double;   // metres; negative means invalid
using CLLocationDirection = double;  // degrees from true north; negative means invalid
using CLLocationSpeed = double;      // metres per second; negative means invalid

// Desired accuracies a location manager accepts.
inline constexpr CLLocationAccuracy kCLLocationAccuracyBestForNavigation = -2;
inline constexpr CLLocationAccuracy kCLLocationAccuracyBest = -1;
inline constexpr CLLocationAccuracy kCLLocationAccuracyNearestTenMeters = 10;
inline constexpr CLLocationAccuracy kCLLocationAccuracyHundredMeters = 100;
inline constexpr CLLocationAccuracy kCLLocationAccuracyKilometer = 1000;
inline constexpr CLLocationAccuracy kCLLocationAccuracyThreeKilometers = 3000;
/// Every movement is reported.
inline constexpr CLLocationDistance kCLDistanceFilterNone = -1;

struct CLLocationCoordinate2D {
    CLLocationDegrees latitude = 0;
    CLLocationDegrees longitude = 0;

    constexpr bool operator==(const CLLocationCoordinate2D&) const = default;
};

/// The coordinate that stands for "no position".
inline constexpr CLLocationCoordinate2D kCLLocationCoordinate2DInvalid{-180.0, -180.0};

constexpr CLLocationCoordinate2D CLLocationCoordinate2DMake(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    return CLLocationCoordinate2D{latitude, longitude};
}

/// Latitude within -90…90 and longitude within -180…180 (NaN is outside).
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D coordinate);

/// The floor of a building a fix was taken on.
struct CLFloor {
    long level = 0;

    constexpr bool operator==(const CLFloor&) const = default;
};

class CLLocation {
public:
    /// A position alone: taken now, horizontal accuracy 0, altitude 0 with
    /// invalid vertical accuracy (-1), invalid course and speed (-1), no floor.
    CLLocation(CLLocationDegrees latitude, CLLocationDegrees longitude);
    CLLocation(CLLocationCoordinate2D coordinate, CLLocationDistance altitude, CLLocationAccuracy horizontalAccuracy,
               CLLocationAccuracy verticalAccuracy, CLLocationDirection course, CLLocationSpeed speed,
               foundation::Date timestamp, std::optional<CLFloor> floor = std::nullopt);

    CLLocationCoordinate2D coordinate() const { return coordinate_; }
    CLLocationDistance altitude() const { return altitude_; }
    CLLocationAccuracy horizontalAccuracy() const { return horizontalAccuracy_; }
    CLLocationAccuracy verticalAccuracy() const { return verticalAccuracy_; }
    CLLocationDirection course() const { return course_; }
    CLLocationSpeed speed() const { return speed_; }
    /// Present only for fixes taken inside a building that reports floors.
    const std::optional<CLFloor>& floor() const { return floor_; }
    /// When the fix was taken.
    foundation::Date timestamp() const { return timestamp_; }

    bool operator==(const CLLocation&) const = default;

private:
    CLLocationCoordinate2D coordinate_;
    CLLocationDistance altitude_;
    CLLocationAccuracy horizontalAccuracy_;
    CLLocationAccuracy verticalAccuracy_;
    CLLocationDirection course_;
    CLLocationSpeed speed_;
    foundation::Date timestamp_;
    std::optional<CLFloor> floor_;
};

}  // namespace corelocation
