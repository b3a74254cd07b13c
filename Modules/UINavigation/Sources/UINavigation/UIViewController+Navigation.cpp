#include "Modules/UINavigation/Sources/UINavigation/UIViewController+Navigation.hpp"

#include <algorithm>

#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uinavigation {

namespace {

std::vector<UIViewControllerPtr> withoutController(const std::vector<UIViewControllerPtr>& controllers,
                                                   const UIViewControllerPtr& left) {
    std::vector<UIViewControllerPtr> kept;
    kept.reserve(controllers.size());
    for (const auto& controller : controllers) {
        if (controller != left) kept.push_back(controller);
    }
    return kept;
}

UIViewControllerPtr builtinTopmostViewController(const UIViewControllerPtr& controller) {
    if (auto* navigation = dynamic_cast<uikit::UINavigationController*>(controller.get())) {
        auto top = navigation->topViewController();
        return top ? topmostViewController(top) : controller;
    }
    if (auto* tabs = dynamic_cast<uikit::UITabBarController*>(controller.get())) {
        auto selected = tabs->selectedViewController();
        return selected ? topmostViewController(selected) : controller;
    }
    return controller;
}

std::vector<UIViewControllerPtr> builtinAllowedChildren(const UIViewControllerPtr& controller,
                                                        const UIViewControllerPtr& from) {
    if (auto* navigation = dynamic_cast<uikit::UINavigationController*>(controller.get())) {
        auto children = withoutController(navigation->viewControllers(), from);
        std::reverse(children.begin(), children.end());
        return children;
    }
    if (auto* tabs = dynamic_cast<uikit::UITabBarController*>(controller.get())) {
        return withoutController(tabs->viewControllers(), from);
    }
    return {};
}

// A navigation controller only pops: what covers it is dismissed by the presented
// controller's own step, which keeps the requested animation.
void builtinUnwind(const UIViewControllerPtr& controller, const UIViewControllerPtr& towards, bool animated) {
    if (auto* navigation = dynamic_cast<uikit::UINavigationController*>(controller.get())) {
        const auto& stack = navigation->viewControllers();
        if (std::find(stack.begin(), stack.end(), towards) != stack.end()) {
            navigation->popToViewController(towards, animated);
        } else {
            navigation->popToRootViewController(animated);
        }
        return;
    }
    if (auto* tabs = dynamic_cast<uikit::UITabBarController*>(controller.get())) {
        const auto& tabControllers = tabs->viewControllers();
        if (std::find(tabControllers.begin(), tabControllers.end(), towards) != tabControllers.end()) {
            tabs->setSelectedViewController(towards);
        }
    }
}

void stepTowards(const UIViewControllerPtr& controller, const UIViewControllerPtr& target, bool animated) {
    if (target->presentedViewController() == controller) {
        controller->dismiss(animated);
    } else {
        unwind(controller, target, animated);
    }
}

UIViewControllerPtr unwindingSearch(const UIViewControllerPtr& controller, const UIViewControllerPtr& from,
                                    const foundation::AnyHashable& wanted, bool animated) {
    for (const auto& child : allowedChildrenForUnwinding(controller, from)) {
        if (auto found = unwindingSearch(child, controller, wanted, animated)) {
            stepTowards(controller, child, animated);
            return found;
        }
    }
    if (identifier(*controller) == wanted) return controller;
    auto parent = controller->parent();
    if (parent && parent != from) {
        if (auto found = unwindingSearch(parent, controller, wanted, animated)) {
            stepTowards(controller, parent, animated);
            return found;
        }
    }
    if (!parent) {
        if (auto presenting = controller->presentingViewController()) {
            if (auto found = unwindingSearch(topmostViewController(presenting), controller, wanted, false)) {
                stepTowards(controller, presenting, animated);
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace

void setIdentifier(uikit::UIViewController& controller, foundation::AnyHashable identifier) {
    controller.setAssociatedValue(&viewControllerIdentifierKey, std::vector<foundation::AnyHashable>{identifier});
}

std::optional<foundation::AnyHashable> identifier(const uikit::UIViewController& controller) {
    auto list = controller.associatedValue<std::vector<foundation::AnyHashable>>(&viewControllerIdentifierKey);
    if (!list || list->empty()) return std::nullopt;
    return list->front();
}

UIViewControllerPtr NavigationUnwinding::controller() {
    auto* self = dynamic_cast<uikit::UIViewController*>(this);
    return self ? self->sharedController() : nullptr;
}

UIViewControllerPtr NavigationUnwinding::topmostViewController() { return builtinTopmostViewController(controller()); }

std::vector<UIViewControllerPtr> NavigationUnwinding::allowedChildrenForUnwinding(const UIViewControllerPtr& from) {
    return builtinAllowedChildren(controller(), from);
}

void NavigationUnwinding::unwind(const UIViewControllerPtr& towards, bool animated) {
    builtinUnwind(controller(), towards, animated);
}

UIViewControllerPtr topmostViewController(const UIViewControllerPtr& controller) {
    if (!controller) return nullptr;
    if (auto* own = dynamic_cast<NavigationUnwinding*>(controller.get())) return own->topmostViewController();
    return builtinTopmostViewController(controller);
}

std::vector<UIViewControllerPtr> allowedChildrenForUnwinding(const UIViewControllerPtr& controller,
                                                             const UIViewControllerPtr& from) {
    if (!controller) return {};
    if (auto* own = dynamic_cast<NavigationUnwinding*>(controller.get())) {
        return own->allowedChildrenForUnwinding(from);
    }
    return builtinAllowedChildren(controller, from);
}

void unwind(const UIViewControllerPtr& controller, const UIViewControllerPtr& towards, bool animated) {
    if (!controller || !towards) return;
    if (auto* own = dynamic_cast<NavigationUnwinding*>(controller.get())) {
        own->unwind(towards, animated);
        return;
    }
    builtinUnwind(controller, towards, animated);
}

UIViewControllerPtr unwindToControllerWithIdentifier(const UIViewControllerPtr& start,
                                                     const foundation::AnyHashable& identifier, bool animated) {
    foundation::dispatchPreconditionOnMain("back(to:animated:)");
    if (!start) return nullptr;
    return unwindingSearch(start, start, identifier, animated);
}

const std::shared_ptr<uikit::UINavigationController>& preRenderingNavigationController() {
    static auto* controller = new std::shared_ptr<uikit::UINavigationController>(
        uikit::UINavigationController::create(std::make_shared<uikit::UIViewController>()));
    return *controller;
}

const std::shared_ptr<uikit::UIWindow>& preRenderingWindow() {
    static auto* window = [] {
        auto* made = new std::shared_ptr<uikit::UIWindow>(uikit::UIWindow::create(uikit::CGRect{}));
        (*made)->setHidden(true);
        (*made)->setRootViewController(preRenderingNavigationController());
        return made;
    }();
    return *window;
}

void preLoadNavigationItemIfNeeded(const UIViewControllerPtr& controller) {
    if (!dynamic_cast<declarativeui::UIHostingController*>(controller.get())) return;
    foundation::dispatchPreconditionOnMain("preLoadNavigationItemIfNeeded");
    const auto& navigation = preRenderingNavigationController();
    const auto& window = preRenderingWindow();
    navigation->pushViewController(controller, false);
    window->setHidden(false);
    window->layoutIfNeeded();
    window->setHidden(true);
    navigation->popViewController(false);
    navigation->view()->layoutSubviews();
}

}  // namespace uinavigation
