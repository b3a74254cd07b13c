#include "Platform/UIKit/UIActivityIndicatorView.hpp"

#include <cmath>
#include <numbers>

#include "Platform/UIKit/UIGraphics.hpp"

namespace uikit {

namespace {
bool isLarge(UIActivityIndicatorViewStyle s) {
    return s == UIActivityIndicatorViewStyle::large || s == UIActivityIndicatorViewStyle::whiteLarge;
}
UIColor defaultColor(UIActivityIndicatorViewStyle s) {
    if (s == UIActivityIndicatorViewStyle::white || s == UIActivityIndicatorViewStyle::whiteLarge) {
        return UIColor::whiteColor();
    }
    if (s == UIActivityIndicatorViewStyle::gray) return UIColor::grayColor();
    return UIColor::secondaryLabelColor();
}
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : style_(style), color_(appearance().color.value_or(defaultColor(style))) {
    auto size = intrinsicContentSize();
    setFrame({0, 0, size.width, size.height});
    setHidden(true);
    setOpaque(false);
}

void UIActivityIndicatorView::setStyle(UIActivityIndicatorViewStyle style) {
    style_ = style;
    color_ = defaultColor(style);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UIActivityIndicatorView::setColor(UIColor color) {
    color_ = std::move(color);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

CGSize UIActivityIndicatorView::intrinsicContentSize() const {
    return isLarge(style_) ? CGSize{37, 37} : CGSize{20, 20};
}

void UIActivityIndicatorView::draw(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // Eight spokes fading round the circle: the still frame of the spinner.
    auto b = bounds();
    CGFloat radius = std::min(b.width(), b.height()) / 2;
    context->setLineWidth(radius / 4);
    context->setLineCap(coregraphics::CGLineCap::round);
    for (int i = 0; i < 8; ++i) {
        double angle = i * std::numbers::pi / 4;
        auto c = color_.cgColor();
        context->setStrokeColor(c.withAlpha(c.alpha * (0.3 + 0.7 * i / 7.0)));
        context->move({b.midX() + std::cos(angle) * radius * 0.45, b.midY() + std::sin(angle) * radius * 0.45});
        context->addLine({b.midX() + std::cos(angle) * radius * 0.9, b.midY() + std::sin(angle) * radius * 0.9});
        context->strokePath();
    }
}

}  // namespace uikit
