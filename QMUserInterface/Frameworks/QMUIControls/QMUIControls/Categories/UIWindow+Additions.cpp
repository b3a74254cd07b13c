#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/Categories/UIWindow+Additions.hpp"

#include "Platform/UIKit/UIApplication.hpp"

namespace qmuicontrols {

namespace {

uikit::CGRect currentStatusBarFrame() {
    if (auto window = keyWindow()) return window->statusBarFrame();
    return uikit::UIApplication::sharedApplication()->statusBarFrame();
}

}  // namespace

std::shared_ptr<uikit::UIWindow> keyWindow() {
    for (const auto& window : uikit::UIApplication::sharedApplication()->windows()) {
        if (window->isKeyWindow()) return window;
    }
    return nullptr;
}

uikit::CGFloat statusBarHeight() { return currentStatusBarFrame().height(); }

uikit::CGFloat statusBarWidth() { return currentStatusBarFrame().width(); }

uikit::CGFloat statusBarHeightOffset() { return statusBarHeight() - 50; }

}  // namespace qmuicontrols
