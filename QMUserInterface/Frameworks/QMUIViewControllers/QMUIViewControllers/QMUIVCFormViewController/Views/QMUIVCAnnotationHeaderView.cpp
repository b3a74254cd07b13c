#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Views/QMUIVCAnnotationHeaderView.hpp"

#include <mutex>

#include "Platform/Foundation/MainThread.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"

namespace qmuiviewcontrollers {

namespace {

QMUIVCFormLinkOpener& installedFormLinkOpener() {
    static auto* opener = new QMUIVCFormLinkOpener();
    return *opener;
}

}  // namespace

void setFormLinkOpener(QMUIVCFormLinkOpener opener) {
    foundation::dispatchPreconditionOnMain("setFormLinkOpener");
    installedFormLinkOpener() = std::move(opener);
}

void QMUIVCPrivacyPolicyHeaderView::gtcAction(const std::shared_ptr<foundation::NSObject>&) {
    if (gtcURL_) openURLInWebView(*gtcURL_, formApplicationText("label.generalTermsAndConditions"));
}

void QMUIVCPrivacyPolicyHeaderView::privacyPolicyAction(const std::shared_ptr<foundation::NSObject>&) {
    if (privacyPolicyURL_) openURLInWebView(*privacyPolicyURL_, formApplicationText("label.privacyPolicy"));
}

void QMUIVCPrivacyPolicyHeaderView::openURLInWebView(const foundation::URL& url, const std::string& title) {
    foundation::dispatchPreconditionOnMain("QMUIVCPrivacyPolicyHeaderView");
    // The browser opens https addresses only; any other gets the invalid-address alert.
    if (url.scheme() != "https") {
        QMUIAlerts::showInvalidUrlAlert();
        return;
    }
    if (const auto& opener = installedFormLinkOpener()) opener(url, title);
}

}  // namespace qmuiviewcontrollers
