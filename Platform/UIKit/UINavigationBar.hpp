#pragma once
// The bar of a navigation controller: a stack of items mirroring the
// controllers, the title (or title view) and back button of the top item, and
// the appearance in effect. Bars made after a change to the global
// appearance proxy start from the proxy's values.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UINavigationBarAppearance.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

class UINavigationBar;
class UIButton;
class UILabel;

/// What every new navigation bar starts with (UINavigationBar.appearance()). Main thread.
struct UINavigationBarAppearanceProxy {
    std::optional<UINavigationBarAppearance> standardAppearance;
    std::optional<UINavigationBarAppearance> compactAppearance;
    std::optional<UINavigationBarAppearance> scrollEdgeAppearance;
    std::optional<UIColor> tintColor;
    std::optional<UIColor> barTintColor;
    std::optional<bool> translucent;
    std::optional<bool> prefersLargeTitles;
    foundation::NSAttributedStringAttributes titleTextAttributes;
};

class UINavigationBar : public UIView {
public:
    UINavigationBar();
    explicit UINavigationBar(CGRect frame);

    static UINavigationBarAppearanceProxy& appearance();

    /// 44 points, or 96 with a large title.
    static constexpr CGFloat standardHeight = 44;
    static constexpr CGFloat largeTitleHeight = 96;

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items);
    std::shared_ptr<UINavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    std::shared_ptr<UINavigationItem> backItem() const {
        return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
    }

    const UINavigationBarAppearance& standardAppearance() const { return standardAppearance_; }
    void setStandardAppearance(UINavigationBarAppearance appearance);
    const std::optional<UINavigationBarAppearance>& compactAppearance() const { return compactAppearance_; }
    void setCompactAppearance(std::optional<UINavigationBarAppearance> appearance);
    const std::optional<UINavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdgeAppearance_; }
    void setScrollEdgeAppearance(std::optional<UINavigationBarAppearance> appearance);
    /// The appearance shown now: the top item's before the bar's; scroll edge while the
    /// content is at its top edge (falling back to standard), compact in compact height.
    UINavigationBarAppearance effectiveAppearance() const;
    /// Whether the content under the bar is scrolled to its top edge (scroll views report it).
    bool isContentAtScrollEdge() const { return atScrollEdge_; }
    void setContentAtScrollEdge(bool atEdge) { atScrollEdge_ = atEdge; }

    bool prefersLargeTitles() const { return prefersLargeTitles_; }
    void setPrefersLargeTitles(bool prefers);
    /// Whether the top item shows a large title: the bar prefers them and the item (or,
    /// for automatic, the nearest item below it that is not automatic) does not say never.
    bool showsLargeTitle() const;
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color) { barTintColor_ = std::move(color); }
    const foundation::NSAttributedStringAttributes& titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(foundation::NSAttributedStringAttributes attributes) {
        titleTextAttributes_ = std::move(attributes);
    }

    /// The title shown: the top item's title view stands in for it when set.
    std::optional<std::string> displayedTitle() const;
    UIViewPtr displayedTitleView() const;
    /// The back button's title: none without a back item or when hidden; "" in the
    /// minimal mode; "Back" in the generic mode; else the back item's back button title or title.
    std::optional<std::string> displayedBackButtonTitle() const;
    /// The height the bar takes for its top item.
    CGFloat preferredHeight() const;
    /// The title's font and colour: the effective appearance's title attributes, then the
    /// bar's own, else the platform's 17-point semibold label colour.
    UIFontPtr titleFont() const;
    UIColor titleColor() const;
    /// The appearance's large-title font, else the bold system font of 34 points.
    UIFontPtr largeTitleFont() const;
    /// The label of the large title while the bar shows one; null otherwise.
    const std::shared_ptr<UILabel>& largeTitleLabel() const { return largeTitleLabel_; }

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    /// The background drawn: the appearance's colour, else the bar tint, else the
    /// appearance's kind (the translucent material, the system background, or none).
    std::optional<UIColor> effectiveBarBackgroundColor() const;
    /// The background and the hairline along the bottom edge (the appearance's shadow colour),
    /// drawn by a view behind the items that reaches up under the status bar when the bar
    /// sits just below it, as the platform's bars do.
    void drawBackground(CGRect rect);

    /// What a tap on the back button does (the navigation controller pops).
    void setBackButtonHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }
    /// The back button shown, when there is one: a system button, tint-coloured, with a
    /// backward chevron before the title (no title in the minimal mode, "Back" when the
    /// title takes more than a third of the bar), at least 44 points wide and the bar's
    /// height. Its accessibility label is its title, or "Back".
    std::shared_ptr<UIButton> backButton() const;
    void backButtonTapped();

private:
    /// Places the back button and the top item's bar items; the width from either edge they take.
    CGFloat layoutItems();
    void layoutBackground();
    std::function<void()> backHandler_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIButton> backButton_;
    std::vector<std::shared_ptr<UIView>> itemViews_;
    std::vector<std::shared_ptr<UINavigationItem>> items_;
    UINavigationBarAppearance standardAppearance_;
    std::optional<UINavigationBarAppearance> compactAppearance_;
    std::optional<UINavigationBarAppearance> scrollEdgeAppearance_;
    bool atScrollEdge_ = true;
    bool prefersLargeTitles_ = false;
    bool translucent_ = true;
    std::optional<UIColor> barTintColor_;
    foundation::NSAttributedStringAttributes titleTextAttributes_;
    std::shared_ptr<UIView> shownTitleView_;
    std::shared_ptr<UILabel> largeTitleLabel_;
    void layoutLargeTitle();
};

}  // namespace uikit
