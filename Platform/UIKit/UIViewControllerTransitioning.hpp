#pragma once
// Custom transitions: the context an animator works in, the animator and
// interaction protocols, the transitioning delegate's factories, and the
// coordinator that runs animations alongside a transition.
//
// A transition ends exactly once, when the animator calls
// completeTransition(didComplete); the owner of the transition (presentation,
// navigation) then finishes or reverts it. Interactive transitions report
// their progress through the context; the percent-driven one scrubs the
// animator's interruptible property animator and runs the rest on its
// completion curve, or, for an animator without one, runs the animator when
// the interaction finishes or is cancelled.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIViewPropertyAnimator.hpp"

namespace uikit {

enum class UITransitionContextKey { from, to };

class UIViewControllerContextTransitioning;
class UIViewControllerAnimatedTransitioning {
public:
    virtual ~UIViewControllerAnimatedTransitioning() = default;
    virtual foundation::TimeInterval transitionDuration(UIViewControllerContextTransitioning* context) = 0;
    /// Animates and then calls the context's completeTransition.
    virtual void animateTransition(UIViewControllerContextTransitioning& context) = 0;
    virtual void animationEnded(bool /*transitionCompleted*/) {}
    /// The property animator the transition runs on, for an interaction to scrub; the same
    /// one on every call of a transition. Null: the animator has none.
    virtual std::shared_ptr<UIViewPropertyAnimator> interruptibleAnimatorForTransition(
        UIViewControllerContextTransitioning& /*context*/) {
        return nullptr;
    }
};

class UIViewControllerInteractiveTransitioning {
public:
    virtual ~UIViewControllerInteractiveTransitioning() = default;
    virtual void startInteractiveTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& context) = 0;
    virtual bool wantsInteractiveStart() const { return true; }
};

/// What the owner of a transition hears when it ends.
using UITransitionCompletionHandler = foundation::UniqueFunction<void(bool didComplete)>;

class UIViewControllerContextTransitioning : public std::enable_shared_from_this<UIViewControllerContextTransitioning> {
public:
    struct Participant {
        UIViewControllerPtr controller;
        UIViewPtr view;
        CGRect initialFrame{};
        CGRect finalFrame{};
    };

    UIViewControllerContextTransitioning(UIViewPtr containerView, Participant from, Participant to, bool animated,
                                         UIModalPresentationStyle style, UITransitionCompletionHandler onComplete);

    const UIViewPtr& containerView() const { return containerView_; }
    UIViewControllerPtr viewControllerForKey(UITransitionContextKey key) const;
    /// The view that moves in or out; null where the view stays (a presenter under a sheet).
    UIViewPtr viewForKey(UITransitionContextKey key) const;
    CGRect initialFrameForViewController(const UIViewController& controller) const;
    CGRect finalFrameForViewController(const UIViewController& controller) const;
    bool isAnimated() const { return animated_; }
    bool isInteractive() const { return interactive_; }
    bool transitionWasCancelled() const { return cancelled_; }
    UIModalPresentationStyle presentationStyle() const { return style_; }
    CGAffineTransform targetTransform() const { return CGAffineTransform::identity(); }

    void updateInteractiveTransition(CGFloat percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();
    void pauseInteractiveTransition() {}
    /// Ends the transition; a second call is a programming error.
    void completeTransition(bool didComplete);

    CGFloat percentComplete() const { return percent_; }
    bool isCompleted() const { return completed_; }

    // For the transition's owner.
    void setInteractive(bool interactive) { interactive_ = interactive; }
    /// The views and frames, once the will-begin hooks have placed them.
    void setParticipants(Participant from, Participant to) {
        from_ = std::move(from);
        to_ = std::move(to);
    }
    /// Hears the interaction finish or cancel, with the progress it ended at.
    void setInteractionEndHandler(std::function<void(bool cancelled, CGFloat percentComplete)> handler) {
        interactionEndHandler_ = std::move(handler);
    }

private:
    UIViewPtr containerView_;
    Participant from_;
    Participant to_;
    bool animated_;
    bool interactive_ = false;
    bool cancelled_ = false;
    bool completed_ = false;
    CGFloat percent_ = 0;
    UIModalPresentationStyle style_;
    UITransitionCompletionHandler onComplete_;
    std::function<void(bool, CGFloat)> interactionEndHandler_;
};

/// The transition as alongside animations see it.
class UIViewControllerTransitionCoordinator {
public:
    using Block = foundation::UniqueFunction<void(UIViewControllerTransitionCoordinator&)>;

    UIViewControllerTransitionCoordinator(foundation::TimeInterval duration, bool animated);

    /// Queues an animation run with the transition's (in the same animation block) and a
    /// completion run when it ends. Added after the transition started, the animation runs at once.
    bool animateAlongsideTransition(Block animation, Block completion = nullptr);
    /// A completion when the interaction ends (finished or cancelled).
    void notifyWhenInteractionChanges(Block handler);

    foundation::TimeInterval transitionDuration() const { return duration_; }
    bool isAnimated() const { return animated_; }
    bool isInteractive() const { return context_ && context_->isInteractive(); }
    bool isCancelled() const { return cancelled_; }
    UIViewControllerPtr viewControllerForKey(UITransitionContextKey key) const;
    UIViewPtr viewForKey(UITransitionContextKey key) const;
    UIViewPtr containerView() const;

    // For the transition's owner.
    void setContext(std::shared_ptr<UIViewControllerContextTransitioning> context) { context_ = std::move(context); }
    /// Runs the queued animations inside one animation block of the transition's duration.
    void runAlongsideAnimations() { runAlongsideAnimations(animated_ ? duration_ : 0); }
    /// The interaction ended: its handlers run, and the queued animations run for the time
    /// that is left when it finished (a cancelled one leaves them unrun).
    void interactionEnded(bool cancelled, CGFloat percentComplete);
    /// Runs the completions once, with the cancelled flag set; queued animations run only
    /// for a transition that completed.
    void finish(bool cancelled);

private:
    void runAlongsideAnimations(foundation::TimeInterval duration);
    foundation::TimeInterval duration_;
    bool animated_;
    bool started_ = false;
    bool interactionEnded_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
    std::shared_ptr<UIViewControllerContextTransitioning> context_;
    std::vector<Block> animations_;
    std::vector<Block> completions_;
    std::vector<Block> interactionHandlers_;
};

class UIViewControllerTransitioningDelegate {
public:
    virtual ~UIViewControllerTransitioningDelegate() = default;
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const UIViewControllerPtr& /*presented*/, const UIViewControllerPtr& /*presenting*/,
        const UIViewControllerPtr& /*source*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const UIViewControllerPtr& /*dismissed*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIPresentationController> presentationControllerForPresented(
        const UIViewControllerPtr& /*presented*/, const UIViewControllerPtr& /*presenting*/,
        const UIViewControllerPtr& /*source*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForPresentation(
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& /*animator*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& /*animator*/) {
        return nullptr;
    }
};

/// Drives a transition by a fraction the caller updates (a pan), then finishes or
/// cancels it. An animator with an interruptible property animator is paused and
/// scrubbed, then runs on (or back) for the time that is left divided by the
/// completion speed, on the completion curve. Any other animator runs at that point.
class UIPercentDrivenInteractiveTransition : public UIViewControllerInteractiveTransitioning {
public:
    UIPercentDrivenInteractiveTransition() = default;

    /// The animator of the transition; the owner sets it before the interaction starts.
    void setAnimator(std::shared_ptr<UIViewControllerAnimatedTransitioning> animator) {
        animator_ = std::move(animator);
    }
    void startInteractiveTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& context) override;
    bool wantsInteractiveStart() const override { return wantsInteractiveStart_; }
    void setWantsInteractiveStart(bool wants) { wantsInteractiveStart_ = wants; }

    void updateInteractiveTransition(CGFloat percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();
    CGFloat percentComplete() const { return percent_; }
    foundation::TimeInterval duration() const;
    CGFloat completionSpeed() const { return completionSpeed_; }
    void setCompletionSpeed(CGFloat speed) { completionSpeed_ = speed; }
    UIViewAnimationCurve completionCurve() const { return completionCurve_; }
    void setCompletionCurve(UIViewAnimationCurve curve) { completionCurve_ = curve; }
    bool isRunning() const { return context_ != nullptr; }
    /// The property animator being scrubbed, while the interaction runs on one.
    const std::shared_ptr<UIViewPropertyAnimator>& propertyAnimator() const { return propertyAnimator_; }

private:
    void end(bool finish);
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator_;
    std::shared_ptr<UIViewControllerContextTransitioning> context_;
    std::shared_ptr<UIViewPropertyAnimator> propertyAnimator_;
    CGFloat percent_ = 0;
    CGFloat completionSpeed_ = 1;
    UIViewAnimationCurve completionCurve_ = UIViewAnimationCurve::easeInOut;
    bool wantsInteractiveStart_ = true;
};

}  // namespace uikit
