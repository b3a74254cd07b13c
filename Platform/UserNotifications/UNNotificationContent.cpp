/*
 * Turns raw input into the parts of a notification: texts that may be looked up late, attachments
 * checked against the file on disk, and whole content taken from a remote payload. A localised
 * text keeps its key and arguments until resolved() is called, so the string table is consulted at
 * that moment and not at creation. Attachments come only from create(), the constructor being
 * private, so each one had a readable, non-empty file with a known signature when it was made.
 * Content from a payload carries literal texts and no attachments.
 */
#include "Platform/UserNotifications/UNNotificationContent.hpp"

#include <fstream>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FormatString.hpp"

namespace usernotifications {

foundation::ErrorPtr makeUNError(UNErrorCode code, std::string description) {
    return foundation::NSError::withDescription(std::string(UNErrorDomain), static_cast<long>(code),
                                                std::move(description));
}

UNNotificationString UNNotificationString::localized(std::string key, std::vector<std::string> arguments) {
    UNNotificationString string(std::move(key));
    string.arguments_ = std::move(arguments);
    string.localized_ = true;
    return string;
}

// A literal is returned untouched, so percent signs in it are not taken as format directives. A
// localised text falls back from the given bundle to the main bundle, and with neither the key
// itself serves as the format.
std::string UNNotificationString::resolved(const std::shared_ptr<foundation::Bundle>& bundle) const {
    if (!localized_) return text_;
    auto source = bundle ? bundle : foundation::Bundle::mainBundle();
    std::string format = source ? source->localizedStringForKey(text_) : text_;
    std::vector<foundation::FormatArgument> arguments(arguments_.begin(), arguments_.end());
    return foundation::stringWithFormatOrPlainText(format, arguments);
}

namespace {

// The type of an attachment's file from its first bytes; empty when unknown.
std::string attachmentTypeFromSignature(const std::string& head) {
    // compare() clamps to the length of head, so a file shorter than the prefix simply does not
    // match.
    auto starts = [&head](std::string_view prefix) { return head.compare(0, prefix.size(), prefix) == 0; };
    if (starts("\xFF\xD8\xFF")) return "public.jpeg";
    if (starts("\x89PNG\r\n\x1A\n")) return "public.png";
    if (starts("GIF87a") || starts("GIF89a")) return "com.compuserve.gif";
    if (starts("ID3") || starts("\xFF\xFB")) return "public.mp3";
    // An MPEG-4 file begins with a four-byte box size, which varies, so the marker is looked for
    // at offset 4.
    if (head.size() >= 8 && head.compare(4, 4, "ftyp") == 0) return "public.mpeg-4";
    return {};
}

}  // namespace

foundation::Result<std::shared_ptr<const UNNotificationAttachment>> UNNotificationAttachment::create(
    std::string identifier, const foundation::URL& url, const foundation::Value::Dictionary&) {
    if (!url.isFileURL()) {
        return makeUNError(UNErrorCode::attachmentInvalidURL, "Invalid attachment file URL " + url.absoluteString());
    }
    std::ifstream file(url.path(), std::ios::binary);
    if (!file) {
        return makeUNError(UNErrorCode::attachmentInvalidURL, "Invalid attachment file URL " + url.absoluteString());
    }
    std::string head(16, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Drops the zero padding that a short file leaves: a 5-byte file gives a head of 5, which also
    // skips the "ftyp" test that needs 8.
    head.resize(static_cast<std::size_t>(file.gcount()));
    if (head.empty()) {
        return makeUNError(UNErrorCode::attachmentInvalidFileSize, "Invalid attachment file size of 0 bytes");
    }
    auto type = attachmentTypeFromSignature(head);
    if (type.empty()) {
        return makeUNError(UNErrorCode::attachmentUnrecognizedType,
                           "Unrecognized attachment file type " + url.lastPathComponent());
    }
    if (identifier.empty()) identifier = url.lastPathComponent();
    return std::shared_ptr<const UNNotificationAttachment>(
        new UNNotificationAttachment(std::move(identifier), url, std::move(type)));
}

// Fields are taken leniently: one that is absent or of another type keeps its default, and a
// payload without an "aps" dictionary still arrives as user info.
UNNotificationContent contentFromRemotePayload(const foundation::Value::Dictionary& payload) {
    UNNotificationContent content;
    content.userInfo = payload;
    const auto* aps = payload["aps"].asDictionary();
    if (!aps) return content;
    const auto& alert = (*aps)["alert"];
    if (const auto* text = alert.asString()) {
        content.body = *text;
    } else if (const auto* fields = alert.asDictionary()) {
        auto textOf = [fields](std::string_view key) -> std::string {
            const auto* text = (*fields)[key].asString();
            return text ? *text : std::string();
        };
        content.title = textOf("title");
        content.subtitle = textOf("subtitle");
        content.body = textOf("body");
    }
    if (auto badge = (*aps)["badge"].asInt64()) content.badge = static_cast<long>(*badge);
    if (const auto* sound = (*aps)["sound"].asString()) content.sound = *sound;
    if (const auto* category = (*aps)["category"].asString()) content.categoryIdentifier = *category;
    if (const auto* thread = (*aps)["thread-id"].asString()) content.threadIdentifier = *thread;
    return content;
}

}  // namespace usernotifications
