/*
 * Checks coordinate ranges and constructs location values, storing each field exactly as given.
 */
#include "Platform/CoreLocation/CLLocation.hpp"

namespace corelocation {

// The limits themselves are valid. kCLLocationCoordinate2DInvalid (-180, -180) fails on latitude
// alone, since its longitude is on the limit.
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D coordinate) {
    // Written so that NaN fails every comparison and so the test.
    return coordinate.latitude >= -90.0 && coordinate.latitude <= 90.0 && coordinate.longitude >= -180.0 &&
           coordinate.longitude <= 180.0;
}

CLLocation::CLLocation(CLLocationDegrees latitude, CLLocationDegrees longitude)
    : CLLocation(CLLocationCoordinate2D{latitude, longitude}, 0, 0, -1, -1, -1, foundation::Date::now()) {}

// Nothing is range-checked or normalised here: negative accuracies, course and speed are kept as
// markers for invalid values, and an out-of-range coordinate is accepted too.
CLLocation::CLLocation(CLLocationCoordinate2D coordinate, CLLocationDistance altitude,
                       CLLocationAccuracy horizontalAccuracy, CLLocationAccuracy verticalAccuracy,
                       CLLocationDirection course, CLLocationSpeed speed, foundation::Date timestamp,
                       std::optional<CLFloor> floor)
    : coordinate_(coordinate),
      altitude_(altitude),
      horizontalAccuracy_(horizontalAccuracy),
      verticalAccuracy_(verticalAccuracy),
      course_(course),
      speed_(speed),
      timestamp_(timestamp),
      floor_(floor) {}

}  // namespace corelocation
