/*
 * Opens the terms or the privacy policy from the block's two button actions. Each action passes
 * its stored address and a localized title to openURLInWebView, which presents the browser or
 * shows an alert.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Views/QMUIVCAnnotationHeaderView.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"

namespace qmuiviewcontrollers {

// Without a stored address the tap does nothing, not even an alert.
void QMUIVCPrivacyPolicyHeaderView::gtcAction(const std::shared_ptr<foundation::NSObject>&) {
    if (gtcURL_) openURLInWebView(*gtcURL_, formApplicationText("label.generalTermsAndConditions"));
}

void QMUIVCPrivacyPolicyHeaderView::privacyPolicyAction(const std::shared_ptr<foundation::NSObject>&) {
    if (privacyPolicyURL_) openURLInWebView(*privacyPolicyURL_, formApplicationText("label.privacyPolicy"));
}

void QMUIVCPrivacyPolicyHeaderView::openURLInWebView(const foundation::URL& url, const std::string& title) {
    // Checked first, since everything below creates or presents UIKit objects.
    foundation::dispatchPreconditionOnMain("QMUIVCPrivacyPolicyHeaderView");
    auto browser = QMUIVCBrowserViewController::createBrowserWithRequest(foundation::URLRequest(url), title);
    if (!browser) {
        // The browser opens https addresses only.
        QMUIAlerts::showInvalidUrlAlert();
        return;
    }
    // Both styles must be set before present, which reads them when the transition starts.
    browser->setModalTransitionStyle(uikit::UIModalTransitionStyle::flipHorizontal);
    browser->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    // With no controller to present on, the browser is simply released.
    if (auto top = QMUIAlerts::topViewController()) top->present(browser, true);
}

}  // namespace qmuiviewcontrollers
