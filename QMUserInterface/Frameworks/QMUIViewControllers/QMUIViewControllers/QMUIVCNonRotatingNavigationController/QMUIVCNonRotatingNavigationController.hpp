#pragma once
// A navigation controller that allows portrait only, for screens presented modally.

#include <memory>

#include "Platform/UIKit/UINavigationController.hpp"

namespace qmuiviewcontrollers {

class QMUIVCNonRotatingNavigationController : public uikit::UINavigationController {
public:
    QMUIVCNonRotatingNavigationController() = default;
    explicit QMUIVCNonRotatingNavigationController(uikit::UICoder& coder) : uikit::UINavigationController(coder) {}
    /// A portrait-only stack over `rootViewController`.
    static std::shared_ptr<QMUIVCNonRotatingNavigationController> create(uikit::UIViewControllerPtr rootViewController);

    unsigned long supportedInterfaceOrientations() const override;
};

}  // namespace qmuiviewcontrollers
