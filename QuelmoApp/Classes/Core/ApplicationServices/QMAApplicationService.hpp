#pragma once
// One concern of the application's lifecycle. Every requirement has a default
// that does nothing and answers as shown, so a service overrides only the calls
// it acts on. All calls arrive on the main thread, in the order of the
// pluggable delegate's list.

#include <memory>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIApplicationDelegate.hpp"

namespace foundation {
class NSKeyedArchiver;
class NSKeyedUnarchiver;
}  // namespace foundation

namespace quelmoapp {

/// The handlers of continue-user-activity and of a quick action: every service gets the
/// same one; a service that completes the call moves it out or calls it.
using QMARestorationHandler = uikit::UIUserActivityRestorationHandler;
using QMAShortcutCompletionHandler = foundation::UniqueFunction<void(bool)>;

class QMAApplicationService {
public:
    virtual ~QMAApplicationService() = default;

    virtual bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication& /*application*/,
                                                           const foundation::Value& /*launchOptions*/) {
        return true;
    }
    virtual bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& /*application*/,
                                                          const foundation::Value& /*launchOptions*/) {
        return true;
    }
    virtual void applicationWillEnterForeground(uikit::UIApplication& /*application*/) {}
    virtual void applicationDidEnterBackground(uikit::UIApplication& /*application*/) {}
    virtual void applicationDidBecomeActive(uikit::UIApplication& /*application*/) {}
    virtual void applicationWillResignActive(uikit::UIApplication& /*application*/) {}
    virtual void applicationProtectedDataWillBecomeUnavailable(uikit::UIApplication& /*application*/) {}
    virtual void applicationProtectedDataDidBecomeAvailable(uikit::UIApplication& /*application*/) {}
    virtual void applicationWillTerminate(uikit::UIApplication& /*application*/) {}
    virtual void applicationDidReceiveMemoryWarning(uikit::UIApplication& /*application*/) {}
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(uikit::UIApplication& /*application*/,
                                                                             const foundation::Data& /*deviceToken*/) {}
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(uikit::UIApplication& /*application*/,
                                                                             const foundation::ErrorPtr& /*error*/) {}
    virtual void applicationDidBecomeActiveNotificationHandler(const foundation::Notification& /*notification*/) {}
    virtual bool applicationContinueUserActivity(uikit::UIApplication& /*application*/,
                                                 const std::shared_ptr<foundation::NSUserActivity>& /*userActivity*/,
                                                 QMARestorationHandler& /*restorationHandler*/) {
        return false;
    }
    virtual void applicationPerformActionForShortcutItem(uikit::UIApplication& /*application*/,
                                                         const uikit::UIApplicationShortcutItem& /*shortcutItem*/,
                                                         QMAShortcutCompletionHandler& /*completionHandler*/) {}
    virtual bool applicationShouldSaveApplicationState(uikit::UIApplication& /*application*/,
                                                       foundation::NSKeyedArchiver& /*coder*/) {
        return false;
    }
    virtual bool applicationShouldRestoreApplicationState(uikit::UIApplication& /*application*/,
                                                          foundation::NSKeyedUnarchiver& /*coder*/) {
        return false;
    }
    virtual void applicationWillEncodeRestorableStateWithCoder(uikit::UIApplication& /*application*/,
                                                               foundation::NSKeyedArchiver& /*coder*/) {}
    virtual void applicationDidDecodeRestorableStateWithCoder(uikit::UIApplication& /*application*/,
                                                              foundation::NSKeyedUnarchiver& /*coder*/) {}
};

using QMAApplicationServicePtr = std::shared_ptr<QMAApplicationService>;

}  // namespace quelmoapp
