#pragma once
// The application delegate: the lifecycle callbacks the application object
// makes on the main thread. Every callback has a default that does nothing and
// answers as the platform does for a delegate that leaves it out.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {
class NSKeyedArchiver;
class NSObject;
class NSKeyedUnarchiver;
}  // namespace foundation

namespace uikit {

class UIApplication;
class UIViewController;
class UIWindow;

/// A quick action chosen on the application's icon.
struct UIApplicationShortcutItem {
    std::string type;
    std::string localizedTitle;
    foundation::Value userInfo;
};

/// Hands the objects that restore a continued activity's state back to the application.
using UIUserActivityRestorationHandler =
    foundation::UniqueFunction<void(const std::vector<std::shared_ptr<foundation::NSObject>>&)>;

enum class UIBackgroundFetchResult : long { newData = 0, noData = 1, failed = 2 };

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    /// `launchOptions` is a dictionary, or null for a plain launch.
    virtual bool applicationWillFinishLaunchingWithOptions(UIApplication& application,
                                                           const foundation::Value& launchOptions);
    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                          const foundation::Value& launchOptions);
    virtual void applicationWillEnterForeground(UIApplication& application);
    virtual void applicationDidEnterBackground(UIApplication& application);
    virtual void applicationDidBecomeActive(UIApplication& application);
    virtual void applicationWillResignActive(UIApplication& application);
    virtual void applicationProtectedDataWillBecomeUnavailable(UIApplication& application);
    virtual void applicationProtectedDataDidBecomeAvailable(UIApplication& application);
    virtual void applicationWillTerminate(UIApplication& application);
    virtual void applicationDidReceiveMemoryWarning(UIApplication& application);

    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                                             const foundation::Data& deviceToken);
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication& application,
                                                                             const foundation::ErrorPtr& error);
    /// The default answers "no data" at once.
    virtual void applicationDidReceiveRemoteNotification(
        UIApplication& application, const foundation::Value& userInfo,
        foundation::UniqueFunction<void(UIBackgroundFetchResult)> completionHandler);
    /// The default answers "no data" at once.
    virtual void applicationPerformFetchWithCompletionHandler(
        UIApplication& application, foundation::UniqueFunction<void(UIBackgroundFetchResult)> completionHandler);

    /// A URL handed to the application; the default declines it.
    virtual bool applicationOpenURL(UIApplication& application, const foundation::URL& url,
                                    const foundation::Value::Dictionary& options);
    // State restoration: nothing is saved or restored unless the delegate says so.
    virtual bool applicationShouldSaveApplicationState(UIApplication& /*application*/,
                                                       foundation::NSKeyedArchiver& /*coder*/) {
        return false;
    }
    virtual bool applicationShouldRestoreApplicationState(UIApplication& /*application*/,
                                                          foundation::NSKeyedUnarchiver& /*coder*/) {
        return false;
    }
    /// The controller for a restoration path that no restoration class and no existing
    /// controller answers; null drops it.
    virtual std::shared_ptr<UIViewController> applicationViewControllerWithRestorationIdentifierPath(
        UIApplication& /*application*/, const std::vector<std::string>& /*identifierComponents*/,
        foundation::NSKeyedUnarchiver& /*coder*/) {
        return nullptr;
    }
    virtual void applicationWillEncodeRestorableState(UIApplication& /*application*/,
                                                      foundation::NSKeyedArchiver& /*coder*/) {}
    virtual void applicationDidDecodeRestorableState(UIApplication& /*application*/,
                                                     foundation::NSKeyedUnarchiver& /*coder*/) {}
    /// The orientations the window may take; the default leaves it to its root controller.
    virtual unsigned long applicationSupportedInterfaceOrientationsForWindow(UIApplication& /*application*/,
                                                                             const std::shared_ptr<UIWindow>& /*window*/) {
        return ~0ul;
    }

    /// An activity to continue (a universal link, a shortcut the user ran); the default
    /// declines it and never calls the handler.
    virtual bool applicationContinueUserActivity(UIApplication& application,
                                                 const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                                                 UIUserActivityRestorationHandler restorationHandler);

    /// The default reports the action as not handled.
    virtual void applicationPerformActionForShortcutItem(UIApplication& application,
                                                         const UIApplicationShortcutItem& shortcutItem,
                                                         foundation::UniqueFunction<void(bool)> completionHandler);
};

}  // namespace uikit
