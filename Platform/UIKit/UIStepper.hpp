#pragma once
// A stepper: minus and plus halves that step a value within its range (or
// wrap round it). A touch on an enabled half steps at once and sends
// value-changed; with autorepeat a held finger steps again after 0.5 s and
// then every 0.1 s until it lifts or the value stops at a bound. Setting the
// value in code sends nothing.

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/UIKit/UIAccessibilityContainer.hpp"
#include "Platform/UIKit/UIControl.hpp"

namespace uikit {

class UIStepper : public UIControl, public UIAccessibilityContainer {
public:
    UIStepper() : UIStepper(CGRect{}) {}
    explicit UIStepper(CGRect frame);
    static std::shared_ptr<UIStepper> create(CGRect frame = {}) { return std::make_shared<UIStepper>(frame); }

    double value() const { return value_; }
    void setValue(double value);
    double minimumValue() const { return minimum_; }
    void setMinimumValue(double minimum);
    double maximumValue() const { return maximum_; }
    void setMaximumValue(double maximum);
    double stepValue() const { return step_; }
    /// Must be positive; others are ignored.
    void setStepValue(double step);
    bool wraps() const { return wraps_; }
    void setWraps(bool wraps) { wraps_ = wraps; }
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }
    bool autorepeat() const { return autorepeat_; }
    void setAutorepeat(bool autorepeat) { autorepeat_ = autorepeat; }

    CGSize intrinsicContentSize() const override { return {94, 32}; }
    CGSize sizeThatFits(CGSize) const override { return {94, 32}; }
    /// A rounded track of the controls' fill, parted in the middle, with a minus and a plus in the
    /// label colour (a half that cannot step further, or a disabled stepper, in the tertiary one).
    void draw(CGRect rect) override;
    bool isAccessibilityElement() const override { return false; }
    std::vector<UIAccessibilityElement> accessibilityElements() const override;

    ~UIStepper() override;

protected:
    bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void cancelTrackingWithEvent(UIEvent* event) override;

private:
    bool stepBy(int direction);
    void scheduleRepeat(int direction, foundation::TimeInterval delay);
    void stopRepeat();
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 100;
    double step_ = 1;
    bool wraps_ = false;
    bool continuous_ = true;
    bool autorepeat_ = true;
    std::shared_ptr<foundation::DispatchWorkItem> repeat_;
    std::shared_ptr<bool> repeatPending_;
};

}  // namespace uikit
