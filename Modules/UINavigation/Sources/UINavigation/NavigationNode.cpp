#include "Modules/UINavigation/Sources/UINavigation/NavigationNode.hpp"

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"

namespace uinavigation::detail {

void nodeIsNotImplemented() { foundation::fatalError("Not implemented"); }

void builderMadeNothing() { foundation::fatalError("A navigation node's builder made no view controller"); }

void pushBuilt(uikit::UINavigationController& navigation, const UIViewControllerPtr& controller, bool animated) {
    foundation::dispatchPreconditionOnMain("push(_:animated:)");
    preLoadNavigationItemIfNeeded(controller);
    navigation.pushViewController(controller, animated);
}

void pushBuiltList(uikit::UINavigationController& navigation, std::vector<UIViewControllerPtr> controllers,
                   bool animated) {
    foundation::dispatchPreconditionOnMain("push(_:animated:)");
    auto stack = navigation.viewControllers();
    stack.insert(stack.end(), controllers.begin(), controllers.end());
    if (!stack.empty()) preLoadNavigationItemIfNeeded(stack.back());
    navigation.setViewControllers(std::move(stack), animated);
}

}  // namespace uinavigation::detail
