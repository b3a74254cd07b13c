#pragma once
// What the application delegate's launch reaches beyond itself, one call per
// step, so the delegate keeps only the order and its own duties. The defaults
// call the shared instances of the system; tests record the calls instead.
// Collaborators that arrive with their own features (the user-pool client,
// the push helpers, the shortcut handler) are steps whose default does
// nothing yet.
// Main thread.

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIApplicationDelegate.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAApplicationService.hpp"

namespace quelmoapp {

/// The twelve application services in their fixed order.
std::vector<QMAApplicationServicePtr> quelmoApplicationServices();

/// The launch's appearance: the navigation bar, slider, toolbar and its buttons, table
/// cells, activity indicator and switch proxies.
void setupQuelmoAppearance();

/// The map SDK's key, a setting of the build.
std::string quelmoMapsAPIKey();

class QMAAppDelegateEnvironment {
public:
    virtual ~QMAAppDelegateEnvironment() = default;

    // Will finish launching.
    virtual void setupFirebase();
    virtual bool datadogTrackingEnabled();
    virtual void configureDatadog();
    virtual void installCustomLoggers();
    virtual std::vector<QMAApplicationServicePtr> makeServices() { return quelmoApplicationServices(); }
    virtual void createNotificationAndShortcutHelpers() {}
    virtual void setClientIdentifier(const std::string& clientIdentifier);
    virtual void createImageService();
    virtual void setupAppearance() { setupQuelmoAppearance(); }
    virtual void provideMapsAPIKey();
    virtual void configureUserPool() {}

    // Did finish launching.
    virtual void setDeepLinkColdstartFlag(bool coldStart);
    /// "cold" at launch, "warm" on each return to the foreground.
    virtual void trackStartupEvent(const std::string& startupEvent);
    virtual void deleteNonUserRelatedListings();
    virtual void startAdClient();
    virtual uikit::UIViewControllerPtr makeRootViewController();

    // The other callbacks' duties.
    virtual void requestProvisionalNotificationAuthorization() {}
    /// The topmost controller shown (null when an alert is on top).
    virtual uikit::UIViewControllerPtr topViewController();
    virtual void unwindViewControllerHierarchy();
    /// Runs the quick action; the handler's answer reaches `completion`. Without a shortcut
    /// handler the action is reported as not handled.
    virtual void handleShortcutItem(const std::string& type, foundation::UniqueFunction<void(bool)> completion);
    /// The deep-link state and the launch-operation queue start afresh.
    virtual void didEnterBackgroundCleanups();
    virtual void stopLocationMonitoring();
    virtual void cleanupImageCache();
    virtual void handleDidRegisterForRemoteNotificationsWithDeviceToken(const foundation::Data& /*token*/) {}
    virtual void handleDidFailToRegisterForRemoteNotificationsWithError(const foundation::ErrorPtr& /*error*/) {}
};

}  // namespace quelmoapp
