#pragma once
// The custom modal transitions of overlays: a fade (0), a slide from the
// bottom edge (1) and a push from the right edge (2); any other type fades.
// The moving view is the presented one while presenting and the dismissed one
// while dismissing. Main thread only.

#include <cstdint>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace qmuiviewcontrollers {

class QMUIVCOverlayAnimatedTransitioning : public uikit::UIViewControllerAnimatedTransitioning {
public:
    QMUIVCOverlayAnimatedTransitioning(std::int32_t animationType, foundation::TimeInterval transitionDuration);

    foundation::TimeInterval transitionDuration(uikit::UIViewControllerContextTransitioning* context) override;
    void animateTransition(uikit::UIViewControllerContextTransitioning& context) override;
    void animationEnded(bool transitionCompleted) override;

    void animateFadeTransition(uikit::UIViewControllerContextTransitioning& context);
    void animateSlideTransition(uikit::UIViewControllerContextTransitioning& context);
    void animatePushPopTransition(uikit::UIViewControllerContextTransitioning& context);

    std::int32_t animationType() const { return animationType_; }
    void setAnimationType(std::int32_t type) { animationType_ = type; }
    foundation::TimeInterval transitionDuration() const { return transitionDuration_; }
    void setTransitionDuration(foundation::TimeInterval duration) { transitionDuration_ = duration; }
    bool isPresenting() const { return isPresenting_; }
    void setIsPresenting(bool presenting) { isPresenting_ = presenting; }

private:
    /// Slide and push: the destination starts at `offset` (presenting) and moves to the origin;
    /// dismissing, the source moves out to `offset`.
    void animateOffsetTransition(uikit::UIViewControllerContextTransitioning& context, uikit::CGPoint offset);

    std::int32_t animationType_;
    foundation::TimeInterval transitionDuration_;
    bool isPresenting_ = false;
};

}  // namespace qmuiviewcontrollers
