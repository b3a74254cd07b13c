#pragma once
// The application's delegate: runs the launch in its fixed order, forwards
// every lifecycle call to the pluggable delegate's services, and keeps the
// duties that are its own: the image-cache cleanup in the background, the
// supported orientations, restoring a navigation controller, the quick-action
// entry and the gate on the first became-active notification. Also the two
// look-ups the screens use to reach it. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIApplicationDelegate.hpp"
#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAPluggableApplicationDelegate.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegateEnvironment.hpp"

namespace quelmoapp {

/// All orientations and portrait alone, as orientation masks.
inline constexpr unsigned long QMAInterfaceOrientationMaskAll = 30;
inline constexpr unsigned long QMAInterfaceOrientationMaskPortrait = 2;
inline constexpr std::string_view QMACleanupImageCacheBackgroundTaskName = "CleanupImageCacheBackgroundTask";
inline constexpr std::string_view QMANavigationControllerRestorationIdentifier = "QMANavigationController";
inline constexpr std::string_view QMAIsReturningUserKey = "isReturningUser";

class QMAAppDelegate : public uikit::UIResponder, public uikit::UIApplicationDelegate {
public:
    /// Over the system's shared instances.
    QMAAppDelegate();
    explicit QMAAppDelegate(std::shared_ptr<QMAAppDelegateEnvironment> environment);
    ~QMAAppDelegate() override;

    std::string className() const override { return "QMAAppDelegate"; }

    const std::shared_ptr<uikit::UIWindow>& window() const { return window_; }
    void setWindow(std::shared_ptr<uikit::UIWindow> window) { window_ = std::move(window); }
    const std::shared_ptr<QMAPluggableApplicationDelegate>& pluggableDelegate() const { return pluggableDelegate_; }
    bool processApplicationDidBecomeActiveNotification() const {
        return processApplicationDidBecomeActiveNotification_;
    }

    /// Builds the pluggable delegate with the twelve services.
    void setupServices();
    /// The became-active gate: the first notification of a launch is swallowed unless the
    /// start restores saved state; every later one reaches the services.
    void applicationDidBecomeActiveNotificationHandler(const foundation::Notification& notification);
    /// Whether quick actions may run now: on a first start, only once the named coach-mark
    /// scenario is done (or cannot be loaded).
    bool canRunShortcutItemsfor(const std::string& scenarioName) const;

    bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                   const foundation::Value& launchOptions) override;
    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                  const foundation::Value& launchOptions) override;
    void applicationWillEnterForeground(uikit::UIApplication& application) override;
    void applicationDidBecomeActive(uikit::UIApplication& application) override;
    void applicationWillResignActive(uikit::UIApplication& application) override;
    void applicationDidEnterBackground(uikit::UIApplication& application) override;
    void applicationWillTerminate(uikit::UIApplication& application) override;
    unsigned long applicationSupportedInterfaceOrientationsForWindow(
        uikit::UIApplication& application, const std::shared_ptr<uikit::UIWindow>& window) override;
    void applicationPerformActionForShortcutItem(uikit::UIApplication& application,
                                                 const uikit::UIApplicationShortcutItem& shortcutItem,
                                                 foundation::UniqueFunction<void(bool)> completionHandler) override;
    bool applicationOpenURL(uikit::UIApplication& application, const foundation::URL& url,
                            const foundation::Value::Dictionary& options) override;
    /// A web-browsing activity whose link is not https on an associated domain is refused (false) and
    /// reaches no service; every other activity goes to the services and is answered true.
    bool applicationContinueUserActivity(uikit::UIApplication& application,
                                         const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                                         uikit::UIUserActivityRestorationHandler restorationHandler) override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(uikit::UIApplication& application,
                                                                     const foundation::Data& deviceToken) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(uikit::UIApplication& application,
                                                                     const foundation::ErrorPtr& error) override;
    void applicationDidReceiveRemoteNotification(
        uikit::UIApplication& application, const foundation::Value& userInfo,
        foundation::UniqueFunction<void(uikit::UIBackgroundFetchResult)> completionHandler) override;
    void applicationPerformFetchWithCompletionHandler(
        uikit::UIApplication& application,
        foundation::UniqueFunction<void(uikit::UIBackgroundFetchResult)> completionHandler) override;
    bool applicationShouldSaveApplicationState(uikit::UIApplication& application,
                                               foundation::NSKeyedArchiver& coder) override;
    bool applicationShouldRestoreApplicationState(uikit::UIApplication& application,
                                                  foundation::NSKeyedUnarchiver& coder) override;
    void applicationWillEncodeRestorableState(uikit::UIApplication& application,
                                              foundation::NSKeyedArchiver& coder) override;
    void applicationDidDecodeRestorableState(uikit::UIApplication& application,
                                             foundation::NSKeyedUnarchiver& coder) override;
    std::shared_ptr<uikit::UIViewController> applicationViewControllerWithRestorationIdentifierPath(
        uikit::UIApplication& application, const std::vector<std::string>& identifierComponents,
        foundation::NSKeyedUnarchiver& coder) override;

private:
    void registerForDidBecomeActiveNotification();
    void removeFromAllNotifications();
    void cleanupImageCacheInBackgroundTask(uikit::UIApplication& application);

    std::shared_ptr<QMAAppDelegateEnvironment> environment_;
    std::shared_ptr<uikit::UIWindow> window_;
    std::shared_ptr<QMAPluggableApplicationDelegate> pluggableDelegate_;
    bool processApplicationDidBecomeActiveNotification_ = false;
};

/// The delegate used while unit tests run: it launches nothing.
class TestingAppDelegate : public uikit::UIResponder, public uikit::UIApplicationDelegate {
public:
    std::string className() const override { return "TestingAppDelegate"; }
    /// True when a class named "XCTestCase" is registered in the process.
    static bool isRunningUnitTests();
};

/// The application's delegate; the application always has one, so any other
/// state is a programming error that stops the program. Main thread.
std::shared_ptr<QMAAppDelegate> appDelegate(const uikit::UIApplication& application);
/// The root screen of the delegate's window (null before start-up sets one). Main thread.
std::shared_ptr<uikit::UIViewController> rootViewController(const uikit::UIApplication& application);

/// Registers QMAAppDelegate and TestingAppDelegate with the runtime under their names.
void registerApplicationDelegateClasses();
/// "TestingAppDelegate" while unit tests run, else "QMAAppDelegate".
std::string applicationDelegateClassName();

}  // namespace quelmoapp
