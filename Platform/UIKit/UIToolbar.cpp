#include "Platform/UIKit/UIToolbar.hpp"

#include "Platform/UIKit/UIButton.hpp"

namespace uikit {

namespace {
constexpr CGFloat toolbarMargin = 16;
constexpr CGFloat toolbarItemSpacing = 8;
}  // namespace

UIToolbar::UIToolbar(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::systemBackgroundColor());
    if (const auto& tint = appearance().tintColor) setTintColor(tint);
}

void UIToolbar::setBarTintColor(std::optional<UIColor> color) {
    barTintColor_ = color;
    setBackgroundColor(color ? color : std::optional<UIColor>(UIColor::systemBackgroundColor()));
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    for (const auto& view : itemViews_) view->removeFromSuperview();
    itemViews_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        if (auto view = item->view()) {
            const auto& buttonTint = UIButton::appearanceWhenContainedInToolbar().tintColor;
            if (auto button = std::dynamic_pointer_cast<UIButton>(view); button && buttonTint)
                button->setTintColor(buttonTint);
            addSubview(view);
            itemViews_.push_back(view);
        }
    }
    setNeedsLayout();
}

namespace {
/// A set width, else the view's own; the bar's own buttons are at least a touch (44 pt) wide.
CGFloat toolbarItemWidth(const UIBarButtonItem& item, const UIView& view) {
    if (item.width() > 0) return item.width();
    return item.customView() ? view.frame().width() : std::max<CGFloat>(44, view.frame().width());
}
}  // namespace

void UIToolbar::layoutSubviews() {
    auto b = bounds();
    CGFloat used = 0;
    int flexible = 0;
    std::size_t placed = 0;
    for (const auto& item : items_) {
        if (item->systemItem() == UIBarButtonSystemItem::flexibleSpace) {
            ++flexible;
        } else if (item->systemItem() == UIBarButtonSystemItem::fixedSpace) {
            used += item->width();
        } else if (auto view = item->view()) {
            used += toolbarItemWidth(*item, *view);
            ++placed;
        }
    }
    if (placed > 1) used += toolbarItemSpacing * static_cast<CGFloat>(placed - 1);
    CGFloat room = std::max<CGFloat>(0, b.width() - 2 * toolbarMargin - used);
    CGFloat share = flexible > 0 ? room / flexible : 0;
    CGFloat x = b.minX() + toolbarMargin;
    bool first = true;
    for (const auto& item : items_) {
        if (item->systemItem() == UIBarButtonSystemItem::flexibleSpace) {
            x += share;
            continue;
        }
        if (item->systemItem() == UIBarButtonSystemItem::fixedSpace) {
            x += item->width();
            continue;
        }
        auto view = item->view();
        if (!view) continue;
        if (!first) x += toolbarItemSpacing;
        first = false;
        CGFloat w = toolbarItemWidth(*item, *view);
        // The bar's own buttons take the bar's height as their touch area; custom views keep theirs.
        CGFloat h = item->customView() ? std::min(view->frame().height(), b.height()) : b.height();
        view->setFrame({x, b.minY() + (b.height() - h) / 2, w, h});
        x += w;
    }
}

}  // namespace uikit
