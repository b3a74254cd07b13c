#pragma once
// Keyed archiving of CLLocation (secure coding), under the class name
// "CLLocation": coordinate, altitude, accuracies, course, speed, timestamp and,
// when there is one, the floor. Archives that lack the coordinate or hold a
// non-finite one do not decode.

#include <string_view>

namespace corelocation {

inline constexpr std::string_view CLLocationArchiveClassName = "CLLocation";

/// Registers CLLocation with the keyed archiver; safe to call any number of times
/// from any thread.
void registerCLLocationArchiving();

}  // namespace corelocation
