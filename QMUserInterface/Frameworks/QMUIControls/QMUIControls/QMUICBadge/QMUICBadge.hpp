#pragma once
// A red counter badge: a 20-point-high capsule at the view's top left corner,
// labelWidth + 10 (at least 30) wide, with the text centred on it. The badge
// never sizes itself; whoever places it gives it width × 20. Main thread.

#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace qmuicontrols {

class QMUICBadge : public uikit::UIView {
public:
    /// The capsule's height and its ends' radius.
    static constexpr uikit::CGFloat capsuleHeight = 20;
    static constexpr uikit::CGFloat minimumWidth = 30;

    QMUICBadge();
    explicit QMUICBadge(uikit::CGRect frame);
    /// The archive constructor interface files use.
    explicit QMUICBadge(uikit::UICoder& coder);

    static std::shared_ptr<QMUICBadge> create(uikit::CGRect frame = {}) { return std::make_shared<QMUICBadge>(frame); }

    /// Each setter redraws only when the value changes.
    void setText(std::string text);
    void setTextColor(uikit::UIColor color);
    void setBadgeColor(uikit::UIColor color);

    void draw(uikit::CGRect rect) override;
    /// Floats over content; clear background, text "0", white text, the badge red.
    void setup();
    /// The text's width in fontAttributes.
    uikit::CGFloat labelWidth() const;
    /// labelWidth + 10, but at least 30.
    uikit::CGFloat width() const;

    const std::string& text() const { return text_; }
    const uikit::UIColor& textColor() const { return textColor_; }
    const uikit::UIColor& badgeColor() const { return badgeColor_; }
    /// The text colour and the 16-point bold system font, replaced whenever the text colour changes.
    const foundation::NSAttributedStringAttributes& fontAttributes() const { return fontAttributes_; }
    void setFontAttributes(foundation::NSAttributedStringAttributes attributes) {
        fontAttributes_ = std::move(attributes);
    }

private:
    foundation::NSAttributedStringAttributes fontAttributes_;
    std::string text_;
    uikit::UIColor textColor_ = uikit::UIColor::clearColor();
    uikit::UIColor badgeColor_ = uikit::UIColor::clearColor();
    bool setUp_ = false;
};

}  // namespace qmuicontrols
