#pragma once
// Transitioning delegates of the overlays: a fade, or a push from the right,
// each 0.3 s in and out. No interaction and no presentation controller.

#include <memory>

#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace qmuiviewcontrollers {

inline constexpr double QMUIVCOverlayTransitionDuration = 0.3;

class QMUIVCOverlayTransitionHelper : public uikit::UIViewControllerTransitioningDelegate {
public:
    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
        const uikit::UIViewControllerPtr& source) override;
    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const uikit::UIViewControllerPtr& dismissed) override;
};

class QMUIVCOverlayPushTransitionHelper : public uikit::UIViewControllerTransitioningDelegate {
public:
    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
        const uikit::UIViewControllerPtr& source) override;
    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const uikit::UIViewControllerPtr& dismissed) override;
};

}  // namespace qmuiviewcontrollers
