#include "TestSupport/Screen/PhoneScreen.hpp"

#include "Platform/UIKit/UIScreen.hpp"
#include "TestSupport/Harness.hpp"

namespace quelmo::test {

void PhoneScreen::prepare() {
    clock_ = &useManualClock();
    uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
    uikit::UIScreen::mainScreen().setScale(3);
}

bool PhoneScreen::start(Options options) {
    prepare();
    window_ = uikit::UIWindow::create();
    if (options.prepareWindow) options.prepareWindow(*window_);
    window_->makeKeyAndVisible();
    if (options.root) window_->setRootViewController(options.root);
    return settle();
}

bool PhoneScreen::settle() const { return uikit::settle(); }

std::vector<uikit::UIScreenAuditFinding> PhoneScreen::audit(const uikit::UIScreenAuditOptions& options) const {
    return uikit::auditScreen(window_, options);
}

}  // namespace quelmo::test
