#pragma once
// The appearance proxies of the controls an application styles once at launch:
// what a new slider, toolbar, toolbar button, table cell, table view, scroll
// view, activity indicator or switch starts with. A value left unset keeps the control's own default;
// a change reaches only instances made afterwards (a toolbar's buttons when
// they are set as its items). Main thread.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIColor.hpp"

namespace uikit {

class UIImage;

struct UISliderAppearanceProxy {
    std::optional<UIColor> minimumTrackTintColor;
};

struct UIToolbarAppearanceProxy {
    std::optional<UIColor> tintColor;
};

/// UIButton.appearance(whenContainedInInstancesOf: [UIToolbar.self]).
struct UIButtonInToolbarAppearanceProxy {
    std::optional<UIColor> tintColor;
};

struct UITableViewCellAppearanceProxy {
    std::optional<UIColor> tintColor;
    /// The image of the checkmark accessory; the system "checkmark" when unset.
    std::shared_ptr<const UIImage> accessoryCheckmarkImage;
};

struct UITableViewAppearanceProxy {
    std::optional<UIColor> separatorColor;
    /// The space above each section header (iOS 15's UITableView.sectionHeaderTopPadding).
    std::optional<double> sectionHeaderTopPadding;
};

/// Applies to table views too, which are scroll views.
struct UIScrollViewAppearanceProxy {
    std::optional<bool> keyboardDismissModeOnDrag;
};

struct UIActivityIndicatorViewAppearanceProxy {
    std::optional<UIColor> color;
};

struct UISwitchAppearanceProxy {
    std::optional<UIColor> onTintColor;
};

}  // namespace uikit
