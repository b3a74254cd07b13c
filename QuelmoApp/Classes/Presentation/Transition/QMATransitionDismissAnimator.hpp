#pragma once
// Fades the card out. A dismissal the platform cancels completes as not done.

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace quelmoapp {

class QMATransitionDismissAnimator : public foundation::NSObject, public uikit::UIViewControllerAnimatedTransitioning {
public:
    static constexpr foundation::TimeInterval duration = 0.5;

    foundation::TimeInterval transitionDuration(uikit::UIViewControllerContextTransitioning* context) override;
    /// Completes the transition unless it was cancelled. A context without the controller
    /// being dismissed is a programming error.
    void animateTransition(uikit::UIViewControllerContextTransitioning& context) override;
};

}  // namespace quelmoapp
