#include "Platform/UIKit/UITabBarController.hpp"

#include <algorithm>

#include "Platform/CoreText/CTFont.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIBarDrawingInternal.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

namespace {

class UITabLayoutView : public UIView {
public:
    UITabLayoutView(CGRect frame, std::weak_ptr<UITabBarController> owner) : UIView(frame), owner_(std::move(owner)) {}
    void layoutSubviews() override {
        if (auto owner = owner_.lock()) owner->layoutTabView();
    }

private:
    std::weak_ptr<UITabBarController> owner_;
};

constexpr CGFloat kTabBadgeHeight = 18;
constexpr CGFloat kTabBadgeFontSize = 13;
constexpr CGFloat kTabBadgeTextPadding = 5;

UIFontPtr tabBadgeFont() { return UIFont::systemFontOfSize(kTabBadgeFontSize); }

// Lies over the bar's buttons, takes no touches and no accessibility, and
// draws each item's badge: a red (or the item's badge colour) capsule with white text.
class UITabBadgeOverlayView : public UIView {
public:
    explicit UITabBadgeOverlayView(UITabBar* bar) : bar_(bar) {
        setUserInteractionEnabled(false);
        setIsAccessibilityElement(false);
    }
    void draw(CGRect) override {
        auto context = UIGraphicsGetCurrentContext();
        if (!context) return;
        const auto& items = bar_->items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto frame = bar_->badgeFrameForItemAtIndex(i);
            if (!frame) continue;
            drawTabBadge(*context, *frame, *items[i]->badgeValue(),
                         items[i]->badgeColor().value_or(UIColor::systemRedColor()));
        }
    }

private:
    static void drawTabBadge(coregraphics::CGContext& context, const CGRect& frame, const std::string& text,
                             const UIColor& color) {
        coregraphics::CGMutablePath capsule;
        capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        context.setFillColor(color.cgColor());
        context.addPath(capsule);
        context.fillPath();
        if (text.empty()) return;
        auto font = tabBadgeFont();
        if (!font) return;
        auto ctFont = font->ctFont();
        CGFloat pen = frame.minX() + (frame.width() - ctFont->width(text)) / 2;
        const CGFloat baseline =
            frame.minY() + (frame.height() - font->ascender() - font->descender()) / 2 + font->ascender();
        context.setFillColor(UIColor::whiteColor().cgColor());
        coretext::CTFontDrawText(*ctFont, context, text, pen, baseline);
    }
    UITabBar* bar_;  // the overlay lives and dies with its bar
};

bool sameTabFont(const UIFontPtr& a, const UIFontPtr& b) { return a == b || (a && b && *a == *b); }

// An item's button: the picture centred above the title, as tab bars stack them, and the
// title's font following the button's state (the selected state may carry its own).
class UITabBarButton : public UIButton {
public:
    static constexpr CGFloat iconAreaHeight = 32;

    void setTitleFonts(UIFontPtr normal, UIFontPtr selected) {
        if (sameTabFont(normal, normalFont_) && sameTabFont(selected, selectedFont_)) return;
        normalFont_ = std::move(normal);
        selectedFont_ = std::move(selected);
        applyTitleFont();
        setNeedsLayout();
    }
    /// Sets the item's pictures, drawn as templates unless they ask to keep their colours.
    void setItemImages(const UIImagePtr& image, const UIImagePtr& selectedImage) {
        if (image == sourceImage_ && selectedImage == sourceSelectedImage_) return;
        sourceImage_ = image;
        sourceSelectedImage_ = selectedImage;
        auto normal = asTemplate(image);
        setImage(normal, UIControlStateNormal);
        setImage(selectedImage ? asTemplate(selectedImage) : normal, UIControlStateSelected);
    }

    void layoutSubviews() override {
        UIButton::layoutSubviews();
        const auto& picture = imageView();
        if (!currentImage() || picture->isHidden()) return;
        const auto box = bounds();
        const auto size = currentImage()->size();
        picture->setFrame({box.midX() - size.width / 2, std::max<CGFloat>(1, (iconAreaHeight - size.height) / 2 + 1),
                           size.width, size.height});
        const auto& label = titleLabel();
        if (label->isHidden()) return;
        auto fitted = label->sizeThatFits({0, 0});
        const CGFloat width = std::min(std::ceil(fitted.width), std::max<CGFloat>(0, box.width() - 4));
        const CGFloat height = std::ceil(fitted.height);
        label->setFrame({box.midX() - width / 2, std::min(iconAreaHeight + 1, UITabBar::contentHeight - height - 1),
                         width, height});
    }

protected:
    void stateDidChange() override {
        UIButton::stateDidChange();
        applyTitleFont();
    }

private:
    static UIImagePtr asTemplate(const UIImagePtr& image) {
        if (!image || image->isTemplate() || image->renderingMode() == UIImageRenderingMode::alwaysOriginal) {
            return image;
        }
        return image->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
    }
    void applyTitleFont() {
        auto font = isSelected() && selectedFont_ ? selectedFont_ : normalFont_;
        if (font && !sameTabFont(titleLabel()->font(), font)) titleLabel()->setFont(font);
    }
    UIFontPtr normalFont_;
    UIFontPtr selectedFont_;
    UIImagePtr sourceImage_;
    UIImagePtr sourceSelectedImage_;
};

std::optional<UIColor> colorOfTabAttributes(const foundation::NSAttributedStringAttributes& attributes) {
    auto it = attributes.find(NSForegroundColorAttributeName);
    if (it == attributes.end()) return std::nullopt;
    if (const auto* color = std::any_cast<UIColor>(&it->second)) return *color;
    return std::nullopt;
}

std::optional<UIColor> backgroundOfTabAppearance(const UITabBarAppearance& look) {
    if (look.backgroundColor) return look.backgroundColor;
    return bar_drawing::barBackgroundColorOf(look.background);
}

enum UITabBarOwnValue : unsigned {
    ownBarTint = 1u << 0,
    ownUnselectedTint = 1u << 1,
    ownTranslucency = 1u << 2,
    ownStandardAppearance = 1u << 3,
    ownScrollEdgeAppearance = 1u << 4,
};

}  // namespace

// ---- appearances ----

void UITabBarAppearance::configureWithDefaultBackground() {
    background = UIBarAppearanceBackground::defaultBackground;
    backgroundColor.reset();
    shadowColor = bar_drawing::defaultBarShadowColor();
}

void UITabBarAppearance::configureWithOpaqueBackground() {
    background = UIBarAppearanceBackground::opaque;
    backgroundColor = UIColor::systemBackgroundColor();
    shadowColor = bar_drawing::defaultBarShadowColor();
}

void UITabBarAppearance::configureWithTransparentBackground() {
    background = UIBarAppearanceBackground::transparent;
    backgroundColor.reset();
    shadowColor.reset();
}

UITabBarItemAppearanceProxy& UITabBarItem::appearance() {
    foundation::dispatchPreconditionOnMain("UITabBarItem.appearance");
    static auto* proxy = new UITabBarItemAppearanceProxy();
    return *proxy;
}

foundation::NSAttributedStringAttributes UITabBarItem::effectiveTitleTextAttributes(unsigned state) const {
    const auto& proxy = appearance();
    auto lookUp = [&](unsigned s) -> const foundation::NSAttributedStringAttributes* {
        if (auto it = titleTextAttributes_.find(s); it != titleTextAttributes_.end()) return &it->second;
        return proxy.titleTextAttributesForState(s);
    };
    if (const auto* found = lookUp(state)) return *found;
    if (state != UIControlStateNormal) {
        if (const auto* normal = lookUp(UIControlStateNormal)) return *normal;
    }
    return {};
}

UITabBarAppearanceProxy& UITabBar::appearance() {
    foundation::dispatchPreconditionOnMain("UITabBar.appearance");
    static auto* proxy = new UITabBarAppearanceProxy();
    return *proxy;
}

// ---- the bar ----

UITabBar::UITabBar(std::weak_ptr<UITabBarController> owner) : owner_(std::move(owner)) { applyAppearanceProxy(true); }

void UITabBar::applyAppearanceProxy(bool includingTint) {
    const auto& proxy = appearance();
    if (includingTint && proxy.tintColor) setTintColor(proxy.tintColor);
    if (!(ownValues_ & ownBarTint) && proxy.barTintColor) barTintColor_ = proxy.barTintColor;
    if (!(ownValues_ & ownUnselectedTint) && proxy.unselectedItemTintColor) {
        unselectedItemTintColor_ = proxy.unselectedItemTintColor;
    }
    if (!(ownValues_ & ownTranslucency) && proxy.translucent) translucent_ = proxy.translucent;
    if (!(ownValues_ & ownStandardAppearance) && proxy.standardAppearance) {
        standardAppearance_ = proxy.standardAppearance;
    }
    if (!(ownValues_ & ownScrollEdgeAppearance) && proxy.scrollEdgeAppearance) {
        scrollEdgeAppearance_ = proxy.scrollEdgeAppearance;
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void UITabBar::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (!window() || appearanceTakenInWindow_) return;
    appearanceTakenInWindow_ = true;
    // As the platform applies appearances when a view joins a window: a proxy set up after
    // the bar was made (a tab bar controller's viewDidLoad) still reaches it. A tint of the
    // bar's own (one that differs from what it inherits) stays.
    auto parent = superview();
    const bool ownTint = parent && !(tintColor() == parent->tintColor());
    applyAppearanceProxy(!ownTint);
}

void UITabBar::setBarTintColor(std::optional<UIColor> color) {
    barTintColor_ = std::move(color);
    ownValues_ |= ownBarTint;
    setNeedsDisplay();
}

void UITabBar::setUnselectedItemTintColor(std::optional<UIColor> color) {
    unselectedItemTintColor_ = std::move(color);
    ownValues_ |= ownUnselectedTint;
    setNeedsLayout();
}

void UITabBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    ownValues_ |= ownTranslucency;
    setNeedsDisplay();
}

void UITabBar::setStandardAppearance(std::optional<UITabBarAppearance> look) {
    standardAppearance_ = std::move(look);
    ownValues_ |= ownStandardAppearance;
    setNeedsDisplay();
}

void UITabBar::setScrollEdgeAppearance(std::optional<UITabBarAppearance> look) {
    scrollEdgeAppearance_ = std::move(look);
    ownValues_ |= ownScrollEdgeAppearance;
    setNeedsDisplay();
}

void UITabBar::setContentAtScrollEdge(bool atEdge) {
    if (atScrollEdge_ == atEdge) return;
    atScrollEdge_ = atEdge;
    setNeedsDisplay();
}

std::optional<UITabBarAppearance> UITabBar::effectiveAppearance() const {
    if (atScrollEdge_ && scrollEdgeAppearance_) return scrollEdgeAppearance_;
    return standardAppearance_;
}

std::optional<UIColor> UITabBar::effectiveBarBackgroundColor() const {
    if (auto look = effectiveAppearance()) return backgroundOfTabAppearance(*look);
    return barTintColor_ ? *barTintColor_ : bar_drawing::defaultBarBackgroundColor();
}

void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items) {
    items_ = std::move(items);
    if (auto selected = selectedItem_.lock();
        selected && std::find(items_.begin(), items_.end(), selected) == items_.end()) {
        selectedItem_.reset();
    }
    setNeedsLayout();
}

CGFloat UITabBar::preferredHeight() const {
    CGFloat bottom = 0;
    if (auto w = window()) {
        bottom = w->safeAreaInsets().bottom;
    } else {
        // Not in a window yet: the phone's home-indicator inset.
        bottom = UIScreen::mainScreen().bounds().height() >= 812 ? 34 : 0;
    }
    return contentHeight + bottom;
}

CGSize UITabBar::sizeThatFits(CGSize size) const { return {size.width, preferredHeight()}; }

std::vector<CGRect> UITabBar::itemFrames() const {
    std::vector<CGRect> frames;
    if (items_.empty()) return frames;
    const CGFloat width = bounds().width() / static_cast<CGFloat>(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        frames.push_back({width * static_cast<CGFloat>(i), 0, width, contentHeight});
    }
    return frames;
}

void UITabBar::layoutSubviews() {
    while (buttons_.size() > items_.size()) {
        buttons_.back()->removeFromSuperview();
        buttons_.pop_back();
    }
    auto frames = itemFrames();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i == buttons_.size()) {
            auto button = std::make_shared<UITabBarButton>();
            button->addTarget(sharedView(), selector<&UITabBar::itemButtonTapped>("itemButtonTapped:"),
                              UIControlEventTouchUpInside);
            addSubview(button);
            buttons_.push_back(button);
        }
        const auto& item = items_[i];
        const auto& button = buttons_[i];
        auto* tabButton = static_cast<UITabBarButton*>(button.get());
        if (button->currentTitle() != item->title()) button->setTitle(item->title(), UIControlStateNormal);
        tabButton->setItemImages(item->image(), item->selectedImage());
        if (button->accessibilityLabel() != item->title()) button->setAccessibilityLabel(item->title());
        if (button->accessibilityValue() != item->badgeValue()) button->setAccessibilityValue(item->badgeValue());
        if (button->accessibilityIdentifier() != item->accessibilityIdentifier()) {
            button->setAccessibilityIdentifier(item->accessibilityIdentifier());
        }
        if (button->isEnabled() != item->isEnabled()) button->setEnabled(item->isEnabled());
        if (!(button->frame() == frames[i])) button->setFrame(frames[i]);
        // Titles and pictures read on the bar's material: the tint when selected, grey (or the
        // unselected tint) otherwise, unless the item's title attributes name a colour.
        const auto normalAttributes = item->effectiveTitleTextAttributes(UIControlStateNormal);
        const auto selectedAttributes = item->effectiveTitleTextAttributes(UIControlStateSelected);
        const UIColor unselected = colorOfTabAttributes(normalAttributes)
                                       .value_or(unselectedItemTintColor_.value_or(UIColor::systemGrayColor()));
        const UIColor selected = colorOfTabAttributes(selectedAttributes).value_or(tintColor());
        if (button->titleColorForState(UIControlStateNormal) != unselected) {
            button->setTitleColor(unselected, UIControlStateNormal);
        }
        if (button->titleColorForState(UIControlStateSelected) != selected) {
            button->setTitleColor(selected, UIControlStateSelected);
        }
        auto defaultFont = UIFont::systemFontOfSize(10, UIFontWeight::medium);
        tabButton->setTitleFonts(fontOfAttributes(normalAttributes, defaultFont),
                                 fontOfAttributes(selectedAttributes, defaultFont));
    }
    if (!badgeOverlay_) badgeOverlay_ = std::make_shared<UITabBadgeOverlayView>(this);
    if (badgeOverlay_->superview().get() != this) addSubview(badgeOverlay_);
    if (subviews().back() != badgeOverlay_) bringSubviewToFront(badgeOverlay_);
    if (!(badgeOverlay_->frame() == bounds())) badgeOverlay_->setFrame(bounds());
    markSelectedTabButton();
}

void UITabBar::draw(CGRect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    auto look = effectiveAppearance();
    bar_drawing::drawBarBackground(*context, bounds(), effectiveBarBackgroundColor(),
                                   look ? look->shadowColor : std::optional(bar_drawing::defaultBarShadowColor()),
                                   true);
}

std::optional<CGRect> UITabBar::badgeFrameForItemAtIndex(std::size_t index) const {
    if (index >= items_.size() || !items_[index]->badgeValue()) return std::nullopt;
    const auto& text = *items_[index]->badgeValue();
    CGFloat width = kTabBadgeHeight;
    if (!text.empty()) {
        if (auto font = tabBadgeFont()) {
            width = std::max(width, font->ctFont()->width(text) + 2 * kTabBadgeTextPadding);
        }
    }
    // Left edge just right of the item's centre, where the icon's top right corner is.
    const auto item = itemFrames()[index];
    return CGRect{item.midX() + 6, 2, width, kTabBadgeHeight};
}

void UITabBar::setSelectedItem(const std::shared_ptr<UITabBarItem>& item) {
    selectedItem_ = item;
    markSelectedTabButton();
}

void UITabBar::markSelectedTabButton() {
    auto selected = selectedItem_.lock();
    for (std::size_t i = 0; i < buttons_.size() && i < items_.size(); ++i) {
        bool isSelected = selected && items_[i] == selected;
        if (buttons_[i]->isSelected() != isSelected) buttons_[i]->setSelected(isSelected);
    }
}

void UITabBar::itemButtonTapped(UIButton* button) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].get() == button) {
            tapItemAtIndex(i);
            return;
        }
    }
}

void UITabBar::tapItemAtIndex(std::size_t index) {
    if (index >= items_.size() || !items_[index]->isEnabled() || isHidden() || !isUserInteractionEnabled()) return;
    if (auto owner = owner_.lock()) owner->userDidSelectTab(index);
}

// ---- the controller ----

UITabBarController::UITabBarController() = default;
UITabBarController::UITabBarController(UICoder& coder) : UIViewController(coder) {}
UITabBarController::~UITabBarController() = default;

const std::shared_ptr<UITabBar>& UITabBarController::tabBar() const {
    if (!tabBar_) {
        tabBar_ = std::make_shared<UITabBar>(std::static_pointer_cast<UITabBarController>(sharedController()));
    }
    return tabBar_;
}

void UITabBarController::loadView() {
    auto self = std::static_pointer_cast<UITabBarController>(sharedController());
    setView(std::make_shared<UITabLayoutView>(UIScreen::mainScreen().bounds(), self));
    view()->addSubview(tabBar());
    if (auto selected = selectedViewController()) view()->insertSubviewAtIndex(selected->view(), 0);
}

void UITabBarController::syncItems() {
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const auto& controller : controllers_) items.push_back(controller->tabBarItem());
    tabBar()->setItems(std::move(items));
    if (auto selected = selectedViewController()) tabBar()->setSelectedItem(selected->tabBarItem());
}

void UITabBarController::setViewControllers(std::vector<UIViewControllerPtr> controllers, bool /*animated*/) {
    foundation::dispatchPreconditionOnMain("UITabBarController.setViewControllers");
    auto old = selectedViewController();
    for (const auto& controller : controllers_) {
        if (std::find(controllers.begin(), controllers.end(), controller) == controllers.end()) {
            controller->willMoveToParentViewController(nullptr);
            if (controller == old) {
                if (controller->isAppeared()) controller->beginAppearanceTransition(false, false);
                if (auto v = controller->viewIfLoaded()) v->removeFromSuperview();
                controller->endAppearanceTransition();
            }
            controller->removeFromParent();
        }
    }
    auto self = sharedController();
    for (const auto& controller : controllers) {
        if (controller->parent() != self) {
            addChild(controller);
            controller->didMoveToParentViewController(self);
        }
    }
    controllers_ = std::move(controllers);
    std::size_t index = controllers_.empty() ? NSNotFound : 0;
    if (old) {
        auto it = std::find(controllers_.begin(), controllers_.end(), old);
        if (it != controllers_.end()) index = static_cast<std::size_t>(it - controllers_.begin());
    } else if (selectedIndex_ != NSNotFound && selectedIndex_ < controllers_.size()) {
        index = selectedIndex_;
    }
    selectedIndex_ = NSNotFound;
    if (old && index != NSNotFound && controllers_[index] == old) selectedIndex_ = index;
    syncItems();
    if (index != NSNotFound) selectTab(index);
}

UIViewControllerPtr UITabBarController::selectedViewController() const {
    if (selectedIndex_ == NSNotFound || selectedIndex_ >= controllers_.size()) return nullptr;
    return controllers_[selectedIndex_];
}

void UITabBarController::setSelectedIndex(std::size_t index) {
    foundation::dispatchPreconditionOnMain("UITabBarController.setSelectedIndex");
    if (index >= controllers_.size()) return;
    selectTab(index);
}

void UITabBarController::setSelectedViewController(const UIViewControllerPtr& controller) {
    auto it = std::find(controllers_.begin(), controllers_.end(), controller);
    if (it == controllers_.end()) return;
    selectTab(static_cast<std::size_t>(it - controllers_.begin()));
}

void UITabBarController::selectTab(std::size_t index) {
    auto old = selectedViewController();
    auto next = controllers_[index];
    if (old == next && selectedIndex_ == index) return;
    selectedIndex_ = index;
    tabBar()->setSelectedItem(next->tabBarItem());
    auto root = viewIfLoaded();
    if (!root) return;
    bool onScreen = isAppeared() && root->window();
    setManagesChildAppearance(true);
    if (onScreen) {
        if (old) old->beginAppearanceTransition(false, false);
        next->beginAppearanceTransition(true, false);
    }
    if (old && old->viewIfLoaded()) old->viewIfLoaded()->removeFromSuperview();
    root->insertSubviewBelowSubview(next->view(), tabBar());
    layoutTabView();
    // Out of a window the sizes change once the view is installed, and the pass then lays it out.
    if (root->window()) root->layoutIfNeeded();
    if (onScreen) {
        if (old) old->endAppearanceTransition();
        next->endAppearanceTransition();
    }
    setManagesChildAppearance(false);
}

void UITabBarController::userDidSelectTab(std::size_t index) {
    foundation::dispatchPreconditionOnMain("UITabBarController.userDidSelectTab");
    if (index >= controllers_.size()) return;
    auto target = controllers_[index];
    auto d = delegate();
    if (d && !d->tabBarControllerShouldSelect(*this, target)) return;
    if (index == selectedIndex_) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(target)) nav->popToRootViewController(true);
    } else {
        selectTab(index);
    }
    if (d) d->tabBarControllerDidSelect(*this, target);
}

std::vector<UIViewControllerPtr> UITabBarController::childrenForAppearance() const {
    auto selected = selectedViewController();
    if (!selected) return {};
    return {selected};
}

unsigned long UITabBarController::supportedInterfaceOrientations() const {
    auto selected = selectedViewController();
    return selected ? selected->supportedInterfaceOrientations() : UIViewController::supportedInterfaceOrientations();
}

std::vector<UIViewControllerPtr> UITabBarController::childrenForRestoration() const {
    auto list = controllers_;
    if (auto presented = presentedViewController()) list.push_back(presented);
    return list;
}

void UITabBarController::layoutTabView() {
    auto root = viewIfLoaded();
    if (!root) return;
    auto bar = tabBar();
    auto height = bar->preferredHeight();
    bar->setFrame({0, root->bounds().height() - height, root->bounds().width(), height});
    // A navigation stack holding a controller that hides the bottom bar hides
    // it for as long as that controller stays in the stack.
    bool hideBar = false;
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(selectedViewController())) {
        const auto& stack = nav->viewControllers();
        hideBar = std::any_of(stack.begin(), stack.end(),
                              [](const UIViewControllerPtr& c) { return c->hidesBottomBarWhenPushed(); });
    }
    bar->setHidden(hideBar);
    // The bar stays above the tabs' views; views the application adds on top (a dimming view) stay on top.
    const auto& subviews = root->subviews();
    const auto barAt = std::find(subviews.begin(), subviews.end(), bar);
    const bool tabViewAboveBar = std::any_of(barAt, subviews.end(), [&](const UIViewPtr& view) {
        return std::any_of(viewControllers().begin(), viewControllers().end(),
                           [&](const UIViewControllerPtr& c) { return c->viewIfLoaded() == view; });
    });
    if (barAt == subviews.end() || tabViewAboveBar) root->bringSubviewToFront(bar);
    if (auto selected = selectedViewController(); selected && selected->viewIfLoaded()) {
        selected->viewIfLoaded()->setFrame(root->bounds());
    }
    // The bar covers the bottom of every tab's view, home indicator included.
    UIEdgeInsets covered{0, 0, hideBar ? 0 : height, 0};
    for (const auto& controller : viewControllers()) controller->setContainerSafeAreaInsets(covered);
}

}  // namespace uikit
