/*
 * Teaches the keyed archiver to write and read locations. Registration supplies a name, a type and
 * two callbacks; the callbacks forward to an encode and a decode function that must agree on the
 * key strings, because the keys are the archive format.
 */
#include "Platform/CoreLocation/CLLocationCoding.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"

namespace corelocation {

namespace {

void encodeLocation(const CLLocation& location, foundation::NSKeyedArchiver& coder) {
    coder.encodeDouble(location.coordinate().latitude, "latitude");
    coder.encodeDouble(location.coordinate().longitude, "longitude");
    coder.encodeDouble(location.altitude(), "altitude");
    coder.encodeDouble(location.horizontalAccuracy(), "horizontalAccuracy");
    coder.encodeDouble(location.verticalAccuracy(), "verticalAccuracy");
    coder.encodeDouble(location.course(), "course");
    coder.encodeDouble(location.speed(), "speed");
    coder.encodeObject(foundation::Value(location.timestamp()), "timestamp");
    // The key is left out when there is no floor, so its presence alone tells decoding whether to
    // build one; level 0 stays distinct from no floor.
    if (location.floor()) coder.encodeInteger(location.floor()->level, "floorLevel");
}

foundation::Value decodeLocation(foundation::NSKeyedUnarchiver& coder) {
    // Both halves are required: an archive with a latitude but no longitude yields an empty Value.
    if (!coder.containsValue("latitude") || !coder.containsValue("longitude")) return {};
    const double latitude = coder.decodeDoubleForKey("latitude");
    const double longitude = coder.decodeDoubleForKey("longitude");
    // Rejects NaN and infinities only; a finite latitude of 200 still decodes.
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return {};
    // A missing timestamp does not fail the decode; a default-constructed Date takes its place
    // below.
    auto timestamp = coder.decodeDateForKey("timestamp");
    std::optional<CLFloor> floor;
    if (coder.containsValue("floorLevel")) floor = CLFloor{static_cast<long>(coder.decodeIntegerForKey("floorLevel"))};
    auto location = std::make_shared<CLLocation>(
        CLLocationCoordinate2DMake(latitude, longitude), coder.decodeDoubleForKey("altitude"),
        coder.decodeDoubleForKey("horizontalAccuracy"), coder.decodeDoubleForKey("verticalAccuracy"),
        coder.decodeDoubleForKey("course"), coder.decodeDoubleForKey("speed"), timestamp.value_or(foundation::Date()),
        floor);
    return foundation::Value::object(std::move(location));
}

}  // namespace

void registerCLLocationArchiving() {
    // The static's initialiser runs once, and concurrent first callers wait for it. The result is
    // kept whatever it is, so registration is not retried.
    static const bool registered = [] {
        foundation::ArchivableClass info;
        info.name = std::string(CLLocationArchiveClassName);
        info.type = &typeid(CLLocation);
        info.supportsSecureCoding = true;
        // The cast from void* is unchecked and relies on the object being of the type named in
        // info.type.
        info.encode = [](const void* object, foundation::NSKeyedArchiver& coder) {
            encodeLocation(*static_cast<const CLLocation*>(object), coder);
        };
        info.decode = [](foundation::NSKeyedUnarchiver& coder) { return decodeLocation(coder); };
        return foundation::registerArchivableClass(std::move(info));
    }();
    (void)registered;
}

}  // namespace corelocation
