#pragma once
// Tabs: a bar of items (one per controller) and the selected controller's
// view above it. A user's tap runs should-select, selects, then did-select;
// tapping the selected tab again pops its navigation controller to the root.
// Setting selectedIndex or selectedViewController in code calls nothing.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UITabBarAppearance.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

class UITabBarController;
class UIButton;

class UITabBarItem {
public:
    UITabBarItem() = default;
    UITabBarItem(std::optional<std::string> title, UIImagePtr image, UIImagePtr selectedImage = nullptr)
        : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}
    UITabBarItem(std::optional<std::string> title, UIImagePtr image, long tag)
        : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}

    /// The title attributes items fall back to. Main thread.
    static UITabBarItemAppearanceProxy& appearance();

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image) { image_ = std::move(image); }
    const UIImagePtr& selectedImage() const { return selectedImage_; }
    void setSelectedImage(UIImagePtr image) { selectedImage_ = std::move(image); }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    /// The text of the badge; none hides it.
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value) { badgeValue_ = std::move(value); }
    const std::optional<UIColor>& badgeColor() const { return badgeColor_; }
    void setBadgeColor(std::optional<UIColor> color) { badgeColor_ = std::move(color); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::optional<std::string> identifier) {
        accessibilityIdentifier_ = std::move(identifier);
    }
    /// The title's font and colour in a control state (normal or selected).
    void setTitleTextAttributes(foundation::NSAttributedStringAttributes attributes, unsigned state) {
        titleTextAttributes_[state] = std::move(attributes);
    }
    /// The item's own attributes for the state, else the proxy's; the selected state falls
    /// back to the normal one. Empty when neither has any.
    foundation::NSAttributedStringAttributes effectiveTitleTextAttributes(unsigned state) const;

private:
    std::optional<std::string> title_;
    UIImagePtr image_;
    UIImagePtr selectedImage_;
    long tag_ = 0;
    std::optional<std::string> badgeValue_;
    std::optional<UIColor> badgeColor_;
    bool enabled_ = true;
    std::optional<std::string> accessibilityIdentifier_;
    std::map<unsigned, foundation::NSAttributedStringAttributes> titleTextAttributes_;
};

class UITabBar : public UIView {
public:
    /// 49 points above the bottom safe-area inset.
    static constexpr CGFloat contentHeight = 49;

    explicit UITabBar(std::weak_ptr<UITabBarController> owner = {});

    /// What new bars start with, and what a bar takes when it first joins a window. Main thread.
    static UITabBarAppearanceProxy& appearance();

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items);
    std::shared_ptr<UITabBarItem> selectedItem() const { return selectedItem_.lock(); }
    /// Its button carries the selected trait (and state) from now on.
    void setSelectedItem(const std::shared_ptr<UITabBarItem>& item);
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color);
    const std::optional<UIColor>& unselectedItemTintColor() const { return unselectedItemTintColor_; }
    void setUnselectedItemTintColor(std::optional<UIColor> color);
    bool isTranslucent() const { return translucent_.value_or(true); }
    void setTranslucent(bool translucent);
    /// The looks of the bar; none keeps the bar tint and the translucent material.
    const std::optional<UITabBarAppearance>& standardAppearance() const { return standardAppearance_; }
    void setStandardAppearance(std::optional<UITabBarAppearance> appearance);
    /// The looks while the content above reaches its bottom edge; none falls back to standard.
    const std::optional<UITabBarAppearance>& scrollEdgeAppearance() const { return scrollEdgeAppearance_; }
    void setScrollEdgeAppearance(std::optional<UITabBarAppearance> appearance);
    bool isContentAtScrollEdge() const { return atScrollEdge_; }
    void setContentAtScrollEdge(bool atEdge);
    /// The appearance drawn now: scroll edge at the edge, else standard; none when neither is set.
    std::optional<UITabBarAppearance> effectiveAppearance() const;
    /// The background drawn: the appearance's colour or kind, else the bar tint, else the material.
    std::optional<UIColor> effectiveBarBackgroundColor() const;

    /// The bar's full height: its content plus the window's bottom inset.
    CGFloat preferredHeight() const;
    CGSize sizeThatFits(CGSize size) const override;
    /// Each item's frame in the bar's coordinates, equal widths side by side.
    std::vector<CGRect> itemFrames() const;

    /// A user's tap on an item (the event driver's path): disabled items ignore it.
    void tapItemAtIndex(std::size_t index);
    void layoutSubviews() override;
    /// The bar tint, else the translucent material; the hairline along the top edge.
    void draw(CGRect rect) override;
    /// Where an item's badge is drawn, in the bar's coordinates: its top right; none without a badge.
    std::optional<CGRect> badgeFrameForItemAtIndex(std::size_t index) const;
    /// The button showing each item (its label the title, its value the badge).
    const std::vector<std::shared_ptr<UIButton>>& itemButtons() const { return buttons_; }
    void itemButtonTapped(UIButton* button);
    void didMoveToWindow() override;

private:
    void markSelectedTabButton();
    void applyAppearanceProxy(bool includingTint);
    std::vector<std::shared_ptr<UIButton>> buttons_;
    // Above the buttons: draws the items' badges as they are when drawn.
    std::shared_ptr<UIView> badgeOverlay_;
    std::weak_ptr<UITabBarController> owner_;
    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::weak_ptr<UITabBarItem> selectedItem_;
    std::optional<UIColor> barTintColor_;
    std::optional<UIColor> unselectedItemTintColor_;
    std::optional<bool> translucent_;
    std::optional<UITabBarAppearance> standardAppearance_;
    std::optional<UITabBarAppearance> scrollEdgeAppearance_;
    bool atScrollEdge_ = true;
    bool appearanceTakenInWindow_ = false;
    // Which values the bar was given itself (the proxy leaves them alone).
    unsigned ownValues_ = 0;
};

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelect(UITabBarController& /*tabBarController*/,
                                              const UIViewControllerPtr& /*viewController*/) {
        return true;
    }
    virtual void tabBarControllerDidSelect(UITabBarController& /*tabBarController*/,
                                           const UIViewControllerPtr& /*viewController*/) {}
};

class UITabBarController : public UIViewController {
public:
    UITabBarController();
    explicit UITabBarController(UICoder& coder);
    ~UITabBarController() override;

    static constexpr std::size_t NSNotFound = static_cast<std::size_t>(-1);

    const std::vector<UIViewControllerPtr>& viewControllers() const { return controllers_; }
    void setViewControllers(std::vector<UIViewControllerPtr> controllers, bool animated = false);
    /// NSNotFound with no controllers.
    std::size_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(std::size_t index);
    UIViewControllerPtr selectedViewController() const;
    void setSelectedViewController(const UIViewControllerPtr& controller);

    const std::shared_ptr<UITabBar>& tabBar() const;
    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    /// A user's tap on the tab at `index` (through the bar).
    void userDidSelectTab(std::size_t index);

    void loadView() override;
    UIViewControllerPtr childForStatusBarStyle() const override { return selectedViewController(); }
    UIViewControllerPtr childForStatusBarHidden() const override { return selectedViewController(); }
    unsigned long supportedInterfaceOrientations() const override;
    std::vector<UIViewControllerPtr> childrenForRestoration() const override;
    /// Saves and restores the selected tab.
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;

    void layoutTabView();

protected:
    std::vector<UIViewControllerPtr> childrenForAppearance() const override;

private:
    void selectTab(std::size_t index);
    void syncItems();

    std::vector<UIViewControllerPtr> controllers_;
    std::size_t selectedIndex_ = NSNotFound;
    mutable std::shared_ptr<UITabBar> tabBar_;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};

}  // namespace uikit
