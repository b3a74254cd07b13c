#pragma once
// Fonts: a registered face at a point size. A named font exists only once
// its file is registered (through CoreText, or listed under "UIAppFonts" in
// the main bundle, which the application's launch registers, as does the
// first lookup in a process that launched none); before that
// UIFont::create answers null. The system font is DejaVu Sans. Text styles use
// the platform's default sizes, scaled by the content-size category.
// Immutable, shared values.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/CoreText/CTFont.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"

namespace uikit {

class UIFont;
using UIFontPtr = std::shared_ptr<const UIFont>;

enum class UIFontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

enum class UIFontTextStyle {
    largeTitle,
    title1,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption1,
    caption2,
};

/// The raw text of a text style, as a font descriptor's text-style attribute holds it.
std::string_view UIFontTextStyleRawValue(UIFontTextStyle style);

enum UIFontDescriptorSymbolicTraits : unsigned {
    UIFontDescriptorTraitItalic = 1u << 0,
    UIFontDescriptorTraitBold = 1u << 1,
};

class UIFont {
public:
    /// A registered font by PostScript, full or family name; null when not registered.
    static UIFontPtr create(std::string_view fontName, CGFloat fontSize);
    static UIFontPtr systemFontOfSize(CGFloat fontSize, UIFontWeight weight = UIFontWeight::regular);
    static UIFontPtr boldSystemFontOfSize(CGFloat fontSize);
    /// The style's size for the content-size category of `traits` (the system's when absent).
    static UIFontPtr preferredFontForTextStyle(UIFontTextStyle style);
    static UIFontPtr preferredFontForTextStyle(UIFontTextStyle style, const UITraitCollection& traits);
    /// The style's size at the default category ("large").
    static CGFloat defaultPointSize(UIFontTextStyle style);

    const std::string& fontName() const { return font_->postScriptName(); }
    const std::string& familyName() const { return font_->familyName(); }
    CGFloat pointSize() const { return font_->pointSize(); }
    CGFloat ascender() const { return font_->ascender(); }
    /// Below the baseline: negative, as the platform reports it.
    CGFloat descender() const { return -font_->descender(); }
    CGFloat leading() const { return font_->leading(); }
    CGFloat lineHeight() const { return font_->lineHeight(); }
    CGFloat capHeight() const { return font_->capHeight(); }
    CGFloat xHeight() const { return font_->xHeight(); }
    unsigned symbolicTraits() const;
    bool isBold() const { return (symbolicTraits() & UIFontDescriptorTraitBold) != 0; }

    /// The same face at another size (the descriptor's text-style attribute carries over).
    UIFontPtr withSize(CGFloat size) const;
    /// The descriptor's text-style attribute: the raw text of the style a
    /// preferred font was made for; absent for fonts made by name or size.
    const std::optional<std::string>& textStyleAttribute() const { return textStyleAttribute_; }
    /// The same font whose descriptor carries `attribute` (interface files store it as text).
    UIFontPtr withTextStyleAttribute(std::optional<std::string> attribute) const;
    /// The family's face with these traits; null when the family has none.
    UIFontPtr withSymbolicTraits(unsigned traits) const;
    /// Whether the font follows the user's text size: a preferred font, or one
    /// UIFontMetrics scaled (a font made at an explicit size does not).
    bool scalesWithContentSizeCategory() const { return scaling_.has_value(); }
    /// The same font sized for `category`, still scaling; null when it does not scale.
    UIFontPtr forContentSizeCategory(UIContentSizeCategory category) const;

    const std::shared_ptr<const coretext::CTFont>& ctFont() const { return font_; }

    explicit UIFont(std::shared_ptr<const coretext::CTFont> font) : font_(std::move(font)) {}
    bool operator==(const UIFont& other) const {
        return font_->face() == other.font_->face() && pointSize() == other.pointSize();
    }

private:
    friend class UIFontMetrics;
    /// How the font was scaled: by the metrics of `style`, from `basePointSize` at the default category.
    struct Scaling {
        UIFontTextStyle style;
        CGFloat basePointSize;
    };
    static UIFontPtr withScaling(const UIFontPtr& font, Scaling scaling);

    std::shared_ptr<const coretext::CTFont> font_;
    std::optional<std::string> textStyleAttribute_;
    std::optional<Scaling> scaling_;
};

/// Scales fonts and values from the default text size to the user's.
class UIFontMetrics {
public:
    explicit UIFontMetrics(UIFontTextStyle style = UIFontTextStyle::body) : style_(style) {}
    static UIFontMetrics defaultMetrics() { return UIFontMetrics(); }

    /// The factor from the default category to `category` for this style.
    CGFloat scaleFactor(UIContentSizeCategory category) const;
    UIFontPtr scaledFontForFont(const UIFontPtr& font) const;
    UIFontPtr scaledFontForFont(const UIFontPtr& font, const UITraitCollection& traits) const;
    CGFloat scaledValueForValue(CGFloat value) const;
    CGFloat scaledValueForValue(CGFloat value, const UITraitCollection& traits) const;

private:
    UIFontTextStyle style_;
};

/// Registers the fonts the bundle's Info.plist lists under "UIAppFonts" (the
/// main bundle when null); answers how many files registered.
int registerApplicationFonts(const std::shared_ptr<foundation::Bundle>& bundle = nullptr);
/// The main bundle's "UIAppFonts", once per process: what the application's launch does,
/// and what the first font look-up does in a process that did not launch one.
void registerMainBundleApplicationFonts();

}  // namespace uikit
