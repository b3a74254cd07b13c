#include "Platform/UIKit/UIStepper.hpp"

#include <algorithm>

namespace uikit {

UIStepper::UIStepper(CGRect frame) : UIControl(CGRect{frame.origin, {94, 32}}) { setOpaque(false); }

void UIStepper::setValue(double value) { value_ = std::clamp(value, minimum_, maximum_); }

void UIStepper::setMinimumValue(double minimum) {
    minimum_ = minimum;
    if (maximum_ < minimum_) maximum_ = minimum_;
    setValue(value_);
}

void UIStepper::setMaximumValue(double maximum) {
    maximum_ = maximum;
    if (minimum_ > maximum_) minimum_ = maximum_;
    setValue(value_);
}

void UIStepper::setStepValue(double step) {
    if (step > 0) step_ = step;
}

void UIStepper::stepBy(int direction) {
    double next = value_ + direction * step_;
    if (next > maximum_) next = wraps_ ? minimum_ : maximum_;
    if (next < minimum_) next = wraps_ ? maximum_ : minimum_;
    if (next == value_) return;
    value_ = next;
    sendActionsForControlEvents(UIControlEventValueChanged);
}

bool UIStepper::beginTrackingWithTouch(UITouch& touch, UIEvent*) {
    auto keep = sharedView();
    bool plus = touch.locationInView(sharedView()).x >= bounds().midX();
    stepBy(plus ? 1 : -1);
    return true;
}

std::vector<UIAccessibilityElement> UIStepper::accessibilityElements() const {
    auto b = bounds();
    auto half = b.width() / 2;
    UIAccessibilityElement minus{std::string("Decrement"), std::nullopt, std::nullopt, UIAccessibilityTraitButton,
                                 {b.minX(), b.minY(), half, b.height()}};
    UIAccessibilityElement plus{std::string("Increment"), std::nullopt, std::nullopt, UIAccessibilityTraitButton,
                                {b.minX() + half, b.minY(), half, b.height()}};
    if (value_ <= minimum_ && !wraps_) minus.traits |= UIAccessibilityTraitNotEnabled;
    if (value_ >= maximum_ && !wraps_) plus.traits |= UIAccessibilityTraitNotEnabled;
    return {minus, plus};
}

}  // namespace uikit
