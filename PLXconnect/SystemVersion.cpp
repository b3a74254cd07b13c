/*
 * Compares the leading major and minor numbers as integers, not as text, so "9.3" is older than
 * 12.0; further parts are ignored.
 */
#include "PLXconnect/SystemVersion.hpp"

#include <charconv>
#include <string>

#include "Platform/UIKit/UIDevice.hpp"

namespace plxconnect {

bool isSystemVersionAtLeast(int major, int minor) {
    const std::string version = uikit::UIDevice::currentDevice().systemVersion();
    const char* cursor = version.data();
    const char* end = version.data() + version.size();
    int parts[2] = {0, 0};
    auto first = std::from_chars(cursor, end, parts[0]);
    if (first.ec != std::errc()) return false;
    // A missing or unreadable minor part leaves 0, so "12" passes for 12.0 but not for 12.1.
    if (first.ptr != end && *first.ptr == '.') std::from_chars(first.ptr + 1, end, parts[1]);
    if (parts[0] != major) return parts[0] > major;
    return parts[1] >= minor;
}

}  // namespace plxconnect
