#pragma once
// The detailed user agent of REST requests: app name and version, hardware
// model, system name and version, URL-loading version and kernel release,
// joined by single blanks. Missing values become "-"; composed at every read.

#include <string>
#include <string_view>

namespace qmnetwork {

class UserAgentGenerator {
public:
    UserAgentGenerator() = default;

    /// The five parts below, joined by one blank each.
    std::string description() const;

    /// "CFBundleName" "/" "CFBundleShortVersionString" of the main bundle ("-" for each missing text).
    std::string appNameAndVersion() const;
    /// The hardware identifier of the uname record.
    std::string deviceName() const;
    /// The device's system name "/" its system version.
    std::string deviceVersion() const;
    /// "CFNetwork/" and the short version of the platform's URL-loading bundle, "-" when it is missing.
    std::string cfNetworkVersion() const;
    /// "Darwin/" and the kernel release of the uname record.
    std::string darwinVersion() const;

    /// A uname field as text: control characters trimmed from both ends; "-" when it is not ASCII.
    static std::string decodeUnameField(std::string_view field);
};

}  // namespace qmnetwork
