#include "Platform/UIKit/UINavigationBar.hpp"

#include "Platform/Foundation/MainThread.hpp"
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
    CGRect titleFrame{(bounds().width() - size.width) / 2, (standardHeight - size.height) / 2, size.width,
                      size.height};
    if (!(wanted->frame() == titleFrame)) wanted->setFrame(titleFrame);
    const auto appearance = effectiveAppearance();
    std::optional<UIColor> background = appearance.backgroundColor ? appearance.backgroundColor : barTintColor_;
    if (backgroundColor() != background) setBackgroundColor(background);
}

}  // namespace uikit
