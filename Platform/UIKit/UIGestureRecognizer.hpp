#pragma once
// Gesture recognizers: state machines fed with the touches of their view and
// its subviews before the views get them.
//
// States: possible, then either failed, or (discrete recognizers) ended, or
// (continuous ones) began, changed…, and ended or cancelled. A recognizer
// leaving possible for began or ended first asks its delegate's
// gestureRecognizerShouldBegin, its view's and the touched view's
// gestureRecognizerShouldBegin (a control keeps an ancestor's single tap from
// beginning); a no fails it. When one recognizes, the others of the same
// touches fail (or, when already running, are cancelled), unless a delegate
// lets the pair recognize simultaneously; one cannot begin while another that
// excludes it runs. A recognizing recognizer with cancelsTouchesInView (the
// default) cancels its touches in their views, so a button under it does not
// fire. Actions are sent with the recognizer as sender on each change of
// state (continuous) or when recognized (discrete). After the touches end,
// every recognizer that finished is reset to possible. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

enum class UIGestureRecognizerState : long {
    possible = 0,
    began = 1,
    changed = 2,
    ended = 3,
    cancelled = 4,
    failed = 5,
    recognized = ended,
};

class UIGestureRecognizer;

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer&,
                                                                                     UIGestureRecognizer&) {
        return false;
    }
};

class UIGestureRecognizer : public foundation::NSObject, public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    UIGestureRecognizer() = default;
    UIGestureRecognizer(const std::shared_ptr<foundation::NSObject>& target, const Selector& action);
    ~UIGestureRecognizer() override;
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    void addTarget(const std::shared_ptr<foundation::NSObject>& target, const Selector& action);
    /// Removes the pairs of `target` (all when null) with `action` (all when absent).
    void removeTarget(const std::shared_ptr<foundation::NSObject>& target, const std::optional<std::string>& action);

    UIGestureRecognizerState state() const { return state_; }
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    /// Disabling a running recognizer cancels it.
    void setEnabled(bool enabled);
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

    /// The centroid of the recognizer's touches in `view` (the window's when null).
    virtual CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }
    CGPoint locationOfTouch(std::size_t index, const std::shared_ptr<UIView>& view) const;

    // What subclasses implement: the state machine over the touches.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
    virtual void reset() {}
    /// Discrete recognizers send their action once, when recognized.
    virtual bool isDiscrete() const { return false; }

protected:
    /// Moves the state machine; the event dispatch applies the rules on top.
    void setState(UIGestureRecognizerState state);
    /// The touches currently down of this recognizer.
    const UITouchSet& activeTouches() const { return touches_; }
    /// A deadline on the process clock (long presses, taps waiting for the next tap); one at a time.
    void startTimer(foundation::TimeInterval delay, foundation::UniqueFunction<void()> action);
    void cancelTimer();

private:
    friend class UIView;
    friend class UIEventDispatch;
    /// The rules between the recognizers of a touch sequence: a move of `recognizer`
    /// from its current state, and its leaving the sequence (its view left, or it was
    /// disabled), which cancels or fails it.
    static void changeState(UIGestureRecognizer& recognizer, UIGestureRecognizerState state);
    static void abandon(UIGestureRecognizer& recognizer);
    struct TargetAction {
        std::weak_ptr<foundation::NSObject> target;
        Selector action;
    };
    void sendActions();
    void resetToPossible();

    std::vector<TargetAction> actions_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::possible;
    std::weak_ptr<UIView> view_;
    bool enabled_ = true;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    bool cancelsTouchesInView_ = true;
    UITouchSet touches_;
    CGPoint lastLocation_;
    std::shared_ptr<foundation::DispatchWorkItem> timer_;
    std::shared_ptr<bool> timerPending_;
};

/// Recognized when the required taps end within 10 points of where they
/// began, each next tap within 0.35 s of the last.
class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    long numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(long taps) { tapsRequired_ = std::max(1L, taps); }
    long numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(long touches) { touchesRequired_ = std::max(1L, touches); }
    bool isDiscrete() const override { return true; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    long tapsRequired_ = 1;
    long touchesRequired_ = 1;
    long tapsDone_ = 0;
    long touchesSeen_ = 0;
    CGPoint start_;
};

/// Begins when the touches stayed down minimumPressDuration (0.5 s) within
/// allowableMovement (10 points); changes as they move; ends when they lift.
class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    foundation::TimeInterval minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(foundation::TimeInterval duration) { minimumPressDuration_ = duration; }
    CGFloat allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(CGFloat movement) { allowableMovement_ = movement; }
    long numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(long touches) { touchesRequired_ = std::max(1L, touches); }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    foundation::TimeInterval minimumPressDuration_ = UIKitTimings::longPress;
    CGFloat allowableMovement_ = 10;
    long touchesRequired_ = 1;
    CGPoint start_;
};

/// Begins when the touches' centroid moved 10 points; reports the
/// translation from where the touches began (less what setTranslation took
/// away) and the velocity over the last 0.1 s of movement.
class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    long minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(long touches) { minimumTouches_ = std::max(1L, touches); }
    long maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(long touches) { maximumTouches_ = std::max(1L, touches); }

    /// A vector in `view`'s coordinates (the window's when null).
    CGPoint translationInView(const std::shared_ptr<UIView>& view) const;
    void setTranslation(CGPoint translation, const std::shared_ptr<UIView>& view);
    /// Points per second in `view`'s coordinates.
    CGPoint velocityInView(const std::shared_ptr<UIView>& view) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

protected:
    /// Whether a pan starting at this window point may begin (edge pans narrow it).
    virtual bool beginsAtPoint(CGPoint) const { return true; }

private:
    CGPoint centroid() const;
    void recordSample(foundation::TimeInterval time, CGPoint point);
    CGPoint windowVector(CGPoint vector, const std::shared_ptr<UIView>& view, bool fromView) const;

    long minimumTouches_ = 1;
    long maximumTouches_ = 1L << 30;
    CGPoint start_;
    CGPoint origin_;  // where translation is zero, in window coordinates
    CGPoint current_;
    CGPoint velocity_;
    std::vector<std::pair<foundation::TimeInterval, CGPoint>> samples_;
    bool beginning_ = false;  // asking whether to begin: the movement so far is the translation
};

enum UIRectEdge : unsigned {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1u << 0,
    UIRectEdgeLeft = 1u << 1,
    UIRectEdgeBottom = 1u << 2,
    UIRectEdgeRight = 1u << 3,
    UIRectEdgeAll = 0xF,
};

/// A pan that begins only within 20 points of one of its edges of the window.
class UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
public:
    using UIPanGestureRecognizer::UIPanGestureRecognizer;
    unsigned edges() const { return edges_; }
    void setEdges(unsigned edges) { edges_ = edges; }

protected:
    bool beginsAtPoint(CGPoint point) const override;

private:
    unsigned edges_ = UIRectEdgeNone;
};

/// Two touches: begins when their distance changed by 5 points; scale is the
/// distance over the distance at the start (times the scale set since).
class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    CGFloat scale() const { return scale_; }
    void setScale(CGFloat scale);
    /// Scale per second.
    CGFloat velocity() const { return velocity_; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    CGFloat distance() const;
    CGFloat startDistance_ = 0;
    CGFloat scale_ = 1;
    CGFloat scaleBase_ = 1;  // the scale at startDistance_
    CGFloat velocity_ = 0;
    foundation::TimeInterval lastTime_ = 0;
};

}  // namespace uikit
