#pragma once
// Controls: views that turn touches into control events and send each event
// to its targets' actions (target-action).
//
// Targets are weak; an action whose target is gone is skipped. An action added
// without a target goes along the responder chain (UIApplication::sendAction).
// Removal goes by target and action name. Actions run in the order they were
// added.
//
// Tracking: a touch that begins on an enabled control highlights it and sends
// touch-down; moving sends drag inside or outside (inside means within 70
// points of the bounds) and enter or exit when that changes; ending inside
// sends touch-up-inside (and primary-action-triggered), outside touch-up-outside.
// Cancelled touches (a gesture recognizer that took the touch) send touch-cancel.
// Disabled controls swallow touches and send nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

enum UIControlEvents : unsigned long {
    UIControlEventTouchDown = 1ul << 0,
    UIControlEventTouchDownRepeat = 1ul << 1,
    UIControlEventTouchDragInside = 1ul << 2,
    UIControlEventTouchDragOutside = 1ul << 3,
    UIControlEventTouchDragEnter = 1ul << 4,
    UIControlEventTouchDragExit = 1ul << 5,
    UIControlEventTouchUpInside = 1ul << 6,
    UIControlEventTouchUpOutside = 1ul << 7,
    UIControlEventTouchCancel = 1ul << 8,
    UIControlEventValueChanged = 1ul << 12,
    UIControlEventPrimaryActionTriggered = 1ul << 13,
    UIControlEventEditingDidBegin = 1ul << 16,
    UIControlEventEditingChanged = 1ul << 17,
    UIControlEventEditingDidEnd = 1ul << 18,
    UIControlEventEditingDidEndOnExit = 1ul << 19,
    UIControlEventAllTouchEvents = 0x00000FFFul,
    UIControlEventAllEditingEvents = 0x000F0000ul,
    UIControlEventAllEvents = 0xFFFFFFFFul,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
    UIControlStateFocused = 1u << 3,
};

enum class UIControlContentHorizontalAlignment : long { center, left, right, fill, leading, trailing };
enum class UIControlContentVerticalAlignment : long { center, top, bottom, fill };

class UIControl : public UIView {
public:
    UIControl() : UIControl(CGRect{}) {}
    explicit UIControl(CGRect frame);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment);

    // Target-action.
    /// Adds the pair for the events; a pair already there gains the events.
    void addTarget(const std::shared_ptr<foundation::NSObject>& target, const Selector& action, unsigned long events);
    /// Removes the events of the pairs of `target` (every target when null) and
    /// `action` (every action when absent); a pair without events goes.
    void removeTarget(const std::shared_ptr<foundation::NSObject>& target, const std::optional<std::string>& action,
                      unsigned long events);
    /// The live targets (null stands for the responder chain), once each.
    std::vector<std::shared_ptr<foundation::NSObject>> allTargets() const;
    unsigned long allControlEvents() const;
    /// The action names of `target` for one event.
    std::vector<std::string> actionsForTarget(const std::shared_ptr<foundation::NSObject>& target,
                                              unsigned long event) const;
    void sendActionsForControlEvents(unsigned long events);
    virtual void sendAction(const Selector& action, const std::shared_ptr<foundation::NSObject>& target,
                            UIEvent* event);

    // Tracking; subclasses refine it.
    virtual bool beginTrackingWithTouch(UITouch& touch, UIEvent* event);
    virtual bool continueTrackingWithTouch(UITouch& touch, UIEvent* event);
    virtual void endTrackingWithTouch(UITouch* touch, UIEvent* event);
    virtual void cancelTrackingWithEvent(UIEvent* event);

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    /// A single tap of an ancestor's recognizer does not begin over a control:
    /// the control gets the tap.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    bool isAccessibilityElement() const override { return accessibilityElement_.value_or(true); }
    unsigned long long accessibilityTraits() const override;

protected:
    /// The state changed (enabled, selected, highlighted): subclasses refresh.
    virtual void stateDidChange() {}
    /// Sends the events of a touch-up inside (subclasses add value changes first).
    virtual void sendTouchUpInside(UIEvent* event);

private:
    struct TargetAction {
        std::weak_ptr<foundation::NSObject> target;
        bool hasTarget = false;
        Selector action;
        unsigned long events = 0;
    };
    bool touchIsInside(const UITouch& touch) const;
    void sendEvents(unsigned long events, UIEvent* event);

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    std::weak_ptr<UITouch> trackedTouch_;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignment::center;
    UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignment::center;
    std::vector<TargetAction> actions_;
};

}  // namespace uikit
