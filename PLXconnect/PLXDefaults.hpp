#pragma once
// The values the SDK keeps in the standard user defaults, and a typed view of
// the two the application may read and write: the targeting keywords and the
// manual opt-out flag.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plxconnect {

namespace defaultsKeys {
/// The application-instance id (text).
inline constexpr std::string_view instanceId = "instanceIDkey";
/// Send to the staging service instead of production (Boolean).
inline constexpr std::string_view staging = "STAGING";
/// The manual opt-out flag (Boolean).
inline constexpr std::string_view manualOptout = "PLX.manualOptout";
/// The targeting keywords of the last keywords answer that carried some (array of texts).
inline constexpr std::string_view keywords = "PLX.keywords";
}  // namespace defaultsKeys

/// The stored keywords: the texts in stored order, or empty when there are none,
/// the value is no array, or any element is not a text.
std::vector<std::string> storedKeywords();

struct PLXDefaults {
    PLXDefaults() = delete;

    static std::vector<std::string> keywords();
    /// Replaces the stored keywords.
    static void setKeywords(const std::vector<std::string>& keywords);
    /// Reads once, lets `change` edit the list, writes once.
    static void updateKeywords(const std::function<void(std::vector<std::string>&)>& change);

    /// False when absent.
    static bool manualOptout();
    static void setManualOptout(bool value);
    static void updateManualOptout(const std::function<void(bool&)>& change);
};

}  // namespace plxconnect
