#pragma once
// The notification centre of the application: permission, settings,
// categories, scheduled (pending) and shown (delivered) notifications, and the
// delegate that hears of notifications shown while the application is in front
// and of the user's answers.
//
// Threads: the permission, settings and add answers arrive on the centre's own
// background queue, as the platform's do; the delegate is called on the main
// thread. Everything else may be called from any thread. What the user and the
// device do (answering the prompt, remote notifications, opening one) comes
// from UNNotificationSystem.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/UserNotifications/UNNotificationCategory.hpp"
#include "Platform/UserNotifications/UNNotificationContent.hpp"

namespace usernotifications {

using UNAuthorizationOptions = std::uint64_t;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionNone = 0;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionBadge = 1;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionSound = 2;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionAlert = 4;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionCarPlay = 8;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionCriticalAlert = 16;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionProvidesAppNotificationSettings = 32;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionProvisional = 64;

using UNNotificationPresentationOptions = std::uint64_t;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionNone = 0;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionBadge = 1;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionSound = 2;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionAlert = 4;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionList = 8;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionBanner = 16;

enum class UNAuthorizationStatus : long { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };
constexpr long rawValue(UNAuthorizationStatus status) { return static_cast<long>(status); }

enum class UNNotificationSetting : long { notSupported = 0, disabled = 1, enabled = 2 };

struct UNNotificationSettings {
    UNAuthorizationStatus authorizationStatus = UNAuthorizationStatus::notDetermined;
    UNNotificationSetting alertSetting = UNNotificationSetting::disabled;
    UNNotificationSetting badgeSetting = UNNotificationSetting::disabled;
    UNNotificationSetting soundSetting = UNNotificationSetting::disabled;
    UNNotificationSetting notificationCenterSetting = UNNotificationSetting::disabled;
};

/// The identifier of the response when the user opened the notification itself.
inline constexpr std::string_view UNNotificationDefaultActionIdentifier = "com.apple.UNNotificationDefaultActionIdentifier";
inline constexpr std::string_view UNNotificationDismissActionIdentifier = "com.apple.UNNotificationDismissActionIdentifier";

/// When a request is shown: none for at once, a time interval, or a remote push.
struct UNNotificationTrigger {
    enum class Kind { timeInterval, push };
    Kind kind = Kind::timeInterval;
    foundation::TimeInterval timeInterval = 0;
    bool repeats = false;

    static UNNotificationTrigger timeIntervalTrigger(foundation::TimeInterval seconds, bool repeats);
    static UNNotificationTrigger pushTrigger() { return {Kind::push, 0, false}; }
};

struct UNNotificationRequest {
    std::string identifier;
    UNNotificationContent content;
    std::optional<UNNotificationTrigger> trigger;
};

struct UNNotification {
    UNNotificationRequest request;
    foundation::Date date;
};

struct UNNotificationResponse {
    UNNotification notification;
    std::string actionIdentifier;
};

/// A completion the platform hands out once: calling it a second time is a
/// programming error and stops the program.
class UNCallOnceHandler {
public:
    UNCallOnceHandler(std::string name, foundation::UniqueFunction<void()> handler);
    void operator()();
    bool wasCalled() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

class UNUserNotificationCenter;

/// Both calls run on the main thread.
class UNUserNotificationCenterDelegate {
public:
    virtual ~UNUserNotificationCenterDelegate() = default;
    /// A notification arrives while the application is in front; the completion
    /// says how to show it. The default shows nothing.
    virtual void userNotificationCenterWillPresent(
        const std::shared_ptr<UNUserNotificationCenter>& center, const UNNotification& notification,
        foundation::UniqueFunction<void(UNNotificationPresentationOptions)> completionHandler);
    /// The user opened a notification or chose one of its actions; the
    /// completion must be called exactly once. The default calls it.
    virtual void userNotificationCenterDidReceive(const std::shared_ptr<UNUserNotificationCenter>& center,
                                                  const UNNotificationResponse& response,
                                                  UNCallOnceHandler completionHandler);
};

class UNUserNotificationCenter : public std::enable_shared_from_this<UNUserNotificationCenter> {
public:
    static const std::shared_ptr<UNUserNotificationCenter>& currentNotificationCenter();

    std::shared_ptr<UNUserNotificationCenterDelegate> delegate() const;
    void setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate);

    /// Asks the user, the first time, for permission; the answer (granted, and an
    /// error when the request failed) arrives on the centre's queue. A request
    /// with the provisional option is granted without asking.
    void requestAuthorization(UNAuthorizationOptions options,
                              foundation::UniqueFunction<void(bool granted, foundation::ErrorPtr error)> completionHandler);
    void getNotificationSettings(foundation::UniqueFunction<void(UNNotificationSettings)> completionHandler);

    /// Replaces the registered categories (one per identifier; a later one wins).
    void setNotificationCategories(std::vector<UNNotificationCategory> categories);
    std::vector<UNNotificationCategory> notificationCategories() const;
    void getNotificationCategories(foundation::UniqueFunction<void(std::vector<UNNotificationCategory>)> completionHandler);

    /// Schedules a request (one of the same identifier is replaced); without a
    /// trigger it is shown at once. The completion (optional) runs on the centre's queue.
    void add(UNNotificationRequest request,
             foundation::UniqueFunction<void(foundation::ErrorPtr)> completionHandler = nullptr);
    std::vector<UNNotificationRequest> pendingNotificationRequests() const;
    void getPendingNotificationRequests(foundation::UniqueFunction<void(std::vector<UNNotificationRequest>)> completionHandler);
    void removePendingNotificationRequests(const std::vector<std::string>& identifiers);
    void removeAllPendingNotificationRequests();

    /// The notifications in the notification list, oldest first.
    std::vector<UNNotification> deliveredNotifications() const;
    void getDeliveredNotifications(foundation::UniqueFunction<void(std::vector<UNNotification>)> completionHandler);
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers);
    void removeAllDeliveredNotifications();

    /// The queue of the centre's answers.
    const std::shared_ptr<foundation::DispatchQueue>& answerQueue() const { return queue_; }

    UNUserNotificationCenter(const UNUserNotificationCenter&) = delete;
    UNUserNotificationCenter& operator=(const UNUserNotificationCenter&) = delete;

private:
    friend class UNNotificationSystem;
    UNUserNotificationCenter();
    struct Pending {
        UNNotificationRequest request;
        std::uint64_t generation = 0;
    };
    void schedule(const std::string& identifier, std::uint64_t generation, foundation::TimeInterval delay);
    void fire(const std::string& identifier, std::uint64_t generation);

    std::shared_ptr<foundation::DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::weak_ptr<UNUserNotificationCenterDelegate> delegate_;
    std::vector<UNNotificationCategory> categories_;
    std::vector<Pending> pending_;
    std::vector<UNNotification> delivered_;
    std::uint64_t nextGeneration_ = 1;
};

}  // namespace usernotifications
