/*
 * Builds a navigation stack whose orientation answer is fixed to portrait, whatever screens are on
 * it.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCNonRotatingNavigationController/QMUIVCNonRotatingNavigationController.hpp"

namespace qmuiviewcontrollers {

std::shared_ptr<QMUIVCNonRotatingNavigationController> QMUIVCNonRotatingNavigationController::create(
    uikit::UIViewControllerPtr rootViewController) {
    auto navigation = std::make_shared<QMUIVCNonRotatingNavigationController>();
    // A null root leaves the stack empty, so no null controller gets into the list.
    if (rootViewController) navigation->setViewControllers({std::move(rootViewController)});
    return navigation;
}

unsigned long QMUIVCNonRotatingNavigationController::supportedInterfaceOrientations() const {
    return uikit::UIInterfaceOrientationMaskPortrait;
}

}  // namespace qmuiviewcontrollers
