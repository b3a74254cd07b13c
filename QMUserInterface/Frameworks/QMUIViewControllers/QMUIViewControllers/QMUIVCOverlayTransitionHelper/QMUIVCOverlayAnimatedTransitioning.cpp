/*
 * Animates the appearing and leaving of an overlay. animateTransition picks a fade or a move by
 * type; slide and push differ only in their offset and share animateOffsetTransition. The
 * direction must be set before the animation starts, as it decides which view moves and is copied
 * at the start. Every path ends by completing the context from the animation's completion block,
 * without which UIKit would regard the transition as still running.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOverlayTransitionHelper/QMUIVCOverlayAnimatedTransitioning.hpp"

#include <memory>

#include "Platform/UIKit/UIScreen.hpp"

namespace qmuiviewcontrollers {

namespace {

// The transition helpers pass these values as bare numbers, 0 and 2, so renumbering them would
// change which animation runs.
enum OverlayAnimationKind : std::int32_t {
    overlayAnimationFade = 0,
    overlayAnimationSlide = 1,
    overlayAnimationPush = 2
};

// Animation blocks capture this struct by value, which keeps the views alive until they finish.
// Any of the three may be null.
struct OverlayTransitionViews {
    uikit::UIViewPtr container;
    uikit::UIViewPtr source;
    uikit::UIViewPtr destination;
};

// The roles follow the transition, not the overlay: when presenting the overlay is the
// destination, when dismissing it is the source.
OverlayTransitionViews overlayTransitionViews(uikit::UIViewControllerContextTransitioning& context) {
    OverlayTransitionViews views;
    views.container = context.containerView();
    if (auto from = context.viewControllerForKey(uikit::UITransitionContextKey::from)) views.source = from->view();
    if (auto to = context.viewControllerForKey(uikit::UITransitionContextKey::to)) views.destination = to->view();
    return views;
}

// Puts the moving view on top of the container.
void addOverlayMovingView(const OverlayTransitionViews& views, const uikit::UIViewPtr& moving) {
    // For a view already in the container, addSubview brings it to the front, which is what a
    // dismissal relies on.
    if (views.container && moving) views.container->addSubview(moving);
}

}  // namespace

QMUIVCOverlayAnimatedTransitioning::QMUIVCOverlayAnimatedTransitioning(std::int32_t animationType,
                                                                       foundation::TimeInterval transitionDuration)
    : animationType_(animationType), transitionDuration_(transitionDuration) {}

foundation::TimeInterval QMUIVCOverlayAnimatedTransitioning::transitionDuration(
    uikit::UIViewControllerContextTransitioning*) {
    // The animations below use the same field, so the time reported to UIKit matches the time they
    // take.
    return transitionDuration_;
}

void QMUIVCOverlayAnimatedTransitioning::animateTransition(uikit::UIViewControllerContextTransitioning& context) {
    switch (animationType_) {
        case overlayAnimationPush:
            return animatePushPopTransition(context);
        case overlayAnimationSlide:
            return animateSlideTransition(context);
        default:
            return animateFadeTransition(context);
    }
}

void QMUIVCOverlayAnimatedTransitioning::animationEnded(bool) {}

void QMUIVCOverlayAnimatedTransitioning::animateFadeTransition(uikit::UIViewControllerContextTransitioning& context) {
    auto views = overlayTransitionViews(context);
    const bool presenting = isPresenting_;
    // The starting state is set outside the animation block; without alpha 0 here there would be
    // no change to animate.
    if (presenting && views.destination) {
        if (views.source) views.destination->setFrame(views.source->frame());
        views.destination->setAlpha(0);
    }
    addOverlayMovingView(views, presenting ? views.destination : views.source);
    // The context arrives by reference, so the completion block holds a shared pointer to keep it
    // alive until then.
    auto keep = context.shared_from_this();
    uikit::UIView::animate(
        transitionDuration_,
        [views, presenting] {
            if (presenting && views.destination) views.destination->setAlpha(1);
            if (!presenting && views.source) views.source->setAlpha(0);
        },
        // The transition counts as completed whether or not the animation ran to its end.
        [keep](bool) { keep->completeTransition(true); });
}

void QMUIVCOverlayAnimatedTransitioning::animateSlideTransition(uikit::UIViewControllerContextTransitioning& context) {
    // One full screen height down: on a screen 844 high the offset is (0, 844), just below the
    // bottom edge.
    animateOffsetTransition(context, uikit::CGPoint{0, uikit::UIScreen::mainScreen().bounds().size.height});
}

void QMUIVCOverlayAnimatedTransitioning::animatePushPopTransition(
    uikit::UIViewControllerContextTransitioning& context) {
    // One full screen width to the right: on a screen 390 wide the offset is (390, 0).
    animateOffsetTransition(context, uikit::CGPoint{uikit::UIScreen::mainScreen().bounds().size.width, 0});
}

void QMUIVCOverlayAnimatedTransitioning::animateOffsetTransition(uikit::UIViewControllerContextTransitioning& context,
                                                                 uikit::CGPoint offset) {
    auto views = overlayTransitionViews(context);
    const bool presenting = isPresenting_;
    // Both views take the source's size. For a push of 390 by 844, the destination travels from
    // (390, 0) to (0, 0); on dismissal the source travels from (0, 0) to (390, 0).
    const auto size = views.source ? views.source->frame().size : uikit::CGSize{};
    if (views.destination) {
        // On dismissal the destination is put in its final place at once, so only the source is
        // seen to move.
        views.destination->setFrame(presenting ? uikit::CGRect{offset, size} : uikit::CGRect{{0, 0}, size});
    }
    addOverlayMovingView(views, presenting ? views.destination : views.source);
    auto keep = context.shared_from_this();
    uikit::UIView::animate(
        transitionDuration_,
        [views, presenting, offset, size] {
            if (views.destination) views.destination->setFrame(uikit::CGRect{{0, 0}, size});
            if (!presenting && views.source) views.source->setFrame(uikit::CGRect{offset, size});
        },
        [keep](bool) { keep->completeTransition(true); });
}

}  // namespace qmuiviewcontrollers
