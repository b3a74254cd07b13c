#pragma once
// A stepper: minus and plus halves that step a value within its range (or
// wrap round it). A touch on an enabled half steps at once and sends
// value-changed; setting the value in code sends nothing.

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
    bool isAccessibilityElement() const override { return false; }
    std::vector<UIAccessibilityElement> accessibilityElements() const override;

protected:
    bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;

private:
    void stepBy(int direction);
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 100;
    double step_ = 1;
    bool wraps_ = false;
    bool continuous_ = true;
    bool autorepeat_ = true;
};

}  // namespace uikit
