#include "Platform/UIKit/UISwitch.hpp"

#include "Platform/UIKit/UIGraphics.hpp"

namespace uikit {

UISwitch::UISwitch(CGRect frame) : UIControl(CGRect{frame.origin, {51, 31}}) { setOpaque(false); }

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
    auto track = on_ ? onTintColor_.value_or(UIColor::systemGreenColor()) : UIColor::colorWithWhite(0.9, 1);
    if (!isEnabled()) track = track.withAlphaComponent(0.5);
    context->setFillColor(track.cgColor());
    context->fillEllipse({b.minX(), b.minY(), b.height(), b.height()});
    context->fill({b.minX() + b.height() / 2, b.minY(), b.width() - b.height(), b.height()});
    context->fillEllipse({b.maxX() - b.height(), b.minY(), b.height(), b.height()});
    context->setFillColor(thumbTintColor_.value_or(UIColor::whiteColor()).cgColor());
    CGFloat side = b.height() - 4;
    CGFloat x = on_ ? b.maxX() - side - 2 : b.minX() + 2;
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
