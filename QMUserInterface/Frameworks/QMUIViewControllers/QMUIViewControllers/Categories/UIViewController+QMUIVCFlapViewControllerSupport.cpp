/*
 * Climbs a controller's parent chain and tests each ancestor with a dynamic cast. The search
 * starts at the parent, so a flap container asked about itself gets the one enclosing it, or null.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/Categories/UIViewController+QMUIVCFlapViewControllerSupport.hpp"

namespace qmuiviewcontrollers {

std::shared_ptr<QMUIVCFlapViewController> findAncestralFlapViewControllerFromChildController(
    const uikit::UIViewController& controller) {
    for (auto ancestor = controller.parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto flap = std::dynamic_pointer_cast<QMUIVCFlapViewController>(ancestor)) return flap;
    }
    return nullptr;
}

std::shared_ptr<QMUIVCFlapViewController> flapViewController(const uikit::UIViewController& controller) {
    return findAncestralFlapViewControllerFromChildController(controller);
}

}  // namespace qmuiviewcontrollers
