#pragma once
// Lets any controller find the flap container it is embedded in.

#include <memory>

#include "Platform/UIKit/UIViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCFlapViewController.hpp"

namespace qmuiviewcontrollers {

/// The nearest ancestor of `controller` that is a flap container (never `controller` itself).
std::shared_ptr<QMUIVCFlapViewController> flapViewController(const uikit::UIViewController& controller);
/// Walks up the parents of `controller`; null when the chain ends without a flap container.
std::shared_ptr<QMUIVCFlapViewController> findAncestralFlapViewControllerFromChildController(
    const uikit::UIViewController& controller);

}  // namespace qmuiviewcontrollers
