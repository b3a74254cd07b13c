#pragma once
// An animation the caller can start, pause, scrub, reverse and finish. Its
// animation blocks run as one UIView animation when it starts (or
// continues) for the time that is left, so the model changes then; while it
// is paused, fractionComplete is the caller's to set. Completions hear the
// position it ended at: the end, or the start when it ran reversed.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

enum class UIViewAnimationCurve : long { easeInOut = 0, easeIn = 1, easeOut = 2, linear = 3 };
enum class UIViewAnimatingState : long { inactive = 0, active = 1, stopped = 2 };
enum class UIViewAnimatingPosition : long { end = 0, start = 1, current = 2 };

class UIViewPropertyAnimator : public std::enable_shared_from_this<UIViewPropertyAnimator> {
public:
    using Animations = foundation::UniqueFunction<void()>;
    using Completion = foundation::UniqueFunction<void(UIViewAnimatingPosition)>;

    UIViewPropertyAnimator(foundation::TimeInterval duration, UIViewAnimationCurve curve,
                           Animations animations = nullptr);
    UIViewPropertyAnimator(foundation::TimeInterval duration, CGFloat dampingRatio, Animations animations = nullptr);
    ~UIViewPropertyAnimator();

    static std::shared_ptr<UIViewPropertyAnimator> runningPropertyAnimatorWithDuration(
        foundation::TimeInterval duration, foundation::TimeInterval delay, unsigned long options, Animations animations,
        Completion completion = nullptr);

    void addAnimations(Animations animations);
    void addCompletion(Completion completion);

    void startAnimation();
    void startAnimationAfterDelay(foundation::TimeInterval delay);
    /// Freezes the progress; fractionComplete can be set meanwhile.
    void pauseAnimation();
    /// Runs the rest; `durationFactor` scales the time that is left.
    void continueAnimation(CGFloat durationFactor = 1);
    /// Runs the rest on `curve` (the animator's own when none) from then on.
    void continueAnimationWithTimingParameters(std::optional<UIViewAnimationCurve> curve, CGFloat durationFactor);
    /// Stops: without finishing it goes inactive and no completion runs; else it waits in
    /// the stopped state for finishAnimation.
    void stopAnimation(bool withoutFinishing);
    void finishAnimationAtPosition(UIViewAnimatingPosition position);

    UIViewAnimatingState state() const { return state_; }
    bool isRunning() const { return running_; }
    bool isReversed() const { return reversed_; }
    void setReversed(bool reversed) { reversed_ = reversed; }
    bool isInterruptible() const { return true; }
    foundation::TimeInterval duration() const { return duration_; }
    /// The curve the animator runs on; a spring's until it is given one.
    UIViewAnimationCurve timingCurve() const { return curve_; }
    bool isSpring() const { return dampingRatio_.has_value(); }
    CGFloat fractionComplete() const;
    void setFractionComplete(CGFloat fraction);

private:
    void runRemaining(foundation::TimeInterval delay, CGFloat durationFactor);
    void complete(UIViewAnimatingPosition position);
    unsigned long curveOptions() const;

    foundation::TimeInterval duration_;
    UIViewAnimationCurve curve_ = UIViewAnimationCurve::easeInOut;
    std::optional<CGFloat> dampingRatio_;
    std::vector<Animations> animations_;
    std::vector<Completion> completions_;
    UIViewAnimatingState state_ = UIViewAnimatingState::inactive;
    bool running_ = false;
    bool reversed_ = false;
    CGFloat fraction_ = 0;  // progress when the current run began, or while paused
    foundation::TimeInterval runStart_ = 0;
    foundation::TimeInterval runLength_ = 0;
    std::uint64_t generation_ = 0;  // a run's completion counts only if no later run superseded it
    bool holdsUIWork_ = false;
};

}  // namespace uikit
