#include "Platform/UIKit/UISwitch.hpp"

#include "Platform/CoreGraphics/CGPath.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

namespace uikit {

UISwitch::UISwitch(CGRect frame) : UIControl(CGRect{frame.origin, {51, 31}}) {
    setOpaque(false);
    keepFixedSize({51, 31});
    if (const auto& tint = appearance().onTintColor) onTintColor_ = tint;
}

void UISwitch::setOn(bool on, bool) {
    if (on_ == on) return;
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::setOnTintColor(std::optional<UIColor> color) {
    onTintColor_ = std::move(color);
    setNeedsDisplay();
}

void UISwitch::setThumbTintColor(std::optional<UIColor> color) {
    thumbTintColor_ = std::move(color);
    setNeedsDisplay();
}

void UISwitch::sendTouchUpInside(UIEvent* event) {
    auto keep = sharedView();
    setOn(!on_, true);
    UIControl::sendTouchUpInside(event);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISwitch::draw(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    auto b = bounds();
    // Off, the track is the quiet fill of controls (light and dark); on, the on tint.
    auto track = on_ ? onTintColor_.value_or(UIColor::systemGreenColor()) : UIColor::secondarySystemFillColor();
    if (!isEnabled()) track = track.withAlphaComponent(track.alpha() * 0.5);
    context->setFillColor(track.cgColor());
    context->beginPath();
    context->addPath(coregraphics::CGPath::roundedRect(b, b.height() / 2, b.height() / 2));
    context->fillPath();
    CGFloat side = b.height() - 4;
    CGFloat x = on_ ? b.maxX() - side - 2 : b.minX() + 2;
    // A faint ring under the knob keeps it apart from a light track.
    context->setFillColor(UIColor::colorWithWhite(0, 0.06).cgColor());
    context->fillEllipse({x - 0.5, b.minY() + 1.5, side + 1, side + 1});
    context->setFillColor(thumbTintColor_.value_or(UIColor::whiteColor()).cgColor());
    context->fillEllipse({x, b.minY() + 2, side, side});
}

std::optional<std::string> UISwitch::accessibilityValue() const {
    if (auto value = UIView::accessibilityValue()) return value;
    return std::string(on_ ? "1" : "0");
}

unsigned long long UISwitch::accessibilityTraits() const {
    return UIControl::accessibilityTraits() | UIAccessibilityTraitButton;
}

}  // namespace uikit
