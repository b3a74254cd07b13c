#pragma once
// Categories of notifications and the actions they offer. Values: the centre
// keeps what it is given and hands it back as it was set.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/UserNotifications/UNNotificationContent.hpp"

namespace usernotifications {

/// Option sets keep the platform's bit values.
using UNNotificationActionOptions = std::uint64_t;
inline constexpr UNNotificationActionOptions UNNotificationActionOptionNone = 0;
inline constexpr UNNotificationActionOptions UNNotificationActionOptionAuthenticationRequired = 1;
inline constexpr UNNotificationActionOptions UNNotificationActionOptionDestructive = 2;
inline constexpr UNNotificationActionOptions UNNotificationActionOptionForeground = 4;

using UNNotificationCategoryOptions = std::uint64_t;
inline constexpr UNNotificationCategoryOptions UNNotificationCategoryOptionNone = 0;
inline constexpr UNNotificationCategoryOptions UNNotificationCategoryOptionCustomDismissAction = 1;
inline constexpr UNNotificationCategoryOptions UNNotificationCategoryOptionAllowInCarPlay = 2;

struct UNNotificationAction {
    std::string identifier;
    UNNotificationString title;
    UNNotificationActionOptions options = UNNotificationActionOptionNone;

    bool operator==(const UNNotificationAction&) const = default;
};

struct UNNotificationCategory {
    std::string identifier;
    std::vector<UNNotificationAction> actions;
    std::vector<std::string> intentIdentifiers;
    UNNotificationCategoryOptions options = UNNotificationCategoryOptionNone;

    bool operator==(const UNNotificationCategory&) const = default;
};

}  // namespace usernotifications
