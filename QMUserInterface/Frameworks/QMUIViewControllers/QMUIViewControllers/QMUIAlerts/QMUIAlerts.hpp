#pragma once
// The standard one-button alerts, shown on the top-most presented controller
// of the key window, and the unwinding of the presentation and navigation
// hierarchy back to the root screens. Three of the alerts are guarded: while
// one of them is on screen, another guarded alert is dropped, not queued.
// Nothing is ever presented on an alert. Main thread only.

#include <memory>

#include "Platform/Foundation/Function.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace qmuiviewcontrollers {

class QMUIAlerts final {
public:
    QMUIAlerts() = delete;

    /// From the key window's root controller along the presented controllers to the last one;
    /// null without a key window.
    static uikit::UIViewControllerPtr retrieveTopViewController();
    /// Pops, without animation, every navigation stack among the children of `child` and below.
    static void unwindViewControllerHierarchyForChild(const uikit::UIViewControllerPtr& child);
    /// retrieveTopViewController, but null when that controller is an alert.
    static uikit::UIViewControllerPtr topViewController();
    /// As topViewController; when an alert is on top it first logs that line (info) to the named log file.
    static uikit::UIViewControllerPtr topViewControllerLoggedTo(const std::string& logFileName);
    /// Dismisses an alert on top (animated, then the completion) and answers true; false and
    /// nothing else when no alert is on top.
    static bool dismissUIAlertControllerWithCompletionHandler(foundation::UniqueFunction<void()> completion);
    /// Dismisses everything presented over the key window's root and pops its navigation stacks.
    static void unwindViewControllerHierarchy();

    static void showUntrustedCertificateAlert();
    static void showNoNetworkAlert();
    static void showDataReceptionFailedAlert();
    static void showGeneralErrorAlert();
    static void showAccessForbiddenAlert();
    static void showUnknownUserAlert();
    static void showDetailpageNotInDBAlert();
    static void showDeepLinkNoProcessibilityAlert();
    static void showInvalidUrlAlert();
};

}  // namespace qmuiviewcontrollers
