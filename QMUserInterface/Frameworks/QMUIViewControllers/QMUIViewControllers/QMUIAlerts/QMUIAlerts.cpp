/*
 * Shows localized one-button alerts on the top-most presented controller and takes the interface
 * back to its root screens. The show methods pass a pair of text keys to a guarded or an unguarded
 * helper, and both end in the same presenting function, which gives up when there is no window or
 * an alert is already on top. One process-wide flag links the guarded alerts. It is set before
 * presenting and cleared by the alert's button, by a failed presentation, or by the methods here
 * that dismiss in code.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"

#include <sstream>
#include <string>
#include <string_view>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/Categories/UIWindow+Additions.hpp"

namespace qmuiviewcontrollers {

namespace {

// True while a guarded alert is considered on screen; main thread only, so unlocked.
bool& standardAlertVisibleFlag() {
    static bool visible = false;
    return visible;
}

// Without a main bundle the key itself becomes the text, so the alert can still be shown.
std::string standardAlertLocalizedText(std::string_view key) {
    auto bundle = foundation::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, "") : std::string(key);
}

// Presents the one-button alert on the top controller; answers whether it went on screen.
bool presentStandardAlert(std::string_view titleKey, std::string_view messageKey, bool guarded) {
    // Null when an alert is already on top, so an unguarded alert is dropped then as well.
    auto presenter = QMUIAlerts::topViewController();
    if (!presenter) return false;
    auto alert = uikit::UIAlertController::alertControllerWithTitle(standardAlertLocalizedText(titleKey),
                                                                    standardAlertLocalizedText(messageKey),
                                                                    uikit::UIAlertControllerStyle::alert);
    // Stays empty for an unguarded alert, whose button must not touch the flag that belongs to the
    // guarded ones.
    uikit::UIAlertAction::Handler handler;
    if (guarded) handler = [](uikit::UIAlertAction&) { standardAlertVisibleFlag() = false; };
    alert->addAction(uikit::UIAlertAction::actionWithTitle(
        standardAlertLocalizedText("button.ok"), uikit::UIAlertActionStyle::defaultStyle, std::move(handler)));
    presenter->present(alert, true, [] {});
    // A presenter that is busy or off screen refuses the alert.
    return presenter->presentedViewController() == alert;
}

void showUnguardedStandardAlert(std::string_view titleKey, std::string_view messageKey) {
    foundation::dispatchPreconditionOnMain("QMUIAlerts");
    presentStandardAlert(titleKey, messageKey, false);
}

// The flag goes up before presenting and comes down again if nothing was shown. For example, with
// an unguarded alert on top the flag is still false, the presentation fails, and the flag returns
// to false, so the next guarded alert gets its chance.
void showGuardedStandardAlert(std::string_view titleKey, std::string_view messageKey) {
    foundation::dispatchPreconditionOnMain("QMUIAlerts");
    auto& visible = standardAlertVisibleFlag();
    if (visible) return;
    visible = true;
    // An alert that found no presenter is not on screen: later alerts must still show.
    if (!presentStandardAlert(titleKey, messageKey, true)) visible = false;
}

// A null controller is not an alert: the cast of a null pointer gives null.
bool isAlertController(const uikit::UIViewControllerPtr& controller) {
    return dynamic_cast<uikit::UIAlertController*>(controller.get()) != nullptr;
}

// The stack around the controller is tried first. This is how a navigation controller gets popped
// when the walk has only reached the screens inside it. The second branch serves a navigation
// controller that sits in no other stack. The controller must not be null.
void popNavigationStackToRoot(const uikit::UIViewControllerPtr& controller) {
    if (auto navigation = controller->navigationController()) {
        navigation->popToRootViewController(false);
    } else if (auto* own = dynamic_cast<uikit::UINavigationController*>(controller.get())) {
        own->popToRootViewController(false);
    }
}

}  // namespace

uikit::UIViewControllerPtr QMUIAlerts::retrieveTopViewController() {
    foundation::dispatchPreconditionOnMain("QMUIAlerts::retrieveTopViewController");
    auto window = qmuicontrols::keyWindow();
    if (!window) return nullptr;
    auto top = window->rootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

// Pops at each child before descending into it, so the next level lists the children as the pop
// left them. Given a navigation controller as `child`, it pops that stack too, through the screens
// it contains.
void QMUIAlerts::unwindViewControllerHierarchyForChild(const uikit::UIViewControllerPtr& child) {
    if (!child) return;
    // A copy: popping changes the children of navigation controllers.
    const auto children = child->children();
    for (const auto& controller : children) {
        popNavigationStackToRoot(controller);
        unwindViewControllerHierarchyForChild(controller);
    }
}

uikit::UIViewControllerPtr QMUIAlerts::topViewController() {
    auto top = retrieveTopViewController();
    return isAlertController(top) ? nullptr : top;
}

uikit::UIViewControllerPtr QMUIAlerts::topViewControllerLoggedTo(const std::string& logFileName) {
    auto top = retrieveTopViewController();
    // A null top is not an alert, so it is returned here without a log line.
    if (!isAlertController(top)) return top;
    std::ostringstream description;
    description << "<" << top->className() << ": " << static_cast<const void*>(top.get()) << ">";
    qmcore::QMCLog::logToFile(logFileName, qmcore::QMCLogType::info,
                              "Retrieved TopViewController: '%s' is of class UIAlertController! Return nil!",
                              description.str().c_str());
    return nullptr;
}

bool QMUIAlerts::dismissUIAlertControllerWithCompletionHandler(foundation::UniqueFunction<void()> completion) {
    auto top = retrieveTopViewController();
    // The completion is discarded without being run when no alert is on top.
    if (!isAlertController(top)) return false;
    top->dismiss(true, std::move(completion));
    // Dismissing in code does not run the button's handler, so the flag is cleared here; left set,
    // it would block later guarded alerts.
    standardAlertVisibleFlag() = false;
    return true;
}

void QMUIAlerts::unwindViewControllerHierarchy() {
    auto base = retrieveTopViewController();
    // Follows the presenters down to the bottom of the chain. If the root presents A and A
    // presents B, `base` goes from B to A to the root, and one dismissal on the root removes both.
    if (base && base->presentingViewController()) {
        while (auto presenting = base->presentingViewController()) base = presenting;
        base->dismiss(true);
    }
    if (base) {
        // A navigation controller at the bottom pops its own stack, animated. Other containers,
        // such as a tab bar controller, have the stacks among their children popped without
        // animation.
        if (auto* navigation = dynamic_cast<uikit::UINavigationController*>(base.get())) {
            navigation->popToRootViewController(true);
        } else {
            const auto children = base->children();
            for (const auto& child : children) unwindViewControllerHierarchyForChild(child);
        }
    }
    // A guarded alert may have been in the dismissed chain, and its button handler will not run
    // any more.
    standardAlertVisibleFlag() = false;
}

// Unguarded alerts neither read nor set the flag; they only need a top controller that is not an
// alert.
void QMUIAlerts::showUntrustedCertificateAlert() {
    showUnguardedStandardAlert("alertUntrustedCertificateTitle", "alertUntrustedCertificateMessage");
}
void QMUIAlerts::showNoNetworkAlert() { showGuardedStandardAlert("alertNoNetworkTitle", "alertNoNetworkMessage"); }
void QMUIAlerts::showDataReceptionFailedAlert() {
    showGuardedStandardAlert("alertDataReceptionFailedTitle", "alertDataReceptionFailedMessage");
}
void QMUIAlerts::showGeneralErrorAlert() {
    showGuardedStandardAlert("alertGeneralErrorTitle", "alertGeneralErrorMessage");
}
void QMUIAlerts::showAccessForbiddenAlert() {
    showUnguardedStandardAlert("alertAccessForbiddenTitle", "alertAccessForbiddenMessage");
}
void QMUIAlerts::showUnknownUserAlert() {
    showUnguardedStandardAlert("alertUnknownUserTitle", "alertUnknownUserMessage");
}
void QMUIAlerts::showDetailpageNotInDBAlert() {
    showUnguardedStandardAlert("alertDetailpageNotInDBErrorTitle", "alertDetailpageNotInDBErrorMessage");
}
void QMUIAlerts::showDeepLinkNoProcessibilityAlert() {
    showUnguardedStandardAlert("alertDeepLinkNoProcessibilityAlertTitle", "alertDeepLinkNoProcessibilityAlertMessage");
}
void QMUIAlerts::showInvalidUrlAlert() { showUnguardedStandardAlert("alertInvalidUrlTitle", "alertInvalidUrlMessage"); }

}  // namespace qmuiviewcontrollers
