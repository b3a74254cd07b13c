#include "Platform/UIKit/UISlider.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/UIKit/UIGraphics.hpp"

namespace uikit {

namespace {
constexpr CGFloat sliderThumbSide = 28;
constexpr CGFloat sliderThumbTouchMargin = 10;  // a finger a little off the thumb still takes it
}  // namespace

UISlider::UISlider(CGRect frame) : UIControl(frame) {
    setOpaque(false);
    if (const auto& tint = appearance().minimumTrackTintColor) minimumTrackTint_ = tint;
}

float UISlider::clamp(float value) const { return std::clamp(value, minimum_, std::max(minimum_, maximum_)); }

void UISlider::setValue(float value, bool) {
    value_ = clamp(value);
    setNeedsDisplay();
}

void UISlider::setMinimumValue(float minimum) {
    minimum_ = minimum;
    if (maximum_ < minimum_) maximum_ = minimum_;
    setValue(value_);
}

void UISlider::setMaximumValue(float maximum) {
    maximum_ = maximum;
    if (minimum_ > maximum_) minimum_ = maximum_;
    setValue(value_);
}

void UISlider::setMinimumTrackTintColor(std::optional<UIColor> color) {
    minimumTrackTint_ = std::move(color);
    setNeedsDisplay();
}

void UISlider::setMaximumTrackTintColor(std::optional<UIColor> color) {
    maximumTrackTint_ = std::move(color);
    setNeedsDisplay();
}

void UISlider::setThumbTintColor(std::optional<UIColor> color) {
    thumbTint_ = std::move(color);
    setNeedsDisplay();
}

CGRect UISlider::thumbRect() const {
    auto b = bounds();
    CGFloat range = maximum_ - minimum_;
    CGFloat fraction = range > 0 ? (value_ - minimum_) / range : 0;
    CGFloat x = b.minX() + fraction * std::max<CGFloat>(0, b.width() - sliderThumbSide);
    return {x, b.midY() - sliderThumbSide / 2, sliderThumbSide, sliderThumbSide};
}

bool UISlider::beginTrackingWithTouch(UITouch& touch, UIEvent*) {
    auto point = touch.locationInView(sharedView());
    if (!thumbRect().insetBy(-sliderThumbTouchMargin, -sliderThumbTouchMargin).contains(point)) return false;
    startValue_ = value_;
    startX_ = point.x;
    moved_ = false;
    return true;
}

bool UISlider::continueTrackingWithTouch(UITouch& touch, UIEvent*) {
    auto keep = sharedView();
    CGFloat track = std::max<CGFloat>(1, bounds().width() - sliderThumbSide);
    auto dx = touch.locationInView(sharedView()).x - startX_;
    auto next = clamp(startValue_ + static_cast<float>(dx / track) * (maximum_ - minimum_));
    if (next != value_) {
        setValue(next);
        moved_ = true;
        if (continuous_) sendActionsForControlEvents(UIControlEventValueChanged);
    }
    return true;
}

void UISlider::endTrackingWithTouch(UITouch*, UIEvent*) {
    if (!continuous_ && moved_) sendActionsForControlEvents(UIControlEventValueChanged);
    moved_ = false;
}

void UISlider::draw(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    auto b = bounds();
    auto thumb = thumbRect();
    context->setFillColor(minimumTrackTint_.value_or(tintColor()).cgColor());
    context->fill({b.minX(), b.midY() - 2, thumb.midX() - b.minX(), 4});
    context->setFillColor(maximumTrackTint_.value_or(UIColor::systemFillColor()).cgColor());
    context->fill({thumb.midX(), b.midY() - 2, b.maxX() - thumb.midX(), 4});
    // A faint ring keeps the white thumb apart from a light background.
    context->setFillColor(UIColor::colorWithWhite(0, 0.08).cgColor());
    context->fillEllipse(thumb.insetBy(-0.5, -0.5));
    context->setFillColor(thumbTint_.value_or(UIColor::whiteColor()).cgColor());
    context->fillEllipse(thumb);
}

std::optional<std::string> UISlider::accessibilityValue() const {
    if (auto value = UIView::accessibilityValue()) return value;
    float range = maximum_ - minimum_;
    auto percent = range > 0 ? std::lround((value_ - minimum_) / range * 100) : 0;
    return std::to_string(percent) + "%";
}

unsigned long long UISlider::accessibilityTraits() const {
    return UIControl::accessibilityTraits() | UIAccessibilityTraitAdjustable;
}

}  // namespace uikit
