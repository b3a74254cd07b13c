// A notification-service extension for the tests. The payload's "testMode"
// chooses what it does: "rewrite" changes the title and attaches a picture,
// "hang" answers only when told the time runs out (and leaves a marker file),
// "ignoreExpiry" never answers; anything else answers the content unchanged.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UserNotifications/UNNotificationServiceExtension.hpp"

namespace {

using usernotifications::UNNotificationAttachment;
using usernotifications::UNNotificationContent;
using usernotifications::UNNotificationRequest;

std::string payloadText(const UNNotificationContent& content, std::string_view key) {
    const auto* text = content.userInfo[key].asString();
    return text ? *text : std::string();
}

class TestNotificationService final : public usernotifications::UNNotificationServiceExtension {
public:
    void didReceive(const UNNotificationRequest& request, ContentHandler contentHandler) override {
        handler_ = std::move(contentHandler);
        original_ = request.content;
        auto mode = payloadText(request.content, "testMode");
        if (mode == "rewrite") {
            // Output of the extension's own code must not disturb the answer.
            std::printf("rewriting %s\n", request.identifier.c_str());
            std::fflush(stdout);
            auto content = request.content.mutableCopy();
            content.title = "Rewritten: " + request.content.title.text();
            auto folder = std::filesystem::path(payloadText(request.content, "attachmentFolder"));
            std::filesystem::create_directories(folder);
            auto file = folder / "preview.jpg";
            std::ofstream(file, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
            auto attachment = UNNotificationAttachment::create("preview.jpg", foundation::URL::fileURLWithPath(file.string()));
            if (attachment) content.attachments.push_back(attachment.value());
            handler_(content);
        } else if (mode == "hang" || mode == "ignoreExpiry") {
            // Waits for the expiry call.
        } else {
            handler_(request.content);
        }
    }

    void serviceExtensionTimeWillExpire() override {
        if (!original_ || payloadText(*original_, "testMode") != "hang") return;
        std::ofstream(payloadText(*original_, "expiryMarker")) << "expired\n";
        handler_(*original_);
    }

private:
    ContentHandler handler_;
    std::optional<UNNotificationContent> original_;
};

}  // namespace

int main() {
    return usernotifications::UNNotificationServiceExtensionMain(
        [] { return std::make_shared<TestNotificationService>(); });
}
