#pragma once
// A tab bar's looks (background and the hairline along its top edge) and the
// two appearance proxies of tab bars and their items. Appearances are values:
// bars keep copies. A bar takes the bar proxy's values when it is made and
// again when it first joins a window, for each value not given to the bar
// itself; items' title attributes fall back to the item proxy's per state
// whenever the bar lays its items out.

#include <map>
#include <optional>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UINavigationBarAppearance.hpp"

namespace uikit {

struct UITabBarAppearance {
    UIBarAppearanceBackground background = UIBarAppearanceBackground::defaultBackground;
    std::optional<UIColor> backgroundColor;
    std::optional<UIColor> shadowColor = UIColor::colorWithWhite(0, 0.3);

    /// The translucent bar material with a hairline.
    void configureWithDefaultBackground();
    /// The system background colour with a hairline.
    void configureWithOpaqueBackground();
    /// No background and no hairline.
    void configureWithTransparentBackground();
    bool operator==(const UITabBarAppearance&) const = default;
};

/// What every tab bar starts with (UITabBar.appearance()). Main thread.
struct UITabBarAppearanceProxy {
    std::optional<UIColor> tintColor;
    std::optional<UIColor> barTintColor;
    std::optional<UIColor> unselectedItemTintColor;
    std::optional<bool> translucent;
    std::optional<UITabBarAppearance> standardAppearance;
    std::optional<UITabBarAppearance> scrollEdgeAppearance;
};

/// The title attributes every tab bar item falls back to, by control state
/// (UITabBarItem.appearance()). Main thread.
struct UITabBarItemAppearanceProxy {
    std::map<unsigned, foundation::NSAttributedStringAttributes> titleTextAttributes;

    void setTitleTextAttributes(foundation::NSAttributedStringAttributes attributes, unsigned state) {
        titleTextAttributes[state] = std::move(attributes);
    }
    /// The attributes set for the state; none when that state has none.
    const foundation::NSAttributedStringAttributes* titleTextAttributesForState(unsigned state) const {
        auto it = titleTextAttributes.find(state);
        return it == titleTextAttributes.end() ? nullptr : &it->second;
    }
};

}  // namespace uikit
