/*
 * Turns notification requests and contents into JSON text for the exchange with a service
 * extension, and back again. Encoding builds a value tree and then serialises it; decoding parses
 * the text, checks its shape and rebuilds the objects. A request wraps its content together with
 * an identifier, while the reply is the bare content, so each encoder has to be paired with its
 * own decoder. Failures are returned as error results and stop the decoding at the first fault.
 */
#include <utility>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/UserNotifications/UNNotificationCodingInternal.hpp"

namespace usernotifications::detail {

namespace {

using foundation::Value;

// Used for JSON that parses but has the wrong shape. Errors from the parser and from creating
// attachments are passed on with their own domain and code.
foundation::ErrorPtr extensionCodingError(std::string what) {
    return foundation::NSError::withDescription("UNNotificationServiceExtension", 1, std::move(what));
}

// Plain text becomes a JSON string, and a localised text an object with its key and arguments, for
// example {"key":"k","arguments":["3"]}. The key is sent unresolved, so the text stays localisable
// on the other side.
Value encodeNotificationString(const UNNotificationString& string) {
    if (!string.isLocalized()) return Value(string.text());
    Value::Array arguments;
    for (const auto& argument : string.arguments()) arguments.emplace_back(argument);
    return Value(Value::Dictionary{{"key", Value(string.key())}, {"arguments", Value(std::move(arguments))}});
}

// Tells the two encoded forms apart by their JSON type. Null stands for an empty text, while an
// empty optional means the value is malformed.
std::optional<UNNotificationString> decodeNotificationString(const Value& value) {
    if (value.isNull()) return UNNotificationString();
    if (const auto* text = value.asString()) return UNNotificationString(*text);
    const auto* fields = value.asDictionary();
    if (!fields || !(*fields)["key"].isString()) return std::nullopt;
    std::vector<std::string> arguments;
    // Arguments that are absent or not a list count as none, but a single argument that is not a
    // string rejects the whole text, since dropping it would shift the ones after it.
    if (const auto* list = (*fields)["arguments"].asArray()) {
        for (const auto& argument : *list) {
            if (!argument.isString()) return std::nullopt;
            arguments.push_back(*argument.asString());
        }
    }
    return UNNotificationString::localized(*(*fields)["key"].asString(), std::move(arguments));
}

Value encodeContentValue(const UNNotificationContent& content) {
    Value::Array attachments;
    // An attachment travels as identifier and URL, without the file's bytes, so the receiver must
    // be able to reach the same file.
    for (const auto& attachment : content.attachments) {
        attachments.emplace_back(Value::Dictionary{{"identifier", Value(attachment->identifier())},
                                                   {"url", Value(attachment->URL().absoluteString())}});
    }
    Value::Dictionary fields{{"title", encodeNotificationString(content.title)},
                             {"subtitle", encodeNotificationString(content.subtitle)},
                             {"body", encodeNotificationString(content.body)},
                             {"categoryIdentifier", Value(content.categoryIdentifier)},
                             {"threadIdentifier", Value(content.threadIdentifier)},
                             {"userInfo", Value(content.userInfo)},
                             {"attachments", Value(std::move(attachments))}};
    // Badge and sound are written when set, so a badge of 0 remains distinct from no badge at all.
    if (content.badge) fields.set("badge", Value(static_cast<std::int64_t>(*content.badge)));
    if (content.sound) fields.set("sound", Value(*content.sound));
    return Value(std::move(fields));
}

// Strict about texts and attachments, where a malformed value fails the whole content. The other
// fields keep their defaults when they are missing or of another type.
foundation::Result<UNNotificationContent> decodeContentValue(const Value& value) {
    const auto* fields = value.asDictionary();
    if (!fields) return extensionCodingError("The content is not an object");
    UNNotificationContent content;
    auto title = decodeNotificationString((*fields)["title"]);
    auto subtitle = decodeNotificationString((*fields)["subtitle"]);
    auto body = decodeNotificationString((*fields)["body"]);
    // The three optionals are checked together before they are dereferenced below.
    if (!title || !subtitle || !body) return extensionCodingError("A text of the content is malformed");
    content.title = std::move(*title);
    content.subtitle = std::move(*subtitle);
    content.body = std::move(*body);
    if (auto badge = (*fields)["badge"].asInt64()) content.badge = static_cast<long>(*badge);
    if (const auto* sound = (*fields)["sound"].asString()) content.sound = *sound;
    if (const auto* category = (*fields)["categoryIdentifier"].asString()) content.categoryIdentifier = *category;
    if (const auto* thread = (*fields)["threadIdentifier"].asString()) content.threadIdentifier = *thread;
    if (const auto* userInfo = (*fields)["userInfo"].asDictionary()) content.userInfo = *userInfo;
    if (const auto* attachments = (*fields)["attachments"].asArray()) {
        for (const auto& entry : *attachments) {
            const auto* attachmentFields = entry.asDictionary();
            // An entry that is not an object gives null for both fields, so the one check below
            // covers a wrong entry, a missing field and a URL that cannot be parsed.
            const auto* identifier = attachmentFields ? (*attachmentFields)["identifier"].asString() : nullptr;
            const auto* urlText = attachmentFields ? (*attachmentFields)["url"].asString() : nullptr;
            auto url = urlText ? foundation::URL::create(*urlText) : std::nullopt;
            if (!identifier || !url) return extensionCodingError("An attachment of the content is malformed");
            // The attachment is created anew from its file, so the file still has to exist and be
            // of a recognised type when the content is decoded. Its error goes to the caller
            // unchanged.
            auto attachment = UNNotificationAttachment::create(*identifier, *url);
            if (!attachment) return attachment.error();
            content.attachments.push_back(attachment.value());
        }
    }
    return content;
}

// No line end is added to the text, so whoever writes it has to separate the messages.
foundation::Result<std::string> jsonLine(const Value& value) {
    auto text = foundation::JSONSerialization::string(value);
    if (!text) return text.error();
    return std::move(text).value();
}

}  // namespace

// Identifier and content are sent, but the trigger is not.
foundation::Result<std::string> encodeExtensionRequest(const UNNotificationRequest& request) {
    return jsonLine(Value(Value::Dictionary{{"identifier", Value(request.identifier)},
                                            {"content", encodeContentValue(request.content)}}));
}

foundation::Result<UNNotificationRequest> decodeExtensionRequest(std::string_view line) {
    auto value = foundation::JSONSerialization::jsonObject(line);
    if (!value) return value.error();
    const auto* fields = value->asDictionary();
    const auto* identifier = fields ? (*fields)["identifier"].asString() : nullptr;
    // A non-null identifier implies that fields is non-null too, which the access to the content
    // below depends on.
    if (!identifier) return extensionCodingError("The request has no identifier");
    auto content = decodeContentValue((*fields)["content"]);
    if (!content) return content.error();
    // The trigger is not part of the message, so the request is given a push trigger here,
    // whatever it had before encoding.
    return UNNotificationRequest{*identifier, std::move(content).value(), UNNotificationTrigger::pushTrigger()};
}

// Writes the content without a wrapper or identifier, so the receiver has to know which request
// the reply belongs to.
foundation::Result<std::string> encodeExtensionContent(const UNNotificationContent& content) {
    return jsonLine(encodeContentValue(content));
}

// Text that is not JSON returns the parser's error, and JSON of the wrong shape returns one from
// decodeContentValue.
foundation::Result<UNNotificationContent> decodeExtensionContent(std::string_view line) {
    auto value = foundation::JSONSerialization::jsonObject(line);
    if (!value) return value.error();
    return decodeContentValue(value.value());
}

}  // namespace usernotifications::detail
