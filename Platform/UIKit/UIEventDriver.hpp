#pragma once
// Touches as a finger makes them, for tests and the host. Every touch is
// hit-tested in the window, so hidden, transparent, disabled or
// non-interactive views get nothing and overlapping views get what the top
// one does not take; recognizers run their state machines and controls track
// unless their touches are cancelled. Timed gestures move in steps, advancing
// the manual clock (or serving the main run loop for that long on the system
// clock) between steps, so deadlines fall where a finger would meet them.
// Main thread only.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

class UIEventDriver {
public:
    /// Drives `window`, else the key window at each gesture.
    explicit UIEventDriver(std::shared_ptr<UIWindow> window = nullptr);

    /// Taps the view's centre; answers the view the touch hit (null when none).
    UIViewPtr tap(const UIViewPtr& view);
    /// Taps a point of the window, `count` times in a row (each tap counts up tapCount).
    UIViewPtr tapAtPoint(CGPoint point, long count = 1);
    /// Holds the view's centre (or a point) for `duration` seconds.
    UIViewPtr longPress(const UIViewPtr& view, foundation::TimeInterval duration = 0.6);
    UIViewPtr longPressAtPoint(CGPoint point, foundation::TimeInterval duration = 0.6);
    /// Drags one finger from `from` to `to` (window points) in `steps` equal moves over `duration`.
    UIViewPtr pan(CGPoint from, CGPoint to, foundation::TimeInterval duration = 0.3, int steps = 10);
    /// Two fingers around `center`, `fromDistance` apart, move to `toDistance` apart.
    UIViewPtr pinch(CGPoint center, CGFloat fromDistance, CGFloat toDistance, foundation::TimeInterval duration = 0.3,
                    int steps = 10);
    /// A pan from just inside an edge of the window, `distance` points inwards.
    UIViewPtr edgeSwipe(UIRectEdge edge, CGFloat distance = 200, foundation::TimeInterval duration = 0.3,
                        int steps = 10);

    // One finger at a time, for gestures the above do not cover.
    void touchDown(const std::vector<CGPoint>& points);
    void touchMove(const std::vector<CGPoint>& points);
    void touchUp();
    void touchCancel();
    /// The hit views of the fingers down (or of the last ones).
    std::vector<UIViewPtr> touchedViews() const;
    /// Lets `seconds` pass: the manual clock advances, else the main run loop runs that long.
    static void wait(foundation::TimeInterval seconds);

private:
    std::shared_ptr<UIWindow> targetWindow() const;
    void send(UITouchPhase phase, const std::vector<CGPoint>& points);

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIWindow> active_;
    std::shared_ptr<UIEvent> event_;
    UITouchSet touches_;
    CGPoint lastTapPoint_;
    foundation::TimeInterval lastTapTime_ = -1;
    long tapCount_ = 0;
};

}  // namespace uikit
