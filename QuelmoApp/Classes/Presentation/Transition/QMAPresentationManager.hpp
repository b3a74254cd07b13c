#pragma once
// The transitioning delegate of application-wide pages shown as a card: each
// call hands out a new presentation controller or animator, nothing is shared
// between presentations. A presented controller holds its transitioning
// delegate weakly, so whoever presents keeps the manager for the presentation.

#include <memory>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace quelmoapp {

class QMAPresentationManager : public foundation::NSObject, public uikit::UIViewControllerTransitioningDelegate {
public:
    /// A new QMADetailPresentationController; the source is not used.
    std::shared_ptr<uikit::UIPresentationController> presentationControllerForPresented(
        const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
        const uikit::UIViewControllerPtr& source) override;
    /// A new QMATransitionPresentationAnimator.
    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
        const uikit::UIViewControllerPtr& source) override;
    /// A new QMATransitionDismissAnimator.
    std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const uikit::UIViewControllerPtr& dismissed) override;
};

}  // namespace quelmoapp
