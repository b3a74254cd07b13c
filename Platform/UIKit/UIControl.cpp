#include "Platform/UIKit/UIControl.hpp"

#include <algorithm>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"

namespace uikit {

namespace {
constexpr CGFloat controlTouchSlop = 70;  // a finger dragged off a control still counts as inside this far
}

UIControl::UIControl(CGRect frame) : UIView(frame) {}

void UIControl::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) highlighted_ = false;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
    setNeedsDisplay();
}

unsigned UIControl::state() const {
    unsigned s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
    horizontalAlignment_ = alignment;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) {
    verticalAlignment_ = alignment;
    setNeedsLayout();
}

unsigned long long UIControl::accessibilityTraits() const {
    auto traits = accessibilityTraits_.value_or(0);
    if (!enabled_) traits |= UIAccessibilityTraitNotEnabled;
    if (selected_) traits |= UIAccessibilityTraitSelected;
    return traits;
}

// ---- target-action ----

void UIControl::addTarget(const std::shared_ptr<foundation::NSObject>& target, const Selector& action,
                          unsigned long events) {
    foundation::dispatchPreconditionOnMain("UIControl.addTarget");
    for (auto& entry : actions_) {
        if (entry.hasTarget == bool(target) && entry.target.lock() == target && entry.action == action) {
            entry.events |= events;
            return;
        }
    }
    actions_.push_back({target, bool(target), action, events});
}

void UIControl::removeTarget(const std::shared_ptr<foundation::NSObject>& target,
                             const std::optional<std::string>& action, unsigned long events) {
    foundation::dispatchPreconditionOnMain("UIControl.removeTarget");
    for (auto& entry : actions_) {
        if (target && entry.target.lock() != target) continue;
        if (action && entry.action.name != *action) continue;
        entry.events &= ~events;
    }
    std::erase_if(actions_, [](const TargetAction& entry) { return entry.events == 0; });
}

std::vector<std::shared_ptr<foundation::NSObject>> UIControl::allTargets() const {
    std::vector<std::shared_ptr<foundation::NSObject>> targets;
    for (const auto& entry : actions_) {
        auto target = entry.target.lock();
        if (entry.hasTarget && !target) continue;
        if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
    }
    return targets;
}

unsigned long UIControl::allControlEvents() const {
    unsigned long events = 0;
    for (const auto& entry : actions_) events |= entry.events;
    return events;
}

std::vector<std::string> UIControl::actionsForTarget(const std::shared_ptr<foundation::NSObject>& target,
                                                     unsigned long event) const {
    std::vector<std::string> names;
    for (const auto& entry : actions_) {
        if ((entry.events & event) && entry.target.lock() == target && entry.hasTarget == bool(target)) {
            names.push_back(entry.action.name);
        }
    }
    return names;
}

void UIControl::sendActionsForControlEvents(unsigned long events) { sendEvents(events, nullptr); }

void UIControl::sendEvents(unsigned long events, UIEvent* event) {
    // A copy: an action may add or remove targets.
    auto entries = actions_;
    auto keep = sharedView();
    for (const auto& entry : entries) {
        if (!(entry.events & events)) continue;
        auto target = entry.target.lock();
        if (entry.hasTarget && !target) continue;
        sendAction(entry.action, target, event);
    }
}

void UIControl::sendAction(const Selector& action, const std::shared_ptr<foundation::NSObject>& target,
                           UIEvent* event) {
    UIApplication::sharedApplication()->sendAction(action, target, sharedView(), event);
}

// ---- tracking ----

bool UIControl::beginTrackingWithTouch(UITouch&, UIEvent*) { return true; }
bool UIControl::continueTrackingWithTouch(UITouch&, UIEvent*) { return true; }
void UIControl::endTrackingWithTouch(UITouch*, UIEvent*) {}
void UIControl::cancelTrackingWithEvent(UIEvent*) {}

bool UIControl::touchIsInside(const UITouch& touch) const {
    auto point = touch.locationInView(sharedView());
    return bounds().insetBy(-controlTouchSlop, -controlTouchSlop).contains(point);
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (!enabled_ || touches.empty() || trackedTouch_.lock()) return;
    auto touch = touches.front();
    auto keep = sharedView();
    trackedTouch_ = touch;
    touchInside_ = true;
    tracking_ = beginTrackingWithTouch(*touch, event);
    setHighlighted(true);
    sendEvents(UIControlEventTouchDown | (touch->tapCount() > 1 ? 0ul + UIControlEventTouchDownRepeat : 0ul), event);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    auto touch = trackedTouch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    auto keep = sharedView();
    bool wasInside = touchInside_;
    touchInside_ = touchIsInside(*touch);
    if (tracking_) tracking_ = continueTrackingWithTouch(*touch, event);
    setHighlighted(touchInside_);
    unsigned long events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    if (wasInside != touchInside_) events |= touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    sendEvents(events, event);
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    auto touch = trackedTouch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    auto keep = sharedView();
    trackedTouch_.reset();
    touchInside_ = touchIsInside(*touch);
    if (tracking_) endTrackingWithTouch(touch.get(), event);
    tracking_ = false;
    setHighlighted(false);
    if (touchInside_) {
        sendTouchUpInside(event);
    } else {
        sendEvents(UIControlEventTouchUpOutside, event);
    }
    touchInside_ = false;
}

void UIControl::sendTouchUpInside(UIEvent* event) {
    sendEvents(UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered, event);
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    auto touch = trackedTouch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    auto keep = sharedView();
    trackedTouch_.reset();
    if (tracking_) cancelTrackingWithEvent(event);
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendEvents(UIControlEventTouchCancel, event);
}

bool UIControl::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (recognizer.view().get() != this) {
        auto* tap = dynamic_cast<UITapGestureRecognizer*>(&recognizer);
        if (tap && tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1) return false;
    }
    return UIView::gestureRecognizerShouldBegin(recognizer);
}

}  // namespace uikit
