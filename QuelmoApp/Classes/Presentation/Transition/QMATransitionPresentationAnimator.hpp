#pragma once
// Grows the card from a tenth of its size to full size, with a soft shadow and
// rounded corners. The card's frame comes from the presentation controller's layout.

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace quelmoapp {

class QMATransitionPresentationAnimator : public foundation::NSObject,
                                          public uikit::UIViewControllerAnimatedTransitioning {
public:
    static constexpr foundation::TimeInterval duration = 0.3;
    static constexpr uikit::CGFloat initialScale = 0.1;
    static constexpr uikit::CGFloat cornerRadius = 4;

    foundation::TimeInterval transitionDuration(uikit::UIViewControllerContextTransitioning* context) override;
    /// Completes the transition with the animation's finished flag. A context without the
    /// controller being presented is a programming error.
    void animateTransition(uikit::UIViewControllerContextTransitioning& context) override;
};

}  // namespace quelmoapp
