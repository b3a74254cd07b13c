#pragma once
// Touches and the events that carry them. The event driver creates them and
// the window delivers them: to the gesture recognizers of the hit view and
// its ancestors first, then to the hit view (unless a recognizer cancelled
// the touches in view).

#include <memory>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIResponder.hpp"

namespace uikit {

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum class UITouchPhase : long { began = 0, moved = 1, stationary = 2, ended = 3, cancelled = 4 };

class UITouch : public foundation::NSObject {
public:
    UITouchPhase phase() const { return phase_; }
    /// The time of the last change, as the process clock's uptime.
    foundation::TimeInterval timestamp() const { return timestamp_; }
    long tapCount() const { return tapCount_; }
    /// The hit view of the touch's beginning (it stays the touch's view while the touch moves).
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    /// The location in `view`'s coordinates (the window's when null).
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    CGPoint previousLocationInView(const std::shared_ptr<UIView>& view) const;
    /// The recognizers the touch is delivered to.
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const;

    // What the delivering window sets.
    struct Update {
        UITouchPhase phase;
        CGPoint locationInWindow;
        foundation::TimeInterval timestamp;
    };
    static std::shared_ptr<UITouch> begin(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIView>& view,
                                          CGPoint locationInWindow, foundation::TimeInterval timestamp,
                                          long tapCount = 1);
    void update(const Update& update);
    CGPoint locationInWindow() const { return location_; }

private:
    friend class UIEventDispatch;
    UITouchPhase phase_ = UITouchPhase::began;
    foundation::TimeInterval timestamp_ = 0;
    long tapCount_ = 1;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIWindow> window_;
    CGPoint location_;
    CGPoint previous_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
};

using UITouchPtr = std::shared_ptr<UITouch>;

enum class UIEventType : long { touches = 0, motion = 1, remoteControl = 2, presses = 3 };

class UIEvent : public foundation::NSObject {
public:
    UIEventType type() const { return UIEventType::touches; }
    foundation::TimeInterval timestamp() const { return timestamp_; }
    /// Every touch of the event (all fingers down).
    const UITouchSet& allTouches() const { return touches_; }
    /// The touches whose view is `view`.
    UITouchSet touchesForView(const std::shared_ptr<UIView>& view) const;

    void setTouches(UITouchSet touches, foundation::TimeInterval timestamp) {
        touches_ = std::move(touches);
        timestamp_ = timestamp;
    }

private:
    UITouchSet touches_;
    foundation::TimeInterval timestamp_ = 0;
};

}  // namespace uikit
