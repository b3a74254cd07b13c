#pragma once
// What a notification shows: texts (literal, or localised late: a key and its
// arguments resolved in the main bundle's string tables when the notification
// is shown), badge, sound, category, thread, the payload and attachments.
// Content is a value; its mutable form is the same type.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {
class Bundle;
}

namespace usernotifications {

inline constexpr std::string_view UNErrorDomain = "UNErrorDomain";

/// The platform's error codes of the notification centre.
enum class UNErrorCode : long {
    notificationsNotAllowed = 1,
    attachmentInvalidURL = 100,
    attachmentUnrecognizedType = 101,
    attachmentInvalidFileSize = 102,
    attachmentNotInDataStore = 103,
    attachmentMoveIntoDataStoreFailed = 104,
    attachmentCorrupt = 105,
    notificationInvalidNoDate = 1400,
    notificationInvalidNoContent = 1401,
};

foundation::ErrorPtr makeUNError(UNErrorCode code, std::string description);

/// A notification text: literal, or a key with arguments localised when shown.
class UNNotificationString {
public:
    UNNotificationString() = default;
    UNNotificationString(std::string text) : text_(std::move(text)) {}  // NOLINT(implicit)
    UNNotificationString(const char* text) : text_(text ? text : "") {}  // NOLINT(implicit)

    /// The platform's localizedUserNotificationString(forKey:arguments:).
    static UNNotificationString localized(std::string key, std::vector<std::string> arguments = {});

    bool isLocalized() const { return localized_; }
    /// The literal text, or the key of a localised one.
    const std::string& text() const { return text_; }
    const std::string& key() const { return text_; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    bool empty() const { return text_.empty(); }

    /// The text as shown: a localised one through `bundle`'s "Localizable"
    /// table (the main bundle when none), its arguments filled in.
    std::string resolved(const std::shared_ptr<foundation::Bundle>& bundle = nullptr) const;

    bool operator==(const UNNotificationString&) const = default;

private:
    std::string text_;
    std::vector<std::string> arguments_;
    bool localized_ = false;
};

/// A file shown with the notification. The file must exist and be an image, a
/// sound or a film the system recognises (by its content, JPEG, PNG, GIF, MP3,
/// MPEG-4).
class UNNotificationAttachment {
public:
    static foundation::Result<std::shared_ptr<const UNNotificationAttachment>> create(
        std::string identifier, const foundation::URL& url,
        const foundation::Value::Dictionary& options = foundation::Value::Dictionary());

    const std::string& identifier() const { return identifier_; }
    const foundation::URL& URL() const { return url_; }
    /// The recognised type, e.g. "public.jpeg".
    const std::string& type() const { return type_; }

private:
    UNNotificationAttachment(std::string identifier, foundation::URL url, std::string type)
        : identifier_(std::move(identifier)), url_(std::move(url)), type_(std::move(type)) {}
    std::string identifier_;
    foundation::URL url_;
    std::string type_;
};

struct UNNotificationContent {
    UNNotificationString title;
    UNNotificationString subtitle;
    UNNotificationString body;
    std::optional<long> badge;
    /// A sound name ("default" for the system's), none for silence.
    std::optional<std::string> sound;
    std::string categoryIdentifier;
    std::string threadIdentifier;
    foundation::Value::Dictionary userInfo;
    std::vector<std::shared_ptr<const UNNotificationAttachment>> attachments;

    /// A copy to change (content is a value: the copy is the content).
    UNNotificationContent mutableCopy() const { return *this; }
};

using UNMutableNotificationContent = UNNotificationContent;

/// The content of a remote notification's payload: texts of "aps"/"alert"
/// (a text alone is the body), badge, sound, category and thread; the whole
/// payload as user info.
UNNotificationContent contentFromRemotePayload(const foundation::Value::Dictionary& payload);

}  // namespace usernotifications
