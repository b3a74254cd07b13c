#include "Platform/UIKit/UIApplicationDelegate.hpp"

namespace uikit {

bool UIApplicationDelegate::applicationWillFinishLaunchingWithOptions(UIApplication&, const foundation::Value&) {
    return true;
}
bool UIApplicationDelegate::applicationDidFinishLaunchingWithOptions(UIApplication&, const foundation::Value&) {
    return true;
}
void UIApplicationDelegate::applicationWillEnterForeground(UIApplication&) {}
void UIApplicationDelegate::applicationDidEnterBackground(UIApplication&) {}
void UIApplicationDelegate::applicationDidBecomeActive(UIApplication&) {}
void UIApplicationDelegate::applicationWillResignActive(UIApplication&) {}
void UIApplicationDelegate::applicationProtectedDataWillBecomeUnavailable(UIApplication&) {}
void UIApplicationDelegate::applicationProtectedDataDidBecomeAvailable(UIApplication&) {}
void UIApplicationDelegate::applicationWillTerminate(UIApplication&) {}
void UIApplicationDelegate::applicationDidReceiveMemoryWarning(UIApplication&) {}

void UIApplicationDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication&,
                                                                                        const foundation::Data&) {}
void UIApplicationDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication&,
                                                                                        const foundation::ErrorPtr&) {}

void UIApplicationDelegate::applicationDidReceiveRemoteNotification(
    UIApplication&, const foundation::Value&,
    foundation::UniqueFunction<void(UIBackgroundFetchResult)> completionHandler) {
    if (completionHandler) completionHandler(UIBackgroundFetchResult::noData);
}

void UIApplicationDelegate::applicationPerformFetchWithCompletionHandler(
    UIApplication&, foundation::UniqueFunction<void(UIBackgroundFetchResult)> completionHandler) {
    if (completionHandler) completionHandler(UIBackgroundFetchResult::noData);
}

bool UIApplicationDelegate::applicationOpenURL(UIApplication&, const foundation::URL&,
                                               const foundation::Value::Dictionary&) {
    return false;
}

bool UIApplicationDelegate::applicationContinueUserActivity(UIApplication&,
                                                            const std::shared_ptr<foundation::NSUserActivity>&,
                                                            UIUserActivityRestorationHandler) {
    return false;
}

void UIApplicationDelegate::applicationPerformActionForShortcutItem(
    UIApplication&, const UIApplicationShortcutItem&, foundation::UniqueFunction<void(bool)> completionHandler) {
    if (completionHandler) completionHandler(false);
}

}  // namespace uikit
