/*
 * Hands UIKit an animator for each presentation and dismissal of an overlay, a fade from one
 * helper and a push from the other. Every request builds a new animator with its direction already
 * set, so transitions share no state.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOverlayTransitionHelper/QMUIVCOverlayTransitionHelper.hpp"

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOverlayTransitionHelper/QMUIVCOverlayAnimatedTransitioning.hpp"

namespace qmuiviewcontrollers {

namespace {

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> makeOverlayAnimator(std::int32_t type, bool presenting) {
    auto animator = std::make_shared<QMUIVCOverlayAnimatedTransitioning>(type, QMUIVCOverlayTransitionDuration);
    // A new animator counts as dismissing until told otherwise, so the direction is set before it
    // is handed out.
    animator->setIsPresenting(presenting);
    return animator;
}

}  // namespace

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning>
QMUIVCOverlayTransitionHelper::animationControllerForPresented(const uikit::UIViewControllerPtr&,
                                                               const uikit::UIViewControllerPtr&,
                                                               const uikit::UIViewControllerPtr&) {
    // Type 0 is the fade. The controllers passed in are ignored because the animator takes its
    // views from the transition context.
    return makeOverlayAnimator(0, true);
}

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning>
QMUIVCOverlayTransitionHelper::animationControllerForDismissed(const uikit::UIViewControllerPtr&) {
    // Uses the same type as the presentation, so the overlay leaves the way it came.
    return makeOverlayAnimator(0, false);
}

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning>
QMUIVCOverlayPushTransitionHelper::animationControllerForPresented(const uikit::UIViewControllerPtr&,
                                                                   const uikit::UIViewControllerPtr&,
                                                                   const uikit::UIViewControllerPtr&) {
    // Type 2 is the push, entering from the right edge.
    return makeOverlayAnimator(2, true);
}

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning>
QMUIVCOverlayPushTransitionHelper::animationControllerForDismissed(const uikit::UIViewControllerPtr&) {
    // With the direction reversed, the overlay moves back out to the right.
    return makeOverlayAnimator(2, false);
}

}  // namespace qmuiviewcontrollers
