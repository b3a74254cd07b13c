/*
 * Follows the chain of presented controllers from the key window's root to its end. The result is
 * also null without a key window or a root, so callers must check it.
 */
#include "QuelmoApp/Classes/UIKitExtensions/QMUIAlertsTopViewController.hpp"

#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr qmuiAlertsTopViewController() {
    auto window = uikit::UIWindow::keyWindow();
    if (!window) return nullptr;
    uikit::UIViewControllerPtr top = window->rootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    if (std::dynamic_pointer_cast<uikit::UIAlertController>(top)) return nullptr;
    return top;
}

}  // namespace quelmoapp
