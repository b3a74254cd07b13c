#pragma once
// Names of the notifications that screens post when they swallow a fault, with
// the user-info key of each (its value is a message text).

#include <string_view>

namespace qmcore {

/// Home of the notification constants; it has no members.
class QMCNotifications final {};

inline constexpr std::string_view QMCNotificationsExceptionCatched = "QMCNotificationsExceptionCatched";
inline constexpr std::string_view QMCNotificationsExceptionCatchedUserInfoKey =
    "QMCNotificationsExceptionCatchedUserInfoKey";
inline constexpr std::string_view QMCNotificationsInvalidUrl = "QMCNotificationsInvalidUrl";
inline constexpr std::string_view QMCNotificationsInvalidUrlUserInfoKey = "QMCNotificationsInvalidUrlUserInfoKey";

}  // namespace qmcore
