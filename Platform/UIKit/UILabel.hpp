#pragma once
// A label: plain or styled text measured by the process's TextMeasurer and
// drawn as glyph runs of the same fonts. Its fitting size is the laid-out
// text rounded up to whole points, within numberOfLines (0: no limit).

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

class UILabel : public UIView {
public:
    UILabel() : UILabel(CGRect{}) {}
    explicit UILabel(CGRect frame);
    static std::shared_ptr<UILabel> create(CGRect frame = {}) { return std::make_shared<UILabel>(frame); }

    std::optional<std::string> text() const;
    void setText(std::optional<std::string> text);
    /// The text with its attributes; plain text reads back with the label's font and colour.
    std::optional<foundation::NSAttributedString> attributedText() const;
    void setAttributedText(std::optional<foundation::NSAttributedString> text);
    /// The 17-point system font unless set; setting null restores it.
    const UIFontPtr& font() const { return font_; }
    void setFont(UIFontPtr font);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    long numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(long lines);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    /// Whether fonts that scale with the user's text size (preferred fonts, fonts
    /// UIFontMetrics scaled; the label's and those of its styled text) are resized
    /// when the text-size category of the label's traits changes.
    bool adjustsFontForContentSizeCategory() const { return adjustsFontForContentSizeCategory_; }
    void setAdjustsFontForContentSizeCategory(bool adjusts) { adjustsFontForContentSizeCategory_ = adjusts; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(CGFloat factor);
    CGFloat preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(CGFloat width);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    CGSize intrinsicContentSizeForWidth(CGFloat width) const override;
    void draw(CGRect rect) override;
    void traitCollectionDidChange(const std::optional<UITraitCollection>& previous) override;

    // A label is an element of static text, labelled by its text.
    bool isAccessibilityElement() const override { return accessibilityElement_.value_or(true); }
    std::optional<std::string> accessibilityLabel() const override {
        if (auto label = UIView::accessibilityLabel()) return label;
        return text();
    }
    unsigned long long accessibilityTraits() const override {
        return accessibilityTraits_.value_or(UIAccessibilityTraitStaticText) |
               (enabled_ ? 0ull : 0ull + UIAccessibilityTraitNotEnabled);
    }

    /// The lines as laid out in the current bounds (what draw shows).
    coretext::CTLayout currentLayout() const;
    /// The font scale adjustsFontSizeToFitWidth chose for the current bounds (1 when none).
    CGFloat actualScaleFactor() const;

private:
    /// Draws `text` from `pen` on `baseline` in the font and colour of `attributes` (the label's own
    /// where they name none); answers the pen after it.

    foundation::NSAttributedString content(CGFloat scale = 1) const;
    coretext::CTLayout layoutFor(CGFloat width, CGFloat scale = 1) const;
    void textDidChange();

    // The glyphs of the last drawing, kept while the text, its font and colour, the bounds,
    // the scale factor, the alignment and the traits stay: laying text out is most of a draw.
    struct DrawnRun {
        UIColor color;
        coretext::CTGlyphRun glyphs;
    };
    struct DrawnText {
        CGRect bounds;
        CGFloat scale = 1;
        NSTextAlignment alignment = NSTextAlignment::natural;
        std::vector<DrawnRun> runs;
    };
    const DrawnText& drawnText(CGFloat scale) const;
    mutable std::optional<DrawnText> drawn_;

    std::optional<std::string> text_;
    std::optional<foundation::NSAttributedString> attributed_;
    UIFontPtr font_;
    UIColor textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    long numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::byTruncatingTail;
    bool adjustsFontSize_ = false;
    bool adjustsFontForContentSizeCategory_ = false;
    CGFloat minimumScaleFactor_ = 0;
    CGFloat preferredMaxLayoutWidth_ = 0;
    bool enabled_ = true;
};

}  // namespace uikit
