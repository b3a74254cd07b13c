/*
 * Runs a bottom sheet from a declarative binding down to UIKit's transition callbacks. The
 * coordinator compares the bound item with the hosted sheet and presents, refreshes or dismisses
 * it. UIKit then asks the transition controller for the presentation controller, the slide
 * animators and the interactive dismissal. A tap or a drag calls dismiss on the presented
 * controller. For a dismissal, the slide animator and the interactive transition share one
 * property animator, so a drag can scrub, finish or reverse the same slide. A completed dismissal
 * calls back into the coordinator's closure, which clears the binding.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/BottomSheet/BottomSheet.hpp"

#include <algorithm>

#include "Modules/Groundwork/Sources/WorkaroundChecks.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/BottomSheet/BottomSheetInternal.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIApplication+Extensions.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIApplication.hpp"

namespace qmuiutils {

using uikit::CGFloat;
using uikit::CGRect;
using uikit::UITransitionContextKey;

namespace {

// The view a transition moves: the presentation's wrapper, which holds the controller's view.
uikit::UIViewPtr bottomSheetMovingView(uikit::UIViewControllerContextTransitioning& context, UITransitionContextKey key) {
    // The controller's own view sits inside the clipping wrapper, so moving that view alone would
    // slide it within a wrapper that stays put.
    auto controller = context.viewControllerForKey(key);
    if (controller) {
        auto pc = std::dynamic_pointer_cast<BottomSheetPresentationController>(controller->presentationController());
        if (pc) return pc->presentedView();
    }
    // Reached when there is no controller for the key or its presentation is of another kind; the
    // context's own view is moved then.
    return context.viewForKey(key);
}

// Keeps x and size and sets y to the container's height, so the top edge touches the container's
// bottom edge. In a container 844 high, a sheet at y 544 with height 300 goes to y 844.
CGRect bottomSheetBelowContainer(const CGRect& frame, const uikit::UIViewPtr& container) {
    return {frame.origin.x, container->bounds().size.height, frame.size.width, frame.size.height};
}

}  // namespace

// ---- the animator ----

foundation::TimeInterval BottomSheetAnimator::transitionDuration(uikit::UIViewControllerContextTransitioning*) {
    return duration;
}

// The path without an interaction controller. It takes the same cached animator that an
// interactive start would take, and merely starts it.
void BottomSheetAnimator::animateTransition(uikit::UIViewControllerContextTransitioning& context) {
    interruptibleAnimator(context)->startAnimation();
}

// Builds the property animator on first request and returns that same object afterwards. UIKit
// expects one animator for the length of a transition, and the interactive transition has to scrub
// the one that moves the view.
std::shared_ptr<uikit::UIViewPropertyAnimator> BottomSheetAnimator::interruptibleAnimator(
    uikit::UIViewControllerContextTransitioning& context) {
    if (interruptibleAnimator_) return interruptibleAnimator_;
    // Assigned before the set-up calls because they add their animations and completion through
    // this member. The curve is linear, so the fraction set by a drag matches the distance the
    // sheet has moved.
    interruptibleAnimator_ = std::make_shared<uikit::UIViewPropertyAnimator>(duration, uikit::UIViewAnimationCurve::linear);
    if (actionType_ == BottomSheetAnimationAction::presenting)
        setUpPresenting(context);
    else
        setUpDismissing(context);
    return interruptibleAnimator_;
}

// Slides the wrapper from just below the container to its final frame, and tells the context the
// outcome when the animator stops.
void BottomSheetAnimator::setUpPresenting(uikit::UIViewControllerContextTransitioning& context) {
    auto controller = context.viewControllerForKey(UITransitionContextKey::to);
    auto view = bottomSheetMovingView(context, UITransitionContextKey::to);
    auto container = context.containerView();
    if (!controller || !view || !container) return;
    const CGRect initialFrame = context.initialFrameForViewController(*controller);
    const CGRect finalFrame = context.finalFrameForViewController(*controller);
    // The wrapper got its size in presentationTransitionWillBegin, so only its position changes
    // here. Laying out at once settles the content before the animation, which would otherwise
    // animate those subviews too.
    view->setFrame(bottomSheetBelowContainer(view->frame(), container));
    view->layoutIfNeeded();
    container->addSubview(view);
    interruptibleAnimator_->addAnimations([view, finalFrame] { view->setFrame(finalFrame); });
    // The completion holds the context by a shared pointer, because it runs after this call has
    // returned and still has to report to it.
    auto shared = context.shared_from_this();
    interruptibleAnimator_->addCompletion([shared, view, initialFrame](uikit::UIViewAnimatingPosition position) {
        // Success needs both conditions: the animator stopped at its end and the context was not
        // cancelled. Otherwise the view is taken out and the transition is reported as not
        // completed.
        if (position == uikit::UIViewAnimatingPosition::end && !shared->transitionWasCancelled()) {
            shared->completeTransition(true);
            return;
        }
        view->removeFromSuperview();
        view->setFrame(initialFrame);
        shared->completeTransition(false);
    });
}

// Slides the wrapper below the container. The completion either removes it or puts it back,
// depending on where the animator stopped.
void BottomSheetAnimator::setUpDismissing(uikit::UIViewControllerContextTransitioning& context) {
    auto controller = context.viewControllerForKey(UITransitionContextKey::from);
    auto view = bottomSheetMovingView(context, UITransitionContextKey::from);
    auto container = context.containerView();
    if (!controller || !view || !container) return;
    // Taken before anything moves, since a cancelled dismissal has to return the sheet to this
    // frame.
    const CGRect initialFrame = view->frame();
    interruptibleAnimator_->addAnimations(
        [view, container] { view->setFrame(bottomSheetBelowContainer(view->frame(), container)); });
    auto shared = context.shared_from_this();
    // The animator object owns the property animator, which owns this completion. A strong
    // reference back would close a cycle and keep all three alive.
    std::weak_ptr<BottomSheetAnimator> weakSelf = shared_from_this();
    interruptibleAnimator_->addCompletion(
        [shared, view, container, initialFrame, weakSelf](uikit::UIViewAnimatingPosition position) {
            if (position == uikit::UIViewAnimatingPosition::end && !shared->transitionWasCancelled()) {
                view->removeFromSuperview();
                shared->completeTransition(true);
            } else {
                // On iOS 14 the frame is first set below the container and only then restored.
                // Both assignments are needed in this order; the sheet ends at initialFrame on
                // other systems as well.
                if (groundwork::WorkaroundChecks::running_iOS_14_x())
                    view->setFrame(bottomSheetBelowContainer(view->frame(), container));
                view->setFrame(initialFrame);
                shared->completeTransition(false);
            }
            // Done for both outcomes, because the transition controller may hand out this same
            // animator again for a later dismissal.
            if (auto self = weakSelf.lock()) self->reset();
        });
}

// Returns how far the slide has got, for a drag to continue from, and turns the animator forward
// again. A reversed animator measures progress towards the start, so 0.3 there counts as 0.7 of
// the dismissal. Without an animator the result is 0.
CGFloat BottomSheetAnimator::prepareForInterruption() {
    if (!interruptibleAnimator_) return 0;
    CGFloat fraction = interruptibleAnimator_->fractionComplete();
    if (interruptibleAnimator_->isReversed()) fraction = 1 - fraction;
    interruptibleAnimator_->setReversed(false);
    return fraction;
}

// ---- the interactive dismissal ----

void BottomSheetInteractiveTransition::startInteractiveTransition(
    const std::shared_ptr<uikit::UIViewControllerContextTransitioning>& context) {
    // Held until end() takes it; an update or end with no context has nothing to report to.
    context_ = context;
    percent_ = 0;
    // The provider is asked at each start rather than once, because the presentation controller
    // receives its animator only when a dismissal is being set up.
    auto animator = animator_ ? animator_() : nullptr;
    propertyAnimator_ = animator ? animator->interruptibleAnimator(*context) : nullptr;
    // The context stays stored even so, and end() then completes the transition directly.
    if (!propertyAnimator_) return;
    if (wantsInteractiveStart()) {
        // Pausing an animator that has not started makes it active at fraction 0, so later updates
        // can scrub it.
        propertyAnimator_->pauseAnimation();
    } else {
        // Not started by a drag: it runs by itself, and a drag may still grab it.
        propertyAnimator_->startAnimation();
    }
}

// Stops a dismissal that is running by itself when a finger takes hold of it.
void BottomSheetInteractiveTransition::pauseInteractiveTransition() {
    if (propertyAnimator_ && propertyAnimator_->isRunning()) propertyAnimator_->pauseAnimation();
}

// Limits progress to 0 through 1, so a drag of 1.3 sheet heights counts as 1. The context and the
// animator get the same value, which keeps the dimming that runs alongside in step with the sheet.
void BottomSheetInteractiveTransition::updateInteractiveTransition(CGFloat percentComplete) {
    percent_ = std::clamp<CGFloat>(percentComplete, 0, 1);
    if (context_) context_->updateInteractiveTransition(percent_);
    if (propertyAnimator_) propertyAnimator_->setFractionComplete(percent_);
}

void BottomSheetInteractiveTransition::finishInteractiveTransition() { end(true); }

void BottomSheetInteractiveTransition::cancelInteractiveTransition() { end(false); }

// Shared ending of finish and cancel: it informs the context, then lets the property animator run
// on to its end or back to its start. The animator's completion, not this method, normally calls
// completeTransition.
void BottomSheetInteractiveTransition::end(bool finish) {
    // Both members are emptied before any call goes out, so a second finish or cancel for the same
    // transition finds no context and returns.
    auto context = std::move(context_);
    context_.reset();
    auto propertyAnimator = std::move(propertyAnimator_);
    propertyAnimator_.reset();
    if (!context) return;
    if (finish)
        context->finishInteractiveTransition();
    else
        context->cancelInteractiveTransition();
    // No animator means no completion block will run, so the transition has to be completed here
    // or it would stay open.
    if (!propertyAnimator) {
        context->completeTransition(finish);
        return;
    }
    // Reversing makes the animator stop at its start position, which the dismissal's completion
    // treats as cancelled and answers by restoring the frame.
    propertyAnimator->setReversed(!finish);
    // The argument of continueAnimation scales the duration, hence the inverse: speed 1 gives 1,
    // speed 0.6 gives about 1.67. A speed of zero or less is replaced by 1, which avoids a
    // division by zero.
    const CGFloat speed = completionSpeed() > 0 ? completionSpeed() : 1;
    propertyAnimator->continueAnimation(1 / speed);
}

// ---- the presentation controller ----

BottomSheetPresentationController::BottomSheetPresentationController(const uikit::UIViewControllerPtr& presented,
                                                                     const uikit::UIViewControllerPtr& presenting)
    : UIPresentationController(presented, presenting) {
    // The provider reads animator_ when a dismissal starts; interactionControllerForDismissal has
    // stored it by then.
    interactiveTransition_ = std::make_shared<BottomSheetInteractiveTransition>([this] { return animator_; });
}

// Created on first use and not in the constructor, because the tap target needs
// shared_from_this(), which works only once a shared pointer owns the object.
const uikit::UIViewPtr& BottomSheetPresentationController::dimmingView() const {
    if (!dimmingView_) {
        dimmingView_ = std::make_shared<uikit::UIView>();
        dimmingView_->setBackgroundColor(uikit::UIColor::blackColor());
        auto self = std::static_pointer_cast<BottomSheetPresentationController>(
            std::const_pointer_cast<UIPresentationController>(shared_from_this()));
        auto tap = std::make_shared<uikit::UITapGestureRecognizer>(
            self, uikit::selector<&BottomSheetPresentationController::didTapDimmingView>("didTapDimmingView"));
        dimmingView_->addGestureRecognizer(tap);
    }
    return dimmingView_;
}

// Creates the clipping wrapper together with the pan recognizer, again on first use because of
// shared_from_this().
const uikit::UIViewPtr& BottomSheetPresentationController::wrapperView() const {
    if (!wrapperView_) {
        wrapperView_ = std::make_shared<uikit::UIView>();
        wrapperView_->setClipsToBounds(true);
        wrapperView_->layer()->setCornerRadius(cornerRadius);
        // Min y is the top edge in UIKit, so the two top corners are rounded and the bottom ones
        // stay square.
        wrapperView_->layer()->setMaskedCorners(quartzcore::kCALayerMinXMinYCorner | quartzcore::kCALayerMaxXMinYCorner);
        auto self = std::static_pointer_cast<BottomSheetPresentationController>(
            std::const_pointer_cast<UIPresentationController>(shared_from_this()));
        pan_ = std::make_shared<uikit::UIPanGestureRecognizer>(
            self, uikit::selector<&BottomSheetPresentationController::didRecognizePan>("didRecognizePan:"));
        pan_->setDelegate(std::static_pointer_cast<uikit::UIGestureRecognizerDelegate>(self));
        pan_->setMaximumNumberOfTouches(1);
        // The recognizer goes on the container, which stays still while the sheet moves, so
        // translations are measured in steady coordinates. gestureRecognizerShouldBegin then
        // limits it to the sheet's area.
        if (containerView_) containerView_->addGestureRecognizer(pan_);
    }
    return wrapperView_;
}

// Touches the wrapper first, since pan_ is created along with it.
const std::shared_ptr<uikit::UIPanGestureRecognizer>& BottomSheetPresentationController::panRecognizer() const {
    (void)wrapperView();
    return pan_;
}

// Makes UIKit and the animators treat the wrapper, not the controller's own view, as the thing
// being presented.
uikit::UIViewPtr BottomSheetPresentationController::presentedView() const { return wrapperView(); }

// Fits the content at the full container width and places the result at the bottom. With a
// container of 390 by 844 and an inset of 150, content 300 high gives y 544; content 900 high is
// cut to 694 at y 150.
CGRect BottomSheetPresentationController::frameOfPresentedViewInContainerView() const {
    auto presented = presentedViewController();
    auto view = presented ? presented->viewIfLoaded() : nullptr;
    if (!containerView_ || !view) return UIPresentationController::frameOfPresentedViewInContainerView();
    const CGRect bounds = containerView_->bounds();
    const CGFloat width = bounds.size.width;
    const CGFloat height = bounds.size.height;
    // The required priority fixes the width, while the low fitting priority lets the height shrink
    // to what the content needs.
    auto fitting = view->systemLayoutSizeFittingSize({width, height - topInset}, uikit::UILayoutPriorityRequired,
                                                     uikit::UILayoutPriorityFittingSizeLevel);
    const CGFloat sheetHeight = std::min(fitting.height, height - topInset);
    return {bounds.origin.x, height - sheetHeight, width, sheetHeight};
}

// Runs the animation with the transition when a coordinator exists, so it is scrubbed and reversed
// along with the slide.
void BottomSheetPresentationController::animateAlongside(std::function<void()> animation) {
    auto presented = presentedViewController();
    auto coordinator = presented ? presented->transitionCoordinator() : nullptr;
    if (coordinator) {
        coordinator->animateAlongsideTransition([animation](uikit::UIViewControllerTransitionCoordinator&) { animation(); });
    } else {
        // The transition's coordinator is made after this hook: run beside it for its length.
        uikit::UIView::animate(BottomSheetAnimator::duration, [animation] { animation(); });
    }
}

// Builds the hierarchy before the animator runs: dimming at the back, wrapper above it,
// controller's view inside the wrapper.
void BottomSheetPresentationController::presentationTransitionWillBegin() {
    auto presented = presentedViewController();
    auto view = presented ? presented->view() : nullptr;
    if (!containerView_ || !view) return;
    const auto& dimming = dimmingView();
    dimming->setAlpha(0);
    dimming->setFrame(containerView_->bounds());
    containerView_->addSubview(dimming);
    const auto& wrapper = wrapperView();
    // Covers a wrapper that was created before the container existed, when its recognizer could
    // not be attached.
    if (pan_ && !pan_->view()) containerView_->addGestureRecognizer(pan_);
    wrapper->setFrame(frameOfPresentedViewInContainerView());
    wrapper->addSubview(view);
    // A view that uses autoresizing gets its frame set by hand, here and at each container layout.
    // One that uses constraints is pinned to the wrapper and follows it.
    if (view->translatesAutoresizingMaskIntoConstraints()) {
        view->setFrame(wrapper->bounds());
    } else {
        uikit::NSLayoutConstraint::activateConstraints({
            view->leadingAnchor().constraintEqualTo(wrapper->leadingAnchor()),
            view->trailingAnchor().constraintEqualTo(wrapper->trailingAnchor()),
            view->topAnchor().constraintEqualTo(wrapper->topAnchor()),
            view->bottomAnchor().constraintEqualTo(wrapper->bottomAnchor()),
        });
    }
    containerView_->addSubview(wrapper);
    auto dimmingCopy = dimming;
    animateAlongside([dimmingCopy] { dimmingCopy->setAlpha(dimmedAlpha); });
}

// A presentation that did not complete leaves neither dimming nor wrapper in the container.
void BottomSheetPresentationController::presentationTransitionDidEnd(bool completed) {
    if (!completed) {
        dimmingView()->setAlpha(0);
        dimmingView()->removeFromSuperview();
        wrapperView()->removeFromSuperview();
    }
    // Cleared so that a following dismissal by tap or by the binding runs by itself instead of
    // waiting paused for a drag.
    interactiveTransition_->setWantsInteractiveStart(false);
}

void BottomSheetPresentationController::dismissalTransitionWillBegin() {
    // Tells handlePan that a dismissal is already under way, so a drag takes hold of that one and
    // does not request a second.
    isDismissing_ = true;
    auto dimming = dimmingView();
    animateAlongside([dimming] { dimming->setAlpha(0); });
}

void BottomSheetPresentationController::dismissalTransitionDidEnd(bool completed) {
    isDismissing_ = false;
    if (completed) {
        dimmingView()->removeFromSuperview();
        if (onDismiss_) {
            // The copy keeps the closure alive while it runs, even if clearing the binding leads
            // to onDismiss_ being replaced.
            auto onDismiss = onDismiss_;
            onDismiss();
        }
    } else if (containerView_) {
        // The sheet stays: its frames come back with the next container layout.
        containerView_->setNeedsLayout();
    }
    interactiveTransition_->setWantsInteractiveStart(false);
}

// Recomputes the dimming and wrapper frames for the container's current bounds; size changes of
// the content also arrive here through relayoutContainerAnimated.
void BottomSheetPresentationController::containerViewWillLayoutSubviews() {
    UIPresentationController::containerViewWillLayoutSubviews();
    auto presented = presentedViewController();
    auto view = presented ? presented->viewIfLoaded() : nullptr;
    if (!containerView_ || !view) return;
    dimmingView()->setFrame(containerView_->bounds());
    wrapperView()->setFrame(frameOfPresentedViewInContainerView());
    if (view->translatesAutoresizingMaskIntoConstraints()) view->setFrame(wrapperView()->bounds());
}

void BottomSheetPresentationController::relayoutContainerAnimated() {
    if (!containerView_) return;
    auto container = containerView_;
    // Layout is forced inside the animation block so that the frames set in
    // containerViewWillLayoutSubviews animate. Without layoutIfNeeded they would change in a later
    // pass, outside the block.
    uikit::UIView::animate(resizeDuration, [container] {
        container->setNeedsLayout();
        container->layoutIfNeeded();
    });
}

void BottomSheetPresentationController::preferredContentSizeDidChangeForChildContentContainer(
    uikit::UIViewController& child) {
    UIPresentationController::preferredContentSizeDidChangeForChildContentContainer(child);
    relayoutContainerAnimated();
}

void BottomSheetPresentationController::systemLayoutFittingSizeDidChange(uikit::UIViewController&) {
    relayoutContainerAnimated();
}

// Lets the pan begin only where the sheet is drawn. The layer's presentation copy has the position
// in mid-slide, whereas the wrapper's frame already holds the target. The touch and that frame are
// both in container coordinates.
bool BottomSheetPresentationController::gestureRecognizerShouldBegin(uikit::UIGestureRecognizer& recognizer) {
    auto view = recognizer.view();
    if (!view || !wrapperView_) return false;
    // Where the sheet is on screen, a running slide included.
    auto presentation = wrapperView_->layer()->presentation();
    if (!presentation) return false;
    return presentation->frame().contains(recognizer.locationInView(view));
}

void BottomSheetPresentationController::didTapDimmingView() {
    if (auto presented = presentedViewController()) presented->dismiss(true);
}

void BottomSheetPresentationController::didRecognizePan(uikit::UIPanGestureRecognizer* recognizer) {
    if (!recognizer) return;
    auto view = recognizer->view();
    if (!view) return;
    handlePan(recognizer->state(), recognizer->translationInView(view).y, recognizer->velocityInView(view).y);
}

// Turns a drag into dismissal progress: the fraction at which the slide was caught plus the
// distance over the sheet's height. Caught at 0.25, a sheet 400 high dragged down by 100 is at
// 0.5.
void BottomSheetPresentationController::handlePan(uikit::UIGestureRecognizerState state, CGFloat translationY,
                                                  CGFloat velocityY) {
    const CGFloat sheetHeight = wrapperView()->bounds().size.height;
    const CGFloat progress = initialProgress_ + (sheetHeight > 0 ? translationY / sheetHeight : 0);
    // Dragging above the resting position counts as 0; the upper limit is applied in
    // updateInteractiveTransition.
    const CGFloat clamped = progress >= 0 ? progress : 0;
    using State = uikit::UIGestureRecognizerState;
    using Curve = BottomSheetInteractiveTransition::CompletionCurve;
    switch (state) {
        case State::began:
            // Order matters: the fraction is read first, then the slide is paused, and the
            // interactive flag is set before dismiss, because startInteractiveTransition reads it
            // to choose between pausing and running.
            initialProgress_ = animator_ ? animator_->prepareForInterruption() : 0;
            interactiveTransition_->pauseInteractiveTransition();
            interactiveTransition_->setWantsInteractiveStart(true);
            if (!isDismissing_) {
                if (auto presented = presentedViewController()) presented->dismiss(true);
            }
            break;
        case State::changed:
            interactiveTransition_->updateInteractiveTransition(clamped);
            break;
        case State::ended:
            // A fast downward flick finishes from anywhere. Otherwise the sheet must be past half
            // and not moving up: 0.6 at velocity 0 finishes, while 0.5 at 0, or 0.9 at -10, goes
            // back.
            if (velocityY > 750 || (clamped > 0.5 && velocityY >= 0)) {
                interactiveTransition_->setCompletionCurve(Curve::linear);
                interactiveTransition_->setCompletionSpeed(1.0);
                interactiveTransition_->finishInteractiveTransition();
            } else {
                // Set before the cancel call, since end() reads the speed; the way back thus uses
                // the longer 1.67 factor.
                interactiveTransition_->setCompletionSpeed(0.6);
                interactiveTransition_->setCompletionCurve(Curve::easeIn);
                interactiveTransition_->cancelInteractiveTransition();
            }
            break;
        case State::cancelled:
        case State::failed:
            interactiveTransition_->setCompletionCurve(Curve::linear);
            interactiveTransition_->setCompletionSpeed(1.0);
            interactiveTransition_->cancelInteractiveTransition();
            break;
        default:
            break;
    }
}

// ---- the transitioning delegate ----

std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> BottomSheetTransitionController::animationControllerForPresented(
    const uikit::UIViewControllerPtr&, const uikit::UIViewControllerPtr&, const uikit::UIViewControllerPtr&) {
    return std::make_shared<BottomSheetAnimator>(BottomSheetAnimationAction::presenting);
}

// Returns the earlier animator for as long as something still owns it, and otherwise makes a new
// one. The weak pointer here does not extend its life.
std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning> BottomSheetTransitionController::animationControllerForDismissed(
    const uikit::UIViewControllerPtr&) {
    if (auto kept = dismissingAnimator_.lock()) return kept;
    auto animator = std::make_shared<BottomSheetAnimator>(BottomSheetAnimationAction::dismissing);
    dismissingAnimator_ = animator;
    return animator;
}

std::shared_ptr<uikit::UIViewControllerInteractiveTransitioning>
BottomSheetTransitionController::interactionControllerForDismissal(
    const std::shared_ptr<uikit::UIViewControllerAnimatedTransitioning>& animator) {
    auto pc = presentationController_.lock();
    // Without a presentation controller there is nothing to drag, and nil makes UIKit run the
    // plain animation.
    if (!pc) return nullptr;
    // Stored before the interactive transition is returned, as that object fetches its animator
    // through the presentation controller. It is returned for tap dismissals too, so that a drag
    // can still catch them.
    pc->setAnimator(std::dynamic_pointer_cast<BottomSheetAnimator>(animator));
    return pc->interactiveTransition();
}

std::shared_ptr<uikit::UIPresentationController> BottomSheetTransitionController::presentationControllerForPresented(
    const uikit::UIViewControllerPtr& presented, const uikit::UIViewControllerPtr& presenting,
    const uikit::UIViewControllerPtr&) {
    auto pc = std::make_shared<BottomSheetPresentationController>(presented, presenting);
    presentationController_ = pc;
    return pc;
}

// ---- the coordinator ----

uikit::UIViewControllerPtr bottomSheetDefaultPresenter() {
    return rootViewController(*uikit::UIApplication::sharedApplication());
}

// An empty presenter is replaced by the default one, so update() can call it unchecked. It is
// called at presentation time, not here.
BottomSheetCoordinator::BottomSheetCoordinator(Presenter presentingViewController)
    : presentingViewController_(presentingViewController ? std::move(presentingViewController)
                                                         : Presenter(bottomSheetDefaultPresenter)) {}

// Compares the bound id with the hosted one and acts on the difference. It must run on the main
// thread, as it touches UIKit objects directly.
void BottomSheetCoordinator::update(Update update) {
    foundation::dispatchPreconditionOnMain("BottomSheetCoordinator::update");
    if (update.itemId) {
        if (host_) {
            if (hostItemId_ == *update.itemId) {
                host_->setRootView(update.sheet());
                auto pc = std::dynamic_pointer_cast<BottomSheetPresentationController>(host_->presentationController());
                // New content may need another height, so the container is laid out again with an
                // animation.
                if (pc) pc->systemLayoutFittingSizeDidChange(*host_);
            } else {
                if (auto presenter = host_->presentingViewController()) {
                    // Dismissing the old sheet clears the binding through its dismissal closure,
                    // which would lose the new item. Writing it back afterwards lets a later
                    // update, which finds no host, present it.
                    auto rewrite = update.rewriteItem;
                    presenter->dismiss(true, [rewrite] {
                        if (rewrite) rewrite();
                    });
                }
                host_.reset();
            }
        } else {
            host_ = declarativeui::UIHostingController::create(update.sheet());
            hostItemId_ = *update.itemId;
            host_->setModalPresentationStyle(uikit::UIModalPresentationStyle::custom);
            // Kept in a member because UIKit holds a transitioning delegate only weakly. It has to
            // be set before present, when UIKit asks it for the presentation controller and
            // animator.
            transitioningDelegate_ = std::make_shared<BottomSheetTransitionController>();
            host_->setTransitioningDelegate(transitioningDelegate_);
            if (auto presenter = presentingViewController_()) presenter->present(host_, true);
        }
    } else {
        if (host_) {
            // After a tap or drag the sheet may already be gone; there is no presenter then, and
            // dropping the host is enough.
            if (auto presenter = host_->presentingViewController()) presenter->dismiss(true);
        }
        host_.reset();
    }
    if (host_) {
        auto pc = std::dynamic_pointer_cast<BottomSheetPresentationController>(host_->presentationController());
        if (pc) {
            auto clear = update.clearItem;
            auto onDismiss = update.onDismiss;
            // Renewed on each update with a host, so a dismissal uses the latest binding and
            // callback. The binding is cleared first, so the caller's onDismiss runs after that
            // write.
            pc->setOnDismiss([clear, onDismiss] {
                if (clear) clear();
                if (onDismiss) onDismiss();
            });
        }
    }
}

// Adapts a truth value to the item form: true reads as an item and false as none. Writing an item
// back sets true and writing nothing sets false, so the coordinator's clearing closure ends up
// setting isPresented to false.
declarativeui::AnyView bottomSheet(declarativeui::AnyView view, declarativeui::Binding<bool> isPresented,
                                   std::function<declarativeui::AnyView()> content) {
    declarativeui::Binding<std::optional<BoolItem>> item(
        [isPresented]() -> std::optional<BoolItem> {
            if (isPresented.get()) return BoolItem{};
            return std::nullopt;
        },
        [isPresented](std::optional<BoolItem> value) { isPresented.set(value.has_value()); });
    return bottomSheet<BoolItem>(std::move(view), std::move(item), [] {},
                                 [content](const BoolItem&) { return content(); });
}

}  // namespace qmuiutils
