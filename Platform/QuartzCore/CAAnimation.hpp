#pragma once
// Animations as layers record them. Adding one to a layer changes no model
// value: the layer keeps the animation, its presentation values interpolate
// by the process clock, and when the duration has passed on that clock (a
// deadline served by the main run loop) the animation ends: it is removed
// (unless told otherwise) and its delegate hears animationDidStop with
// finished true. Removed or superseded by another animation under the same
// key, it ends at once with finished false. Delegate calls arrive on the main
// queue, never inside the call that caused them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/QuartzCore/CAValue.hpp"

namespace quartzcore {

class CAAnimation;

class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation&) {}
    virtual void animationDidStop(CAAnimation&, bool /*finished*/) {}
};

enum class CAFillMode { removed, forwards, backwards, both };

class CAAnimation : public std::enable_shared_from_this<CAAnimation> {
public:
    virtual ~CAAnimation() = default;

    /// Seconds; 0 means the default of 0.25.
    foundation::TimeInterval duration() const { return duration_; }
    void setDuration(foundation::TimeInterval duration) { duration_ = duration; }
    /// The effective duration: the set one, or 0.25.
    virtual foundation::TimeInterval activeDuration() const { return duration_ > 0 ? duration_ : 0.25; }
    /// Media time to start at; 0 starts when added.
    foundation::TimeInterval beginTime() const { return beginTime_; }
    void setBeginTime(foundation::TimeInterval time) { beginTime_ = time; }
    const std::optional<CAMediaTimingFunction>& timingFunction() const { return timing_; }
    void setTimingFunction(std::optional<CAMediaTimingFunction> timing) { timing_ = timing; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    CAFillMode fillMode() const { return fillMode_; }
    void setFillMode(CAFillMode mode) { fillMode_ = mode; }
    /// Held strongly, as the platform does: the delegate lives as long as the animation.
    const std::shared_ptr<CAAnimationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> delegate) { delegate_ = std::move(delegate); }

    /// The eased progress from 0 to 1 of an animation started at `start`, at media time `now`.
    virtual double progress(foundation::TimeInterval start, foundation::TimeInterval now) const;

private:
    foundation::TimeInterval duration_ = 0;
    foundation::TimeInterval beginTime_ = 0;
    std::optional<CAMediaTimingFunction> timing_;
    bool removedOnCompletion_ = true;
    CAFillMode fillMode_ = CAFillMode::removed;
    std::shared_ptr<CAAnimationDelegate> delegate_;
};

/// An animation of one layer property, named by its key path ("opacity", "position").
class CAPropertyAnimation : public CAAnimation {
public:
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }

private:
    std::string keyPath_;
};

/// From a value to a value. An unset from is the model value before the
/// change; an unset to is the model value; a by value offsets the from.
class CABasicAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animation(std::string keyPath);

    const CAValue& fromValue() const { return from_; }
    void setFromValue(CAValue value) { from_ = std::move(value); }
    const CAValue& toValue() const { return to_; }
    void setToValue(CAValue value) { to_ = std::move(value); }
    const CAValue& byValue() const { return by_; }
    void setByValue(CAValue value) { by_ = std::move(value); }

private:
    CAValue from_;
    CAValue to_;
    CAValue by_;
};

/// A damped spring over the animation's duration: a damping ratio below 1
/// overshoots, 1 and above settles without overshoot.
class CASpringAnimation : public CABasicAnimation {
public:
    static std::shared_ptr<CASpringAnimation> animation(std::string keyPath);

    double dampingRatio() const { return damping_; }
    void setDampingRatio(double ratio) { damping_ = ratio; }
    /// In units of the whole change per second.
    double initialVelocity() const { return velocity_; }
    void setInitialVelocity(double velocity) { velocity_ = velocity; }

    double progress(foundation::TimeInterval start, foundation::TimeInterval now) const override;

private:
    double damping_ = 1;
    double velocity_ = 0;
};

inline constexpr std::string_view kCATransitionFade = "fade";
inline constexpr std::string_view kCATransitionPush = "push";
inline constexpr std::string_view kCATransitionMoveIn = "moveIn";
inline constexpr std::string_view kCATransitionReveal = "reveal";
inline constexpr std::string_view kCATransition = "transition";

/// A transition of a layer's whole content: it changes no value, and ends like any animation.
class CATransition : public CAAnimation {
public:
    static std::shared_ptr<CATransition> animation();

    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    const std::string& subtype() const { return subtype_; }
    void setSubtype(std::string subtype) { subtype_ = std::move(subtype); }

private:
    std::string type_ = std::string(kCATransitionFade);
    std::string subtype_;
};

}  // namespace quartzcore
