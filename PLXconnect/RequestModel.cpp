/*
 * Compares location samples and makes them from platform locations. Both work on the narrowed
 * values, so two fixes that differ only in time, or by less than single precision can show, count
 * as the same sample.
 */
#include "PLXconnect/RequestModel.hpp"

#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/Locale.hpp"

namespace plxconnect {

bool operator==(const PayloadModel& a, const PayloadModel& b) {
    return a.altitude == b.altitude && a.horizontal_accuracy == b.horizontal_accuracy &&
           a.vertical_accuracy == b.vertical_accuracy && a.latitude == b.latitude && a.course == b.course &&
           a.floor == b.floor && a.speed == b.speed && a.longitude == b.longitude;
}

PayloadModel makePayloadModel(const corelocation::CLLocation& location) {
    // The POSIX locale pins the Gregorian calendar and ASCII digits; the zone stays the device's.
    foundation::DateFormatter formatter;
    formatter.setLocale(foundation::Locale::posix());
    formatter.setDateFormat("yyyy-MM-dd'T'HH:mm:ssZZZZZ");

    PayloadModel payload;
    payload.altitude = static_cast<float>(location.altitude());
    payload.horizontal_accuracy = static_cast<float>(location.horizontalAccuracy());
    payload.vertical_accuracy = static_cast<float>(location.verticalAccuracy());
    // Near 47 degrees neighbouring floats lie about 0.0000038 degrees apart, so a smaller move can
    // leave the value unchanged.
    payload.latitude = static_cast<float>(location.coordinate().latitude);
    payload.course = static_cast<float>(location.course());
    // A location without floor information and one on level 0 give the same number.
    payload.floor = location.floor() ? static_cast<std::int64_t>(location.floor()->level) : 0;
    payload.speed = static_cast<float>(location.speed());
    payload.timestamp = formatter.string(location.timestamp());
    payload.longitude = static_cast<float>(location.coordinate().longitude);
    return payload;
}

}  // namespace plxconnect
