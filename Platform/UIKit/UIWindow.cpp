#include "Platform/UIKit/UIWindow.hpp"

#include <algorithm>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace uikit {

namespace {

struct WindowRegistry {
    std::vector<std::shared_ptr<UIWindow>> visible;  // strong: visible windows stay alive
    std::weak_ptr<UIWindow> key;
};

WindowRegistry& registry() {
    static auto* r = new WindowRegistry();
    return *r;
}

}  // namespace

UIWindow::UIWindow() : UIWindow(UIScreen::mainScreen().bounds()) {}

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
    // Windows start hidden, as the platform's do.
    hidden_ = true;
    layer()->setHidden(true);
    windowHost_ = this;
    detail::setFirstResponderDidChangeHandler(&UIKeyboard::update);
}

std::shared_ptr<UIWindow> UIWindow::hostWindow() const { return std::static_pointer_cast<UIWindow>(sharedView()); }

UIWindow::~UIWindow() = default;

std::shared_ptr<UIWindow> UIWindow::create(std::optional<CGRect> frame) {
    return frame ? std::make_shared<UIWindow>(*frame) : std::make_shared<UIWindow>();
}

void UIWindow::setWindowHidden(bool hidden) {
    foundation::dispatchPreconditionOnMain("UIWindow.setHidden");
    hidden_ = hidden;
    layer()->setHidden(hidden);
    auto self = std::static_pointer_cast<UIWindow>(sharedView());
    auto& list = registry().visible;
    auto it = std::find(list.begin(), list.end(), self);
    if (hidden) {
        if (it != list.end()) list.erase(it);
        if (rootViewController_) UIWindowInstallRootViewController(*this, nullptr, rootViewController_);
        if (registry().key.lock() == self) {
            registry().key.reset();
            resignKeyWindow();
        }
        return;
    }
    if (it == list.end()) list.push_back(self);
    // A root installed while hidden appears now.
    if (rootViewController_) UIWindowInstallRootViewController(*this, nullptr, rootViewController_);
    propagateTraitChange();
    setNeedsLayout();
}

void UIWindow::makeKeyWindow() {
    foundation::dispatchPreconditionOnMain("UIWindow.makeKey");
    auto self = std::static_pointer_cast<UIWindow>(sharedView());
    auto old = registry().key.lock();
    if (old == self) return;
    registry().key = self;
    if (old) old->resignKeyWindow();
    becomeKeyWindow();
}

void UIWindow::makeKeyAndVisible() {
    setWindowHidden(false);
    makeKeyWindow();
}

bool UIWindow::isKeyWindow() const { return registry().key.lock().get() == this; }

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    foundation::dispatchPreconditionOnMain("UIWindow.setRootViewController");
    auto old = std::move(rootViewController_);
    rootViewController_ = std::move(controller);
    if (old != rootViewController_) UIWindowInstallRootViewController(*this, old, rootViewController_);
}

namespace {

UIEdgeInsets defaultWindowSafeAreaInsets() {
    // A notched phone in portrait: the status bar and sensor housing above, the home indicator below.
    auto screen = UIScreen::mainScreen().bounds();
    if (screen.height() >= 812) return {47, 0, 34, 0};
    return {20, 0, 0, 0};
}

}  // namespace

UIEdgeInsets UIWindow::safeAreaInsets() const {
    if (safeAreaInsets_) return *safeAreaInsets_;
    return defaultWindowSafeAreaInsets();
}

void UIWindow::setSafeAreaInsets(std::optional<UIEdgeInsets> insets) {
    safeAreaInsets_ = insets;
    setNeedsLayout();
}

CGRect UIWindow::statusBarFrame() const { return {0, 0, bounds().width(), safeAreaInsets().top}; }

std::shared_ptr<UIWindow> UIWindow::keyWindow() {
    auto key = registry().key.lock();
    if (key && std::find(registry().visible.begin(), registry().visible.end(), key) != registry().visible.end()) {
        return key;
    }
    return nullptr;
}

std::vector<std::shared_ptr<UIWindow>> UIWindow::visibleWindows() { return registry().visible; }

std::vector<UIViewPtr> detail::visibleWindowViews() {
    return std::vector<UIViewPtr>(registry().visible.begin(), registry().visible.end());
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const { return UIWindow::visibleWindows(); }

CGRect UIApplication::statusBarFrame() const {
    return {0, 0, UIScreen::mainScreen().bounds().width(), defaultWindowSafeAreaInsets().top};
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const {
    for (const auto& window : UIWindow::visibleWindows()) {
        if (window->isKeyWindow()) return window;
    }
    return nullptr;
}

}  // namespace uikit
