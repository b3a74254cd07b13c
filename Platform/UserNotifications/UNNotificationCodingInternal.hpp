#pragma once
// The one-line JSON form of requests and content that passes between the
// system and the notification-service extension process.

#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"
#include "Platform/UserNotifications/UNUserNotificationCenter.hpp"

namespace usernotifications::detail {

foundation::Result<std::string> encodeExtensionRequest(const UNNotificationRequest& request);
foundation::Result<UNNotificationRequest> decodeExtensionRequest(std::string_view line);
foundation::Result<std::string> encodeExtensionContent(const UNNotificationContent& content);
/// Attachments must still be valid files; one that is not fails the whole content.
foundation::Result<UNNotificationContent> decodeExtensionContent(std::string_view line);

inline constexpr std::string_view extensionExpiryLine = "{\"expire\":true}";

}  // namespace usernotifications::detail
