#include "Platform/UIKit/UIPageControl.hpp"

#include <algorithm>
#include <string>

#include "Platform/UIKit/UIGraphics.hpp"

namespace uikit {

namespace {
constexpr CGFloat pageDotSide = 7;
constexpr CGFloat pageDotPitch = 16;
}  // namespace

UIPageControl::UIPageControl(CGRect frame) : UIControl(frame) {
    setOpaque(false);
    // A frame may widen it (the dots stay centred), but layout slack goes elsewhere.
    for (auto axis : {UILayoutConstraintAxis::horizontal, UILayoutConstraintAxis::vertical})
        setContentHuggingPriority(UILayoutPriorityDefaultHigh, axis);
}

void UIPageControl::setNumberOfPages(long pages) {
    pages_ = std::max(0L, pages);
    current_ = std::clamp(current_, 0L, std::max(0L, pages_ - 1));
    updateVisibility();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(long page) {
    current_ = std::clamp(page, 0L, std::max(0L, pages_ - 1));
    setNeedsDisplay();
}

void UIPageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    updateVisibility();
}

void UIPageControl::updateVisibility() {
    if (hidesForSinglePage_) setHidden(pages_ <= 1);
}

void UIPageControl::setPageIndicatorTintColor(std::optional<UIColor> color) {
    indicatorTint_ = std::move(color);
    setNeedsDisplay();
}

void UIPageControl::setCurrentPageIndicatorTintColor(std::optional<UIColor> color) {
    currentTint_ = std::move(color);
    setNeedsDisplay();
}

CGSize UIPageControl::sizeForNumberOfPages(long pages) const {
    return {pages > 0 ? static_cast<CGFloat>(pages) * pageDotPitch + 2 * pageDotPitch : 0, 26};
}

bool UIPageControl::beginTrackingWithTouch(UITouch& touch, UIEvent*) {
    auto b = bounds();
    CGFloat start = b.midX() - static_cast<CGFloat>(pages_) * pageDotPitch / 2;
    CGFloat currentX = start + (static_cast<CGFloat>(current_) + 0.5) * pageDotPitch;
    pendingStep_ = touch.locationInView(sharedView()).x < currentX ? -1 : 1;
    return true;
}

void UIPageControl::sendTouchUpInside(UIEvent* event) {
    auto keep = sharedView();
    UIControl::sendTouchUpInside(event);
    auto next = std::clamp(current_ + pendingStep_, 0L, std::max(0L, pages_ - 1));
    pendingStep_ = 0;
    if (next == current_) return;
    setCurrentPage(next);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIPageControl::draw(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    auto b = bounds();
    CGFloat start = b.midX() - static_cast<CGFloat>(pages_) * pageDotPitch / 2;
    for (long i = 0; i < pages_; ++i) {
        auto color = i == current_ ? currentTint_.value_or(UIColor::whiteColor())
                                   : indicatorTint_.value_or(UIColor::colorWithWhite(1, 0.3));
        context->setFillColor(color.cgColor());
        CGFloat x = start + static_cast<CGFloat>(i) * pageDotPitch + (pageDotPitch - pageDotSide) / 2;
        context->fillEllipse({x, b.midY() - pageDotSide / 2, pageDotSide, pageDotSide});
    }
}

std::optional<std::string> UIPageControl::accessibilityValue() const {
    if (auto value = UIView::accessibilityValue()) return value;
    return "page " + std::to_string(current_ + 1) + " of " + std::to_string(pages_);
}

unsigned long long UIPageControl::accessibilityTraits() const {
    return UIControl::accessibilityTraits() | UIAccessibilityTraitAdjustable;
}

}  // namespace uikit
