#include "QuelmoApp/Classes/Core/ApplicationServices/QMAPluggableApplicationDelegate.hpp"

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"

namespace quelmoapp {

const std::vector<QMAApplicationServicePtr>& QMAPluggableApplicationDelegate::lazyServices() {
    foundation::dispatchPreconditionOnMain("QMAPluggableApplicationDelegate");
    if (!lazyServices_) lazyServices_ = services_;
    return *lazyServices_;
}

bool QMAPluggableApplicationDelegate::applicationWillFinishLaunchingWithOptions(
    uikit::UIApplication& application, const foundation::Value& launchOptions) {
    for (const auto& service : lazyServices())
        service->applicationWillFinishLaunchingWithOptions(application, launchOptions);
    return false;
}

bool QMAPluggableApplicationDelegate::applicationDidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                                                               const foundation::Value& launchOptions) {
    for (const auto& service : lazyServices())
        service->applicationDidFinishLaunchingWithOptions(application, launchOptions);
    return false;
}

void QMAPluggableApplicationDelegate::applicationWillEnterForeground(uikit::UIApplication& application) {
    for (const auto& service : lazyServices()) service->applicationWillEnterForeground(application);
}

void QMAPluggableApplicationDelegate::applicationDidEnterBackground(uikit::UIApplication& application) {
    for (const auto& service : lazyServices()) service->applicationDidEnterBackground(application);
}

void QMAPluggableApplicationDelegate::applicationDidBecomeActive(uikit::UIApplication& application) {
    for (const auto& service : lazyServices()) service->applicationDidBecomeActive(application);
}

void QMAPluggableApplicationDelegate::applicationWillResignActive(uikit::UIApplication& application) {
    for (const auto& service : lazyServices()) service->applicationWillResignActive(application);
}

void QMAPluggableApplicationDelegate::applicationProtectedDataWillBecomeUnavailable(uikit::UIApplication& application) {
    for (const auto& service : lazyServices()) service->applicationProtectedDataWillBecomeUnavailable(application);
}

void QMAPluggableApplicationDelegate::applicationProtectedDataDidBecomeAvailable(uikit::UIApplication& application) {
    for (const auto& service : lazyServices()) service->applicationProtectedDataDidBecomeAvailable(application);
}

void QMAPluggableApplicationDelegate::applicationWillTerminate(uikit::UIApplication& application) {
    for (const auto& service : lazyServices()) service->applicationWillTerminate(application);
}

void QMAPluggableApplicationDelegate::applicationDidReceiveMemoryWarning(uikit::UIApplication& application) {
    for (const auto& service : lazyServices()) service->applicationDidReceiveMemoryWarning(application);
}

void QMAPluggableApplicationDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    uikit::UIApplication& application, const foundation::Data& deviceToken) {
    for (const auto& service : lazyServices())
        service->applicationDidRegisterForRemoteNotificationsWithDeviceToken(application, deviceToken);
}

void QMAPluggableApplicationDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(
    uikit::UIApplication& application, const foundation::ErrorPtr& error) {
    for (const auto& service : lazyServices())
        service->applicationDidFailToRegisterForRemoteNotificationsWithError(application, error);
}

void QMAPluggableApplicationDelegate::applicationDidBecomeActiveNotificationHandler(
    const foundation::Notification& notification) {
    foundation::dispatchPreconditionOnMain("QMAPluggableApplicationDelegate");
    if (!qmcore::isPad()) return forwardDidBecomeActiveNotification(notification);
    // The delay holds this delegate weakly: a delegate released meanwhile hears nothing.
    std::weak_ptr<QMAPluggableApplicationDelegate> weak = weak_from_this();
    foundation::DispatchQueue::main()->asyncAfter(tabletBecameActiveDelay, [weak, notification] {
        if (auto strong = weak.lock()) strong->forwardDidBecomeActiveNotification(notification);
    });
}

void QMAPluggableApplicationDelegate::forwardDidBecomeActiveNotification(const foundation::Notification& notification) {
    for (const auto& service : lazyServices()) service->applicationDidBecomeActiveNotificationHandler(notification);
}

bool QMAPluggableApplicationDelegate::applicationContinueUserActivity(
    uikit::UIApplication& application, const std::shared_ptr<foundation::NSUserActivity>& userActivity,
    QMARestorationHandler& restorationHandler) {
    for (const auto& service : lazyServices())
        service->applicationContinueUserActivity(application, userActivity, restorationHandler);
    return true;
}

void QMAPluggableApplicationDelegate::applicationPerformActionForShortcutItem(
    uikit::UIApplication& application, const uikit::UIApplicationShortcutItem& shortcutItem,
    QMAShortcutCompletionHandler& completionHandler) {
    for (const auto& service : lazyServices())
        service->applicationPerformActionForShortcutItem(application, shortcutItem, completionHandler);
}

bool QMAPluggableApplicationDelegate::applicationShouldSaveApplicationState(uikit::UIApplication& application,
                                                                            foundation::NSKeyedArchiver& coder) {
    bool any = false;
    for (const auto& service : lazyServices())
        any = service->applicationShouldSaveApplicationState(application, coder) || any;
    return any;
}

bool QMAPluggableApplicationDelegate::applicationShouldRestoreApplicationState(uikit::UIApplication& application,
                                                                               foundation::NSKeyedUnarchiver& coder) {
    bool any = false;
    for (const auto& service : lazyServices())
        any = service->applicationShouldRestoreApplicationState(application, coder) || any;
    return any;
}

void QMAPluggableApplicationDelegate::applicationWillEncodeRestorableStateWithCoder(
    uikit::UIApplication& application, foundation::NSKeyedArchiver& coder) {
    for (const auto& service : lazyServices())
        service->applicationWillEncodeRestorableStateWithCoder(application, coder);
}

void QMAPluggableApplicationDelegate::applicationDidDecodeRestorableStateWithCoder(
    uikit::UIApplication& application, foundation::NSKeyedUnarchiver& coder) {
    for (const auto& service : lazyServices())
        service->applicationDidDecodeRestorableStateWithCoder(application, coder);
}

}  // namespace quelmoapp
