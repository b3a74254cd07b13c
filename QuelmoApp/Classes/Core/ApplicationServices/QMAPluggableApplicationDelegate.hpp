#pragma once
// Holds the application services in their fixed order and hands each lifecycle
// call the application delegate forwards to every one of them, first to last,
// with no early exit. The list is copied at the first forwarded call; a service
// added after that receives nothing. Main thread.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

class QMAPluggableApplicationDelegate : public std::enable_shared_from_this<QMAPluggableApplicationDelegate> {
public:
    /// How long a tablet waits before the services hear of an activation.
    static constexpr double tabletBecameActiveDelay = 0.1;

    /// Required by the platform's delegate protocol; always null.
    std::shared_ptr<uikit::UIWindow> window() const { return nullptr; }

    const std::vector<QMAApplicationServicePtr>& services() const { return services_; }
    void setServices(std::vector<QMAApplicationServicePtr> services) { services_ = std::move(services); }

    /// Always false: the services' answers are not used.
    bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                   const foundation::Value& launchOptions);
    /// Always false: the services' answers are not used.
    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                  const foundation::Value& launchOptions);
    void applicationWillEnterForeground(uikit::UIApplication& application);
    void applicationDidEnterBackground(uikit::UIApplication& application);
    void applicationDidBecomeActive(uikit::UIApplication& application);
    void applicationWillResignActive(uikit::UIApplication& application);
    void applicationProtectedDataWillBecomeUnavailable(uikit::UIApplication& application);
    void applicationProtectedDataDidBecomeAvailable(uikit::UIApplication& application);
    void applicationWillTerminate(uikit::UIApplication& application);
    void applicationDidReceiveMemoryWarning(uikit::UIApplication& application);
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(uikit::UIApplication& application,
                                                                     const foundation::Data& deviceToken);
    void applicationDidFailToRegisterForRemoteNotificationsWithError(uikit::UIApplication& application,
                                                                     const foundation::ErrorPtr& error);
    /// On a phone at once; on a tablet 0.1 s later on the main queue, and not at all when
    /// this delegate is gone by then.
    void applicationDidBecomeActiveNotificationHandler(const foundation::Notification& notification);
    /// Always true: the services' answers are not used.
    bool applicationContinueUserActivity(uikit::UIApplication& application,
                                         const std::shared_ptr<foundation::NSUserActivity>& userActivity,
                                         QMARestorationHandler& restorationHandler);
    void applicationPerformActionForShortcutItem(uikit::UIApplication& application,
                                                 const uikit::UIApplicationShortcutItem& shortcutItem,
                                                 QMAShortcutCompletionHandler& completionHandler);
    /// True when any service answered true; every service is asked.
    bool applicationShouldSaveApplicationState(uikit::UIApplication& application, foundation::NSKeyedArchiver& coder);
    /// True when any service answered true; every service is asked.
    bool applicationShouldRestoreApplicationState(uikit::UIApplication& application,
                                                  foundation::NSKeyedUnarchiver& coder);
    void applicationWillEncodeRestorableStateWithCoder(uikit::UIApplication& application,
                                                       foundation::NSKeyedArchiver& coder);
    void applicationDidDecodeRestorableStateWithCoder(uikit::UIApplication& application,
                                                      foundation::NSKeyedUnarchiver& coder);

private:
    const std::vector<QMAApplicationServicePtr>& lazyServices();
    void forwardDidBecomeActiveNotification(const foundation::Notification& notification);

    std::vector<QMAApplicationServicePtr> services_;
    std::optional<std::vector<QMAApplicationServicePtr>> lazyServices_;
};

}  // namespace quelmoapp
