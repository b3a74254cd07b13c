#pragma once
// The application object: state, delegate, lifecycle notifications, URL
// opening, background tasks, the icon badge and remote-notification
// registration. There is no operating system behind it: a host (the program's
// main, or a test) drives the lifecycle through UIApplicationDriver, and
// decides which URLs open through a URL policy.
//
// Lifecycle order, as the platform has it (each step calls the delegate, then
// posts the notification on the default centre with the application as sender):
//   launch:          will finish launching, did finish launching
//                    (UIApplicationDidFinishLaunchingNotification), then become active
//   become active:   state active, did become active (UIApplicationDidBecomeActiveNotification)
//   resign active:   will resign active (UIApplicationWillResignActiveNotification), state inactive
//   enter background: resign active when active, state background, did enter
//                    background (UIApplicationDidEnterBackgroundNotification)
//   enter foreground: will enter foreground (UIApplicationWillEnterForegroundNotification),
//                    state inactive, then become active
//   terminate:       enter background when in the foreground, then will terminate
//                    (UIApplicationWillTerminateNotification); the application stays terminated.
// A step that does not fit the current state does nothing and answers false.
// All of it runs on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIApplicationDelegate.hpp"

namespace uikit {

enum class UIApplicationState : long { active = 0, inactive = 1, background = 2 };

inline constexpr std::string_view UIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr std::string_view UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr std::string_view UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr std::string_view UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr std::string_view UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr std::string_view UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr std::string_view UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

/// The address of the system's settings page of this application.
inline constexpr std::string_view UIApplicationOpenSettingsURLString = "app-settings:";

using UIBackgroundTaskIdentifier = std::uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

/// One call of open(url, options, completion), as recorded for the host and tests.
struct UIApplicationOpenRequest {
    foundation::URL url;
    foundation::Value::Dictionary options;
    bool opened = false;
};

class UIApplicationDriver;
class UIWindow;

class UIApplication : public std::enable_shared_from_this<UIApplication> {
public:
    /// Decides whether a URL can be opened (and is opened when asked to).
    using URLPolicy = std::function<bool(const foundation::URL&)>;

    /// The process's application object, created on first use.
    static const std::shared_ptr<UIApplication>& sharedApplication();
    /// A separate application object (hosts and tests that want their own).
    static std::shared_ptr<UIApplication> create();

    /// The delegate, held weakly: the host keeps it alive.
    std::shared_ptr<UIApplicationDelegate> delegate() const;
    void setDelegate(std::weak_ptr<UIApplicationDelegate> delegate);

    UIApplicationState applicationState() const;

    /// The visible windows, in the order they became visible (main thread).
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    /// The first key window among them.
    std::shared_ptr<UIWindow> keyWindow() const;
    /// The application-wide status bar: the main screen's width by the top inset a
    /// full-screen window has by default.
    CGRect statusBarFrame() const;

    /// Asks the URL policy; every question is recorded.
    bool canOpenURL(const foundation::URL& url) const;
    /// Asks the URL policy and records the request; the completion, when given,
    /// receives the answer later on the main queue.
    void open(const foundation::URL& url, foundation::Value::Dictionary options = {},
              foundation::UniqueFunction<void(bool)> completionHandler = nullptr);
    /// The host's decision; by default only http and https addresses open (a browser is always there).
    void setURLPolicy(URLPolicy policy);
    std::vector<UIApplicationOpenRequest> openRequests() const;
    std::vector<foundation::URL> canOpenURLQueries() const;

    long applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(long number);

    /// Starts a background task; its expiration handler runs when the host
    /// expires background time (UIApplicationDriver::expireBackgroundTasks).
    UIBackgroundTaskIdentifier beginBackgroundTask(std::string name,
                                                   foundation::UniqueFunction<void()> expirationHandler);
    UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(
        foundation::UniqueFunction<void()> expirationHandler);
    /// Ends a task; an unknown or already ended identifier is ignored.
    void endBackgroundTask(UIBackgroundTaskIdentifier identifier);
    /// Names of the tasks begun and not yet ended, in the order they began.
    std::vector<std::string> backgroundTaskNames() const;

    /// Asks for a device token; the host answers through the driver.
    void registerForRemoteNotifications();
    /// True once a device token was delivered.
    bool isRegisteredForRemoteNotifications() const;
    /// How often registration was asked for.
    int remoteNotificationRegistrationRequests() const;

    /// Calls `action` on `target`; without a target, on the first responder of
    /// the action's class along the chain from the first responder (else from
    /// the sender). Answers whether a responder took it. Main thread.
    bool sendAction(const Selector& action, const std::shared_ptr<foundation::NSObject>& target,
                    const std::shared_ptr<foundation::NSObject>& sender, UIEvent* event);

    /// The orientation of the interface (portrait until the host rotates it).
    long statusBarOrientation() const;
    /// Where the state-restoration archive lives: Library/Saved Application State.
    static std::string restorationArchivePath();
    /// Restoration saving: whether the state was saved at the last backgrounding.
    bool didSaveRestorableState() const;
    /// Clears a saved state (the platform does so after a restore or a crash).
    void discardRestorableState();

    UIApplication(const UIApplication&) = delete;
    UIApplication& operator=(const UIApplication&) = delete;

private:
    friend class UIApplicationDriver;
    UIApplication() = default;

    struct BackgroundTask {
        UIBackgroundTaskIdentifier identifier;
        std::string name;
        std::shared_ptr<foundation::UniqueFunction<void()>> expirationHandler;
        bool expired = false;
    };

    void post(std::string_view name);
    void setState(UIApplicationState state);
    bool allows(const foundation::URL& url) const;

    mutable std::mutex mutex_;
    std::weak_ptr<UIApplicationDelegate> delegate_;
    UIApplicationState state_ = UIApplicationState::inactive;
    bool launched_ = false;
    bool terminated_ = false;
    URLPolicy policy_;
    std::vector<UIApplicationOpenRequest> openRequests_;
    mutable std::vector<foundation::URL> canOpenQueries_;
    long badgeNumber_ = 0;
    UIBackgroundTaskIdentifier nextTask_ = 1;
    std::vector<BackgroundTask> tasks_;
    bool registeredForRemote_ = false;
    int remoteRequests_ = 0;
    long orientation_ = 1;  // UIInterfaceOrientation::portrait
    bool savedState_ = false;
};

/// What the operating system does to the application: the host's and the
/// tests' handle on the lifecycle (see the order on top). Main thread only.
class UIApplicationDriver {
public:
    explicit UIApplicationDriver(std::shared_ptr<UIApplication> application = UIApplication::sharedApplication());

    const std::shared_ptr<UIApplication>& application() const { return application_; }

    /// Launches into the active state; false when already launched or when a
    /// finish-launching callback answered false.
    bool launch(const foundation::Value& launchOptions = foundation::Value());
    bool resignActive();
    bool becomeActive();
    bool enterBackground();
    bool enterForeground();
    bool terminate();

    /// Runs the expiration handler of every task still running, in the order they began.
    void expireBackgroundTasks();

    /// A memory warning: the delegate, the notification, then every controller on screen
    /// (and what they present), parents first.
    void receiveMemoryWarning();
    /// Rotates the interface when the key window's root controller (and the delegate)
    /// support the orientation: the screen's and windows' sizes swap, controllers hear
    /// viewWillTransition(to:with:) and alongside animations run for UIKitTimings::rotation.
    /// Answers whether it rotated.
    bool rotateToInterfaceOrientation(long orientation);

    void deliverRemoteNotificationsDeviceToken(const foundation::Data& deviceToken);
    /// Hands the delegate an activity to continue; its answer (false without a delegate).
    /// The restoration handler, when given, receives what the delegate hands back.
    bool continueUserActivity(const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                              UIUserActivityRestorationHandler restorationHandler = nullptr);
    void deliverRemoteNotificationsRegistrationError(const foundation::ErrorPtr& error);
    /// The user chose a quick action on the icon. From the background the application
    /// first comes to the foreground (will enter foreground, state inactive), hears the
    /// action, then becomes active; in the foreground it hears the action alone. The
    /// completion, when given, receives the delegate's answer. Answers false, calling the
    /// completion with false, before launch, after termination and without a delegate.
    bool performActionForShortcutItem(const UIApplicationShortcutItem& shortcutItem,
                                      foundation::UniqueFunction<void(bool)> completion = nullptr);

private:
    std::shared_ptr<UIApplicationDelegate> delegate() const { return application_->delegate(); }
    std::shared_ptr<UIApplication> application_;
};

}  // namespace uikit
