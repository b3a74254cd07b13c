#include "Platform/UIKit/UINavigationBar.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIBarDrawingInternal.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UISystemTexts.hpp"

namespace uikit {

namespace {
// The back button's title when the previous page's title is not shown.
std::string genericBackTitle() { return system_texts::text("Back", "Zur\u00fcck", "Retour", "Indietro"); }
}  // namespace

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
            return genericBackTitle();
        case UINavigationItemBackButtonDisplayMode::defaultMode:
            break;
    }
    if (back->backButtonTitle()) return back->backButtonTitle();
    if (back->title() && !back->title()->empty()) return back->title();
    return genericBackTitle();
}

CGFloat UINavigationBar::preferredHeight() const { return showsLargeTitle() ? largeTitleHeight : standardHeight; }

CGSize UINavigationBar::sizeThatFits(CGSize size) const { return {size.width, preferredHeight()}; }

namespace {
// The platform's bar title and bar button text.
constexpr CGFloat navigationTitlePointSize = 17;
constexpr CGFloat navigationLargeTitlePointSize = 34;
constexpr CGFloat navigationBackChevronGap = 6;
constexpr CGFloat navigationBarEdgeSpacing = 8;
// The least room between a centred title and the bar's edges.
constexpr CGFloat navigationTitleMargin = 16;

const foundation::NSAttributedStringAttributes* attributesWith(const foundation::NSAttributedStringAttributes& first,
                                                               const foundation::NSAttributedStringAttributes& second,
                                                               std::string_view key) {
    if (first.contains(std::string(key))) return &first;
    if (second.contains(std::string(key))) return &second;
    return nullptr;
}
}  // namespace

UIFontPtr UINavigationBar::titleFont() const {
    const auto appearance = effectiveAppearance();
    if (const auto* attributes =
            attributesWith(appearance.titleTextAttributes, titleTextAttributes_, NSFontAttributeName))
        return fontOfAttributes(*attributes);
    return UIFont::systemFontOfSize(navigationTitlePointSize, UIFontWeight::semibold);
}

UIColor UINavigationBar::titleColor() const {
    const auto appearance = effectiveAppearance();
    if (const auto* attributes =
            attributesWith(appearance.titleTextAttributes, titleTextAttributes_, NSForegroundColorAttributeName)) {
        const auto& value = attributes->at(std::string(NSForegroundColorAttributeName));
        if (const auto* color = std::any_cast<UIColor>(&value)) return *color;
    }
    return UIColor::labelColor();
}

UIFontPtr UINavigationBar::largeTitleFont() const {
    const auto appearance = effectiveAppearance();
    if (const auto* attributes = attributesWith(appearance.largeTitleTextAttributes,
                                                foundation::NSAttributedStringAttributes{}, NSFontAttributeName))
        return fontOfAttributes(*attributes);
    return UIFont::systemFontOfSize(navigationLargeTitlePointSize, UIFontWeight::bold);
}

void UINavigationBar::layoutLargeTitle() {
    // A large title stands under the standard row, at the leading margin, in place of the centred one.
    const bool shows = showsLargeTitle() && !displayedTitleView();
    if (!shows) {
        if (largeTitleLabel_) {
            largeTitleLabel_->removeFromSuperview();
            largeTitleLabel_.reset();
        }
        if (shownTitleView_ && shownTitleView_->isHidden()) shownTitleView_->setHidden(false);
        return;
    }
    if (!largeTitleLabel_) {
        largeTitleLabel_ = UILabel::create();
        addSubview(largeTitleLabel_);
    }
    if (largeTitleLabel_->text() != displayedTitle()) largeTitleLabel_->setText(displayedTitle());
    if (auto font = largeTitleFont(); !largeTitleLabel_->font() || !(*largeTitleLabel_->font() == *font))
        largeTitleLabel_->setFont(font);
    if (auto color = titleColor(); !(largeTitleLabel_->textColor() == color)) largeTitleLabel_->setTextColor(color);
    const CGFloat margin = std::max<CGFloat>(16, safeAreaInsets().left + 16);
    const CGRect frame{margin, standardHeight, std::max<CGFloat>(0, bounds().width() - 2 * margin),
                       largeTitleHeight - standardHeight - 8};
    if (!(largeTitleLabel_->frame() == frame)) largeTitleLabel_->setFrame(frame);
    if (shownTitleView_ && !shownTitleView_->isHidden()) shownTitleView_->setHidden(true);
}

void UINavigationBar::layoutSubviews() {
    // The title view (or a label with the title) sits in the middle of the bar.
    auto wanted = displayedTitleView();
    if (!wanted) {
        auto label = std::dynamic_pointer_cast<UILabel>(shownTitleView_);
        if (!label) label = UILabel::create();
        // Only real changes: a new text invalidates the label's size and so the bar's layout.
        if (label->text() != displayedTitle()) label->setText(displayedTitle());
        if (label->textAlignment() != NSTextAlignment::center) label->setTextAlignment(NSTextAlignment::center);
        if (auto font = titleFont(); !label->font() || !(*label->font() == *font)) label->setFont(font);
        if (auto color = titleColor(); !(label->textColor() == color)) label->setTextColor(color);
        wanted = label;
    }
    if (shownTitleView_ != wanted) {
        if (shownTitleView_) shownTitleView_->removeFromSuperview();
        shownTitleView_ = wanted;
        addSubview(wanted);
    }
    layoutLargeTitle();
    const CGFloat itemsInset = layoutItems();
    // A title label takes the width the items leave it on both sides, so it stays centred.
    auto size = wanted->frame().size;
    if (std::dynamic_pointer_cast<UILabel>(wanted))
        size = {std::max<CGFloat>(0, bounds().width() - 2 * std::max(navigationTitleMargin, itemsInset)), standardHeight};
    CGRect titleFrame{(bounds().width() - size.width) / 2, (standardHeight - size.height) / 2, size.width, size.height};
    if (!(wanted->frame() == titleFrame)) wanted->setFrame(titleFrame);
    layoutBackground();
}

std::optional<UIColor> UINavigationBar::effectiveBarBackgroundColor() const {
    const auto appearance = effectiveAppearance();
    if (appearance.backgroundColor) return appearance.backgroundColor;
    if (barTintColor_) return barTintColor_;
    return bar_drawing::barBackgroundColorOf(appearance.background);
}

namespace {
// Draws its bar's background over its own bounds, which end at the bar's bottom edge.
class UINavigationBarBackgroundView final : public UIView {
public:
    explicit UINavigationBarBackgroundView(UINavigationBar* bar) : UIView(CGRect{}), bar_(bar) {
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    void draw(CGRect rect) override { bar_->drawBackground(rect); }

private:
    UINavigationBar* bar_;  // the bar owns this view and outlives it in its tree
};
}  // namespace

void UINavigationBar::drawBackground(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context || !backgroundView_) return;
    bar_drawing::drawBarBackground(*context, backgroundView_->bounds(), effectiveBarBackgroundColor(),
                                   effectiveAppearance().shadowColor, false);
}

void UINavigationBar::layoutBackground() {
    if (!backgroundView_) backgroundView_ = std::make_shared<UINavigationBarBackgroundView>(this);
    if (backgroundView_->superview().get() != this) insertSubviewAtIndex(backgroundView_, 0);
    if (subviews().front() != backgroundView_) sendSubviewToBack(backgroundView_);
    // Just below the status bar, the background reaches up under it.
    CGFloat above = 0;
    if (auto parent = superview()) {
        const CGFloat top = frame().minY();
        if (top > 0 && top <= parent->safeAreaInsets().top) above = top;
    }
    const CGRect wanted{0, -above, bounds().width(), bounds().height() + above};
    if (!(backgroundView_->frame() == wanted)) backgroundView_->setFrame(wanted);
    backgroundView_->setNeedsDisplay();
}

}  // namespace uikit

namespace uikit {

std::shared_ptr<UIButton> UINavigationBar::backButton() const {
    return backButton_ && backButton_->superview().get() == this ? backButton_ : nullptr;
}

void UINavigationBar::backButtonTapped() {
    if (backHandler_) backHandler_();
}

CGFloat UINavigationBar::layoutItems() {
    // The top item's bar items and the back button, left and right of the title.
    std::vector<std::shared_ptr<UIView>> wanted;
    auto top = topItem();
    const CGFloat spacing = navigationBarEdgeSpacing;
    CGFloat left = spacing;
    auto backTitle = displayedBackButtonTitle();
    if (backTitle) {
        if (!backButton_) {
            // A system button: the tint colours its chevron and title.
            backButton_ = UIButton::buttonWithType(UIButtonType::system);
            backButton_->setImage(
                UIImage::systemName("chevron.backward", UIImageSymbolConfiguration::configurationWithPointSize(
                                                            navigationTitlePointSize, UIImageSymbolWeight::semibold)),
                UIControlStateNormal);
            backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(navigationTitlePointSize));
            backButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::leading);
            backButton_->setTitleEdgeInsets({0, navigationBackChevronGap, 0, -navigationBackChevronGap});
            backButton_->addTarget(sharedView(), selector<&UINavigationBar::backButtonTapped>("backButtonTapped"),
                                   UIControlEventTouchUpInside);
        }
        // A title too long for a third of the bar, or one that would reach the bar's centred title,
        // gives way to "Back", and that to the chevron alone.
        CGFloat widest = bounds().width() / 3;
        if (auto centred = displayedTitle(); centred && !centred->empty() && !displayedTitleView()) {
            const CGFloat titleWidth =
                std::ceil(sizeWithAttributes(*centred, {{std::string(NSFontAttributeName), titleFont()}}).width);
            widest = std::min(widest, (bounds().width() - titleWidth) / 2 - spacing - left);
        }
        widest = std::max<CGFloat>(44, widest);
        auto widthFor = [&](const std::string& title) {
            if (title.empty()) return CGFloat(0);
            return std::ceil(sizeWithAttributes(title,
                                                {{std::string(NSFontAttributeName), backButton_->titleLabel()->font()}})
                                 .width) +
                   navigationBackChevronGap;
        };
        const CGFloat chevron = backButton_->currentImage() ? backButton_->currentImage()->size().width : 0;
        std::string shown = *backTitle;
        if (!shown.empty() && chevron + widthFor(shown) > widest) shown = genericBackTitle();
        if (!shown.empty() && chevron + widthFor(shown) > widest) shown.clear();
        auto title = shown.empty() ? std::optional<std::string>() : std::optional<std::string>(shown);
        if (backButton_->titleForState(UIControlStateNormal) != title)
            backButton_->setTitle(title, UIControlStateNormal);
        backButton_->setAccessibilityLabel(backTitle->empty() ? genericBackTitle() : *backTitle);
        CGRect frame{left, 0, std::max<CGFloat>(44, chevron + widthFor(shown)), standardHeight};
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
    return std::max(left, bounds().width() - right);
}

}  // namespace uikit
