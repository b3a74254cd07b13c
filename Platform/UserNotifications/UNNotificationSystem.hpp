#pragma once
// The device side of notifications, which nothing on this machine provides:
// the user's answer to the permission prompt and later changes in the
// settings, remote notifications arriving (through the notification-service
// extension when their payload asks for it), the user opening a notification
// or choosing an action, and the device token of remote-notification
// registration. Tests and the application's host drive it.
//
// A remote notification whose "aps" has "mutable-content" 1 runs the service
// extension executable, when one is set, as a child process: the request goes
// to its standard input as one JSON line, the new content comes back as one
// JSON line on its standard output. When the time limit (real time: the child
// runs outside the process clock) passes without an answer, the extension is
// told its time will expire and gets a grace period to answer; after that it is
// killed and the original content is shown.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UserNotifications/UNUserNotificationCenter.hpp"

namespace usernotifications {

class UNNotificationSystem {
public:
    static UNNotificationSystem& shared();

    // Permission.
    UNAuthorizationStatus authorizationStatus() const;
    /// The user changed the application's permission in the settings.
    void setAuthorizationStatus(UNAuthorizationStatus status);
    /// How the user answers the permission prompts from now on (by default: allow).
    void setPromptAnswer(bool allow);
    /// The next permission request fails with `error` (and is not granted).
    void failNextAuthorizationRequest(foundation::ErrorPtr error);
    /// The options of every permission request, in order.
    std::vector<UNAuthorizationOptions> authorizationRequests() const;
    /// How often the user was actually asked.
    int promptCount() const;

    // The notification-service extension.
    struct ServiceExtension {
        std::string executablePath;
        std::vector<std::string> arguments;
        foundation::TimeInterval timeLimit = 30;
        foundation::TimeInterval expiryGracePeriod = 5;
    };
    void setServiceExtension(std::optional<ServiceExtension> extension);

    struct ServiceExtensionRun {
        std::string requestIdentifier;
        bool answered = false;
        /// The time limit passed and the extension was told so.
        bool expired = false;
        /// It did not answer within the grace period either, or failed to start.
        bool killed = false;
        std::string failure;
    };
    /// The extension runs so far, in order.
    std::vector<ServiceExtensionRun> serviceExtensionRuns() const;

    // Arriving notifications.
    /// A remote notification with this payload arrives (any thread). It is
    /// presented on the main thread, after the extension when one applies.
    void receiveRemoteNotification(foundation::Value::Dictionary payload);

    struct Presentation {
        std::string identifier;
        /// The application was in front and its delegate chose the options.
        bool inForeground = false;
        UNNotificationPresentationOptions options = UNNotificationPresentationOptionNone;
        /// Not shown: the application has no permission.
        bool suppressed = false;
    };
    /// Every notification that arrived, in order, and how it was shown: in the
    /// background in the list (and as a banner unless provisional), in front as
    /// the delegate chooses, or not at all without a delegate.
    std::vector<Presentation> presentations() const;

    /// The user opens a delivered notification (or chooses `actionIdentifier`):
    /// the centre's delegate hears of it. Main thread; false when no such
    /// notification is delivered.
    bool openNotification(const std::string& identifier,
                          const std::string& actionIdentifier = std::string(UNNotificationDefaultActionIdentifier));

    // Remote-notification registration.
    /// The device token the system hands out (32 fixed bytes unless set).
    foundation::Data deviceToken() const;
    void setDeviceToken(foundation::Data token);
    /// Its text as the listing service knows a device: lower-case hexadecimal.
    std::string deviceTokenHex() const;
    /// Answers the application's registration requests with the device token,
    /// or with `error`, through the application driver. Main thread.
    void answerRemoteNotificationRegistration(foundation::ErrorPtr error = nullptr);

    UNNotificationSystem(const UNNotificationSystem&) = delete;
    UNNotificationSystem& operator=(const UNNotificationSystem&) = delete;

private:
    friend class UNUserNotificationCenter;
    UNNotificationSystem();
    struct AuthorizationAnswer {
        bool granted = false;
        foundation::ErrorPtr error;
    };
    AuthorizationAnswer answerAuthorizationRequest(UNAuthorizationOptions options);
    UNNotificationSettings settings() const;
    /// Main thread: shows a notification, asking the delegate when the application is in front.
    void present(UNNotification notification);

    mutable std::mutex mutex_;
    UNAuthorizationStatus status_ = UNAuthorizationStatus::notDetermined;
    UNAuthorizationOptions grantedOptions_ = UNAuthorizationOptionNone;
    bool promptAnswer_ = true;
    foundation::ErrorPtr nextAuthorizationError_;
    std::vector<UNAuthorizationOptions> authorizationRequests_;
    int promptCount_ = 0;
    std::optional<ServiceExtension> extension_;
    std::vector<ServiceExtensionRun> runs_;
    std::vector<Presentation> presentations_;
    foundation::Data deviceToken_;
    std::shared_ptr<foundation::DispatchQueue> extensionQueue_;
};

}  // namespace usernotifications
