#pragma once
// The edit menu: shown over a target rectangle of a view, it offers the
// standard edit actions (Cut, Copy, Paste, Select All) and the custom items
// that the first responder's chain answers canPerformAction for. Without a
// first responder or with nothing to offer it does not show. Choosing an item
// hides the menu and sends the action to the first responder that performs it.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

struct UIMenuItem {
    std::string title;
    Selector action;
};

class UIMenuController {
public:
    static UIMenuController& sharedMenuController();

    bool isMenuVisible() const { return visible_; }
    void showMenuFromView(const UIViewPtr& targetView, CGRect targetRect);
    void hideMenu();
    /// The older pair: set the rectangle, then show or hide.
    void setTargetRect(CGRect targetRect, const UIViewPtr& targetView);
    void setMenuVisible(bool visible, bool animated = false);
    CGRect menuFrame() const;
    const std::vector<UIMenuItem>& menuItems() const { return items_; }
    void setMenuItems(std::vector<UIMenuItem> items) { items_ = std::move(items); }

    /// The titles offered now, in order (empty while hidden).
    std::vector<std::string> visibleItemTitles() const;
    /// Chooses an offered item by its title, as a tap does; false when not offered.
    bool performItemWithTitle(const std::string& title);

    UIMenuController() = default;
    UIMenuController(const UIMenuController&) = delete;
    UIMenuController& operator=(const UIMenuController&) = delete;

private:
    struct Offer {
        std::string title;
        std::string action;
        std::optional<Selector> custom;
    };
    std::vector<Offer> offers() const;

    bool visible_ = false;
    std::weak_ptr<UIView> targetView_;
    CGRect targetRect_;
    std::vector<UIMenuItem> items_;
};

}  // namespace uikit
