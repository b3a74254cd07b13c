#include "Platform/UIKit/UINavigationBar.hpp"

#include <algorithm>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIBarDrawingInternal.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace uikit {

void UINavigationBarAppearance::configureWithDefaultBackground() {
    background = UIBarAppearanceBackground::defaultBackground;
    backgroundColor.reset();
    backgroundImage.reset();
    shadowColor = UIColor::colorWithWhite(0, 0.3);
    shadowImage.reset();
}

void UINavigationBarAppearance::configureWithOpaqueBackground() {
    background = UIBarAppearanceBackground::opaque;
    backgroundColor = UIColor::systemBackgroundColor();
    backgroundImage.reset();
    shadowColor = UIColor::colorWithWhite(0, 0.3);
    shadowImage.reset();
}

void UINavigationBarAppearance::configureWithTransparentBackground() {
    background = UIBarAppearanceBackground::transparent;
    backgroundColor.reset();
    backgroundImage.reset();
    shadowColor.reset();
    shadowImage.reset();
}

UINavigationBarAppearanceProxy& UINavigationBar::appearance() {
    foundation::dispatchPreconditionOnMain("UINavigationBar.appearance");
    static auto* proxy = new UINavigationBarAppearanceProxy();
    return *proxy;
}

UINavigationBar::UINavigationBar() : UINavigationBar(CGRect{0, 0, 0, standardHeight}) {}

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame) {
    const auto& proxy = appearance();
    if (proxy.standardAppearance) standardAppearance_ = *proxy.standardAppearance;
    compactAppearance_ = proxy.compactAppearance;
    scrollEdgeAppearance_ = proxy.scrollEdgeAppearance;
    if (proxy.tintColor) setTintColor(proxy.tintColor);
    barTintColor_ = proxy.barTintColor;
    if (proxy.translucent) translucent_ = *proxy.translucent;
    if (proxy.prefersLargeTitles) prefersLargeTitles_ = *proxy.prefersLargeTitles;
    titleTextAttributes_ = proxy.titleTextAttributes;
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items) {
    items_ = std::move(items);
    setNeedsLayout();
}

void UINavigationBar::setStandardAppearance(UINavigationBarAppearance appearance) {
    standardAppearance_ = std::move(appearance);
    setNeedsLayout();
}

void UINavigationBar::setCompactAppearance(std::optional<UINavigationBarAppearance> appearance) {
    compactAppearance_ = std::move(appearance);
    setNeedsLayout();
}

void UINavigationBar::setScrollEdgeAppearance(std::optional<UINavigationBarAppearance> appearance) {
    scrollEdgeAppearance_ = std::move(appearance);
    setNeedsLayout();
}

UINavigationBarAppearance UINavigationBar::effectiveAppearance() const {
    auto item = topItem();
    const UINavigationBarAppearance* standard = &standardAppearance_;
    if (item && item->standardAppearance()) standard = &*item->standardAppearance();
    if (traitCollection().verticalSizeClass == UIUserInterfaceSizeClass::compact) {
        if (item && item->compactAppearance()) return *item->compactAppearance();
        if (compactAppearance_) return *compactAppearance_;
        return *standard;
    }
    if (atScrollEdge_) {
        if (item && item->scrollEdgeAppearance()) return *item->scrollEdgeAppearance();
        if (scrollEdgeAppearance_) return *scrollEdgeAppearance_;
    }
    return *standard;
}

void UINavigationBar::setPrefersLargeTitles(bool prefers) {
    prefersLargeTitles_ = prefers;
    setNeedsLayout();
    if (auto parent = superview()) parent->setNeedsLayout();
}

bool UINavigationBar::showsLargeTitle() const {
    if (!prefersLargeTitles_ || items_.empty()) return false;
    if (traitCollection().verticalSizeClass == UIUserInterfaceSizeClass::compact) return false;
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        switch ((*it)->largeTitleDisplayMode()) {
            case UINavigationItemLargeTitleDisplayMode::always:
                return true;
            case UINavigationItemLargeTitleDisplayMode::never:
                return false;
            case UINavigationItemLargeTitleDisplayMode::automatic:
                break;
        }
    }
    return true;
}

std::optional<std::string> UINavigationBar::displayedTitle() const {
    auto item = topItem();
    if (!item || item->titleView()) return std::nullopt;
    return item->title();
}

UIViewPtr UINavigationBar::displayedTitleView() const {
    auto item = topItem();
    return item ? item->titleView() : nullptr;
}

std::optional<std::string> UINavigationBar::displayedBackButtonTitle() const {
    auto top = topItem();
    auto back = backItem();
    if (!top || !back || top->hidesBackButton()) return std::nullopt;
    if (!top->leftBarButtonItems().empty() && !top->leftItemsSupplementBackButton()) return std::nullopt;
    switch (back->backButtonDisplayMode()) {
        case UINavigationItemBackButtonDisplayMode::minimal:
            return std::string();
        case UINavigationItemBackButtonDisplayMode::generic:
            return std::string("Back");
        case UINavigationItemBackButtonDisplayMode::defaultMode:
            break;
    }
    if (back->backButtonTitle()) return back->backButtonTitle();
    if (back->title() && !back->title()->empty()) return back->title();
    return std::string("Back");
}

CGFloat UINavigationBar::preferredHeight() const { return showsLargeTitle() ? largeTitleHeight : standardHeight; }

CGSize UINavigationBar::sizeThatFits(CGSize size) const { return {size.width, preferredHeight()}; }

void UINavigationBar::layoutSubviews() {
    // The title view (or a label with the title) sits in the middle of the bar.
    auto wanted = displayedTitleView();
    if (!wanted) {
        auto label = std::dynamic_pointer_cast<UILabel>(shownTitleView_);
        if (!label) label = UILabel::create();
        // Only real changes: a new text invalidates the label's size and so the bar's layout.
        if (label->text() != displayedTitle()) label->setText(displayedTitle());
        if (label->textAlignment() != NSTextAlignment::center) label->setTextAlignment(NSTextAlignment::center);
        wanted = label;
    }
    if (shownTitleView_ != wanted) {
        if (shownTitleView_) shownTitleView_->removeFromSuperview();
        shownTitleView_ = wanted;
        addSubview(wanted);
    }
    auto size = wanted->frame().size;
    if (std::dynamic_pointer_cast<UILabel>(wanted)) size = {bounds().width() - 2 * 88, standardHeight};
    CGRect titleFrame{(bounds().width() - size.width) / 2, (standardHeight - size.height) / 2, size.width, size.height};
    if (!(wanted->frame() == titleFrame)) wanted->setFrame(titleFrame);
    layoutItems();
}

std::optional<UIColor> UINavigationBar::effectiveBarBackgroundColor() const {
    const auto appearance = effectiveAppearance();
    if (appearance.backgroundColor) return appearance.backgroundColor;
    if (barTintColor_) return barTintColor_;
    switch (appearance.background) {
        case UIBarAppearanceBackground::defaultBackground:
            return bar_drawing::defaultBarBackgroundColor(translucent_);
        case UIBarAppearanceBackground::opaque:
            return UIColor::systemBackgroundColor();
        case UIBarAppearanceBackground::transparent:
            break;
    }
    return std::nullopt;
}

void UINavigationBar::draw(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    bar_drawing::drawBarBackground(*context, bounds(), effectiveBarBackgroundColor(), effectiveAppearance().shadowColor,
                                   false);
}

}  // namespace uikit

namespace uikit {

std::shared_ptr<UIButton> UINavigationBar::backButton() const {
    return backButton_ && backButton_->superview().get() == this ? backButton_ : nullptr;
}

void UINavigationBar::backButtonTapped() {
    if (backHandler_) backHandler_();
}

void UINavigationBar::layoutItems() {
    // The top item's bar items and the back button, left and right of the title.
    std::vector<std::shared_ptr<UIView>> wanted;
    auto top = topItem();
    const CGFloat spacing = 8;
    CGFloat left = spacing;
    auto backTitle = displayedBackButtonTitle();
    if (backTitle) {
        if (!backButton_) {
            backButton_ = UIButton::create({0, 0, 80, standardHeight});
            backButton_->addTarget(sharedView(), selector<&UINavigationBar::backButtonTapped>("backButtonTapped"),
                                   UIControlEventTouchUpInside);
        }
        auto title = backTitle->empty() ? std::optional<std::string>() : backTitle;
        if (backButton_->currentTitle() != title) backButton_->setTitle(title, UIControlStateNormal);
        backButton_->setAccessibilityLabel(backTitle->empty() ? std::string("Back") : *backTitle);
        CGRect frame{left, 0, backTitle->empty() ? CGFloat(44) : CGFloat(88), standardHeight};
        if (!(backButton_->frame() == frame)) backButton_->setFrame(frame);
        left += frame.size.width + spacing;
        wanted.push_back(backButton_);
    }
    CGFloat right = bounds().width() - spacing;
    if (top) {
        for (const auto& item : top->leftBarButtonItems()) {
            auto view = item->view();
            if (!view) continue;
            auto width = item->width() > 0 ? item->width() : std::max<CGFloat>(view->frame().width(), 44);
            CGRect frame{left, 0, width, standardHeight};
            if (!(view->frame() == frame)) view->setFrame(frame);
            left += width + spacing;
            wanted.push_back(view);
        }
        for (const auto& item : top->rightBarButtonItems()) {
            auto view = item->view();
            if (!view) continue;
            auto width = item->width() > 0 ? item->width() : std::max<CGFloat>(view->frame().width(), 44);
            right -= width;
            CGRect frame{right, 0, width, standardHeight};
            if (!(view->frame() == frame)) view->setFrame(frame);
            right -= spacing;
            wanted.push_back(view);
        }
    }
    for (const auto& view : itemViews_) {
        if (std::find(wanted.begin(), wanted.end(), view) == wanted.end() && view->superview().get() == this) {
            view->removeFromSuperview();
        }
    }
    for (const auto& view : wanted) {
        if (view->superview().get() != this) addSubview(view);
    }
    itemViews_ = std::move(wanted);
}

}  // namespace uikit
