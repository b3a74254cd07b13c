#include "Platform/UIKit/UIEventDriver.hpp"

#include <cmath>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIEventDispatchInternal.hpp"

namespace uikit {

namespace {
constexpr foundation::TimeInterval driverMultiTapInterval = 0.35;
}

UIEventDriver::UIEventDriver(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}

std::shared_ptr<UIWindow> UIEventDriver::targetWindow() const { return window_ ? window_ : UIWindow::keyWindow(); }

void UIEventDriver::wait(foundation::TimeInterval seconds) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.wait");
    if (seconds <= 0) return;
    if (auto* manual = dynamic_cast<foundation::ManualClock*>(&foundation::Clock::current())) {
        manual->advance(seconds);
    } else {
        foundation::RunLoop::main().runUntil([] { return false; }, seconds);
    }
}

void UIEventDriver::send(UITouchPhase phase, const std::vector<CGPoint>& points) {
    foundation::dispatchPreconditionOnMain("UIEventDriver");
    auto now = foundation::Clock::current().uptime();
    UITouchSet changed;
    if (phase == UITouchPhase::began) {
        active_ = targetWindow();
        event_ = std::make_shared<UIEvent>();
        touches_.clear();
        for (const auto& p : points) {
            touches_.push_back(UITouch::begin(active_, nullptr, p, now, std::max(1L, tapCount_)));
        }
        changed = touches_;
    } else {
        if (touches_.empty()) foundation::fatalError("UIEventDriver: no finger is down");
        for (std::size_t i = 0; i < touches_.size(); ++i) {
            auto location = i < points.size() ? points[i] : touches_[i]->locationInWindow();
            touches_[i]->update({phase, location, now});
        }
        changed = touches_;
    }
    event_->setTouches(touches_, now);
    auto event = event_;
    UIEventDispatch::deliver(active_, changed, *event);
}

void UIEventDriver::touchDown(const std::vector<CGPoint>& points) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.touchDown");
    if (!touches_.empty()) foundation::fatalError("UIEventDriver: fingers are already down");
    tapCount_ = 1;
    send(UITouchPhase::began, points);
}

void UIEventDriver::touchMove(const std::vector<CGPoint>& points) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.touchMove");
    send(UITouchPhase::moved, points);
}

void UIEventDriver::touchUp() {
    foundation::dispatchPreconditionOnMain("UIEventDriver.touchUp");
    send(UITouchPhase::ended, {});
    touches_.clear();
}

void UIEventDriver::touchCancel() {
    foundation::dispatchPreconditionOnMain("UIEventDriver.touchCancel");
    send(UITouchPhase::cancelled, {});
    touches_.clear();
}

std::vector<UIViewPtr> UIEventDriver::touchedViews() const {
    std::vector<UIViewPtr> views;
    for (const auto& t : touches_) views.push_back(t->view());
    return views;
}

UIViewPtr UIEventDriver::tap(const UIViewPtr& view) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.tap");
    if (!view || !view->window()) return nullptr;
    auto b = view->bounds();
    auto w = view->window();
    window_ = window_ ? window_ : nullptr;
    auto saved = window_;
    window_ = w;
    auto hit = tapAtPoint(view->convertPointToView({b.midX(), b.midY()}, nullptr));
    window_ = saved;
    return hit;
}

UIViewPtr UIEventDriver::tapAtPoint(CGPoint point, long count) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.tapAtPoint");
    UIViewPtr hit;
    for (long i = 0; i < std::max(1L, count); ++i) {
        auto now = foundation::Clock::current().uptime();
        bool repeat = lastTapTime_ >= 0 && now - lastTapTime_ <= driverMultiTapInterval &&
                      std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) <= 10;
        long taps = repeat ? tapCount_ + 1 : 1;
        tapCount_ = taps;
        send(UITouchPhase::began, {point});
        hit = touches_.front()->view();
        send(UITouchPhase::ended, {point});
        touches_.clear();
        lastTapTime_ = now;
        lastTapPoint_ = point;
    }
    return hit;
}

UIViewPtr UIEventDriver::longPress(const UIViewPtr& view, foundation::TimeInterval duration) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.longPress");
    if (!view || !view->window()) return nullptr;
    auto b = view->bounds();
    return longPressAtPoint(view->convertPointToView({b.midX(), b.midY()}, nullptr), duration);
}

UIViewPtr UIEventDriver::longPressAtPoint(CGPoint point, foundation::TimeInterval duration) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.longPressAtPoint");
    touchDown({point});
    auto hit = touches_.front()->view();
    wait(duration);
    touchUp();
    return hit;
}

UIViewPtr UIEventDriver::pan(CGPoint from, CGPoint to, foundation::TimeInterval duration, int steps) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.pan");
    steps = std::max(1, steps);
    touchDown({from});
    auto hit = touches_.front()->view();
    for (int i = 1; i <= steps; ++i) {
        wait(duration / steps);
        CGFloat f = static_cast<CGFloat>(i) / steps;
        touchMove({{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}});
    }
    touchUp();
    return hit;
}

UIViewPtr UIEventDriver::pinch(CGPoint center, CGFloat fromDistance, CGFloat toDistance,
                               foundation::TimeInterval duration, int steps) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.pinch");
    steps = std::max(1, steps);
    auto fingers = [&](CGFloat d) {
        return std::vector<CGPoint>{{center.x - d / 2, center.y}, {center.x + d / 2, center.y}};
    };
    touchDown(fingers(fromDistance));
    auto hit = touches_.front()->view();
    for (int i = 1; i <= steps; ++i) {
        wait(duration / steps);
        CGFloat f = static_cast<CGFloat>(i) / steps;
        touchMove(fingers(fromDistance + (toDistance - fromDistance) * f));
    }
    touchUp();
    return hit;
}

UIViewPtr UIEventDriver::edgeSwipe(UIRectEdge edge, CGFloat distance, foundation::TimeInterval duration, int steps) {
    foundation::dispatchPreconditionOnMain("UIEventDriver.edgeSwipe");
    auto w = targetWindow();
    if (!w) return nullptr;
    auto b = w->bounds();
    CGPoint from{b.midX(), b.midY()}, to = from;
    switch (edge) {
        case UIRectEdgeLeft:
            from = {b.minX() + 2, b.midY()};
            to = {from.x + distance, from.y};
            break;
        case UIRectEdgeRight:
            from = {b.maxX() - 2, b.midY()};
            to = {from.x - distance, from.y};
            break;
        case UIRectEdgeTop:
            from = {b.midX(), b.minY() + 2};
            to = {from.x, from.y + distance};
            break;
        case UIRectEdgeBottom:
            from = {b.midX(), b.maxY() - 2};
            to = {from.x, from.y - distance};
            break;
        default:
            break;
    }
    return pan(from, to, duration, steps);
}

}  // namespace uikit
