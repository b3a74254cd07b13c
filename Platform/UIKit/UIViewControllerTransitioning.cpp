/*
 * Carries the state of one view controller transition and passes its progress and outcome between
 * the parties to it. The context holds both participants, the clamped progress and two one-shot
 * callbacks: one for the end of the interaction, one for the end of the transition. The
 * coordinator queues blocks from other code and runs or drops them as the transition starts, ends
 * its interaction and finishes. The percent-driven interaction feeds progress to the context and
 * to a property animator, then hands the remainder to an animator, or completes the context itself
 * when it has none.
 */
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

#include <algorithm>

#include "Platform/Foundation/FatalError.hpp"

namespace uikit {

UIViewControllerContextTransitioning::UIViewControllerContextTransitioning(UIViewPtr containerView, Participant from,
                                                                           Participant to, bool animated,
                                                                           UIModalPresentationStyle style,
                                                                           UITransitionCompletionHandler onComplete)
    : containerView_(std::move(containerView)),
      from_(std::move(from)),
      to_(std::move(to)),
      animated_(animated),
      style_(style),
      onComplete_(std::move(onComplete)) {}

UIViewControllerPtr UIViewControllerContextTransitioning::viewControllerForKey(UITransitionContextKey key) const {
    return key == UITransitionContextKey::from ? from_.controller : to_.controller;
}

UIViewPtr UIViewControllerContextTransitioning::viewForKey(UITransitionContextKey key) const {
    return key == UITransitionContextKey::from ? from_.view : to_.view;
}

// Controllers are matched by address, with the from side tested first. A controller that takes no
// part gets the zero rect.
CGRect UIViewControllerContextTransitioning::initialFrameForViewController(const UIViewController& controller) const {
    if (from_.controller.get() == &controller) return from_.initialFrame;
    if (to_.controller.get() == &controller) return to_.initialFrame;
    return CGRect::zero();
}

CGRect UIViewControllerContextTransitioning::finalFrameForViewController(const UIViewController& controller) const {
    if (from_.controller.get() == &controller) return from_.finalFrame;
    if (to_.controller.get() == &controller) return to_.finalFrame;
    return CGRect::zero();
}

void UIViewControllerContextTransitioning::updateInteractiveTransition(CGFloat percentComplete) {
    percent_ = std::clamp<CGFloat>(percentComplete, 0, 1);
}

void UIViewControllerContextTransitioning::finishInteractiveTransition() {
    cancelled_ = false;
    if (auto handler = std::move(interactionEndHandler_)) handler(false, percent_);
    // A moved-from std::function has an unspecified value, so this explicit null is what
    // guarantees that a second finish or cancel finds no handler. It also drops a handler
    // installed during the call.
    interactionEndHandler_ = nullptr;
}

void UIViewControllerContextTransitioning::cancelInteractiveTransition() {
    cancelled_ = true;
    if (auto handler = std::move(interactionEndHandler_)) handler(true, percent_);
    interactionEndHandler_ = nullptr;
}

void UIViewControllerContextTransitioning::completeTransition(bool didComplete) {
    if (completed_) foundation::fatalError("completeTransition called twice for one transition");
    // Set before the handler runs, so a nested completeTransition from inside it reaches the fatal
    // error. The handler runs from a local, which stays valid even if the call releases this
    // context.
    completed_ = true;
    auto handler = std::move(onComplete_);
    onComplete_ = nullptr;
    if (handler) handler(didComplete);
}

// ---- the coordinator ----

UIViewControllerTransitionCoordinator::UIViewControllerTransitionCoordinator(foundation::TimeInterval duration,
                                                                             bool animated)
    : duration_(duration), animated_(animated) {}

bool UIViewControllerTransitionCoordinator::animateAlongsideTransition(Block animation, Block completion) {
    // Once finished, neither block is kept and the caller is told so. This includes calls made
    // from a completion, because finish sets the flag before running them.
    if (finished_) return false;
    if (completion) completions_.push_back(std::move(completion));
    if (!animation) return true;
    if (started_) {
        // The transition is under way: the animation joins for the time that is left.
        UIView::animate(animated_ ? duration_ : 0,
                        [this, animation = std::move(animation)]() mutable { animation(*this); });
        return true;
    }
    animations_.push_back(std::move(animation));
    return true;
}

void UIViewControllerTransitionCoordinator::notifyWhenInteractionChanges(Block handler) {
    interactionHandlers_.push_back(std::move(handler));
}

// Null until setContext is called, and again after finish has released the context.
UIViewControllerPtr UIViewControllerTransitionCoordinator::viewControllerForKey(UITransitionContextKey key) const {
    return context_ ? context_->viewControllerForKey(key) : nullptr;
}

UIViewPtr UIViewControllerTransitionCoordinator::viewForKey(UITransitionContextKey key) const {
    return context_ ? context_->viewForKey(key) : nullptr;
}

UIViewPtr UIViewControllerTransitionCoordinator::containerView() const {
    return context_ ? context_->containerView() : nullptr;
}

void UIViewControllerTransitionCoordinator::runAlongsideAnimations(foundation::TimeInterval duration) {
    if (started_) return;
    // Set before the blocks run, so one that registers another animation takes the already-started
    // path instead of adding to a queue that has been emptied.
    started_ = true;
    auto animations = std::move(animations_);
    animations_.clear();
    if (animations.empty()) return;
    // The block captures the local vector by reference, so it must run before UIView::animate
    // returns.
    UIView::animate(duration, [&] {
        for (auto& animation : animations) animation(*this);
    });
}

void UIViewControllerTransitionCoordinator::interactionEnded(bool cancelled, CGFloat percentComplete) {
    if (interactionEnded_ || finished_) return;
    interactionEnded_ = true;
    cancelled_ = cancelled;
    auto handlers = std::move(interactionHandlers_);
    interactionHandlers_.clear();
    // Handlers run before the queue is used, so an animation they add while the transition has not
    // started still joins it, or is discarded with it on a cancel.
    for (auto& handler : handlers) handler(*this);
    if (cancelled) {
        // Nothing moves towards an end the transition will not reach.
        started_ = true;
        animations_.clear();
        return;
    }
    // With a duration of 0.4 and an end at 0.25, the animations get 0.4 * 0.75 = 0.3.
    runAlongsideAnimations(animated_ ? duration_ * (1 - std::clamp<CGFloat>(percentComplete, 0, 1)) : 0);
}

void UIViewControllerTransitionCoordinator::finish(bool cancelled) {
    if (finished_) return;
    // This has to come before finished_ is set, since interactionEnded returns early on a finished
    // coordinator.
    if (context_ && context_->isInteractive() && !interactionEnded_) {
        // Completed without the interaction saying how it ended.
        interactionEnded(cancelled, context_->percentComplete());
    }
    if (cancelled) {
        started_ = true;
        animations_.clear();
    } else {
        // Does nothing if the animations already ran, for example when the interaction ended.
        runAlongsideAnimations();
    }
    finished_ = true;
    cancelled_ = cancelled;
    auto completions = std::move(completions_);
    completions_.clear();
    for (auto& completion : completions) completion(*this);
    // Released only after the completions, which can still look up controllers and views through
    // the coordinator.
    context_.reset();
}

// ---- percent-driven interaction ----

void UIPercentDrivenInteractiveTransition::startInteractiveTransition(
    const std::shared_ptr<UIViewControllerContextTransitioning>& context) {
    // The context must not be null, as it is dereferenced below. The animator has to be set
    // beforehand, or there is nothing to scrub.
    context_ = context;
    percent_ = 0;
    context_->updateInteractiveTransition(0);
    propertyAnimator_ = animator_ ? animator_->interruptibleAnimatorForTransition(*context) : nullptr;
    if (propertyAnimator_) {
        propertyAnimator_->pauseAnimation();
        propertyAnimator_->setFractionComplete(0);
    }
}

// Outside a running interaction the animator is passed a null context, so its transitionDuration
// has to accept one.
foundation::TimeInterval UIPercentDrivenInteractiveTransition::duration() const {
    return animator_ ? animator_->transitionDuration(context_.get()) : 0;
}

void UIPercentDrivenInteractiveTransition::updateInteractiveTransition(CGFloat percentComplete) {
    percent_ = std::clamp<CGFloat>(percentComplete, 0, 1);
    if (context_) context_->updateInteractiveTransition(percent_);
    if (propertyAnimator_) propertyAnimator_->setFractionComplete(percent_);
}

void UIPercentDrivenInteractiveTransition::finishInteractiveTransition() { end(true); }

void UIPercentDrivenInteractiveTransition::cancelInteractiveTransition() { end(false); }

void UIPercentDrivenInteractiveTransition::end(bool finish) {
    // Moving the members into locals makes isRunning false and turns a repeated finish or cancel
    // into a no-op, while keeping both objects alive until this call returns.
    auto context = std::move(context_);
    context_.reset();
    auto propertyAnimator = std::move(propertyAnimator_);
    propertyAnimator_.reset();
    if (!context) return;
    // The context learns the outcome before any remaining animation starts, so an animator can
    // already read transitionWasCancelled.
    if (finish) {
        context->finishInteractiveTransition();
    } else {
        context->cancelInteractiveTransition();
    }
    if (propertyAnimator) {
        // The rest runs from the scrubbed fraction, on (or back), on the completion curve; the
        // animator's completion on the property animator ends the transition.
        propertyAnimator->setReversed(!finish);
        // A zero or negative speed counts as 1, which keeps the division valid. A speed of 2 gives
        // a duration factor of 0.5.
        const CGFloat speed = completionSpeed_ > 0 ? completionSpeed_ : 1;
        propertyAnimator->continueAnimationWithTimingParameters(completionCurve_, 1 / speed);
        return;
    }
    // This path also serves a cancel; the animator is then responsible for calling
    // completeTransition.
    if (animator_) {
        animator_->animateTransition(*context);
    } else {
        context->completeTransition(finish);
    }
}

}  // namespace uikit
