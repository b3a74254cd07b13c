#pragma once
// Bar button items: what toolbars and navigation bars show. An item is a
// title, an image, a system item or a custom view, with a weak target and an
// action sent with the item as sender. Bars place the item's view(): the
// custom view, else a system button made on first use that follows the
// item's title, image and enabled flag and sends the item's action when
// tapped. Flexible and fixed spaces have no view; bars share out the room.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace uikit {

enum class UIBarButtonSystemItem : long {
    done = 0,
    cancel = 1,
    edit = 2,
    save = 3,
    add = 4,
    flexibleSpace = 5,
    fixedSpace = 6,
    compose = 7,
    reply = 8,
    action = 9,
    organize = 10,
    bookmarks = 11,
    search = 12,
    refresh = 13,
    stop = 14,
    camera = 15,
    trash = 16,
    play = 17,
    pause = 18,
    rewind = 19,
    fastForward = 20,
    undo = 21,
    redo = 22,
    close = 24,
};

enum class UIBarButtonItemStyle : long { plain = 0, bordered = 1, done = 2 };

class UIBarButtonItem : public foundation::NSObject, public std::enable_shared_from_this<UIBarButtonItem> {
public:
    UIBarButtonItem() = default;
    static std::shared_ptr<UIBarButtonItem> withSystemItem(
        UIBarButtonSystemItem item, const std::shared_ptr<foundation::NSObject>& target = nullptr,
        std::optional<Selector> action = std::nullopt);
    static std::shared_ptr<UIBarButtonItem> withTitle(std::optional<std::string> title, UIBarButtonItemStyle style,
                                                      const std::shared_ptr<foundation::NSObject>& target = nullptr,
                                                      std::optional<Selector> action = std::nullopt);
    static std::shared_ptr<UIBarButtonItem> withImage(UIImagePtr image, UIBarButtonItemStyle style,
                                                      const std::shared_ptr<foundation::NSObject>& target = nullptr,
                                                      std::optional<Selector> action = std::nullopt);
    static std::shared_ptr<UIBarButtonItem> withCustomView(std::shared_ptr<UIView> view);
    static std::shared_ptr<UIBarButtonItem> flexibleSpaceItem();
    static std::shared_ptr<UIBarButtonItem> fixedSpaceItem(CGFloat width);

    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
    bool isSpace() const;
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> color);
    /// The title's font (NSFontAttributeName) and colour (NSForegroundColorAttributeName) in a
    /// control state, over the bar's system font and the tint.
    void setTitleTextAttributes(foundation::NSAttributedStringAttributes attributes, unsigned state);
    foundation::NSAttributedStringAttributes titleTextAttributesForState(unsigned state) const;
    /// A fixed space's width, or a view's width when positive.
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width) { width_ = width; }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view);
    std::shared_ptr<foundation::NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<foundation::NSObject>& target) { target_ = target; }
    const std::optional<Selector>& action() const { return action_; }
    void setAction(std::optional<Selector> action) { action_ = std::move(action); }
    const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label);
    const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::optional<std::string> identifier);

    /// The view a bar shows; null for spaces.
    std::shared_ptr<UIView> view();
    /// Sends the action to the target (the responder chain without one), the item as sender.
    bool performAction(UIEvent* event = nullptr);
    /// What a tap on the item's button calls.
    void buttonTapped(const std::shared_ptr<UIButton>& sender, UIEvent* event);

private:
    void refreshButton();
    std::map<unsigned, foundation::NSAttributedStringAttributes> titleTextAttributes_;
    std::optional<UIBarButtonSystemItem> systemItem_;
    std::optional<std::string> title_;
    UIImagePtr image_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::plain;
    bool enabled_ = true;
    std::optional<UIColor> tintColor_;
    CGFloat width_ = 0;
    long tag_ = 0;
    std::shared_ptr<UIView> customView_;
    std::shared_ptr<UIButton> button_;
    std::weak_ptr<foundation::NSObject> target_;
    std::optional<Selector> action_;
    std::optional<std::string> accessibilityLabel_;
    std::optional<std::string> accessibilityIdentifier_;
};

}  // namespace uikit
