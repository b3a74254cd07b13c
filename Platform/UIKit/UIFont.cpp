/*
 * Builds immutable fonts by pairing a CoreText face with a point size, and scales them to the
 * user's content-size category. The creating functions pass through fontFromFace, so a missing
 * face turns into a null font, not an error. A font can also carry a text-style attribute and a
 * record of how it was scaled; resizing keeps the first and drops the second, so the scaling code
 * attaches its record last. UIFontMetrics supplies the ratio that preferred fonts, scaled fonts
 * and plain values share. Looking a font up by name first registers the main bundle's listed
 * fonts, once per process.
 */
#include "Platform/UIKit/UIFont.hpp"

#include <cmath>
#include <iterator>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/Bundle.hpp"

namespace uikit {

namespace {

// Body sizes per category; other styles scale by the same ratio.
constexpr CGFloat bodySizes[] = {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53};

// A null face gives a null font, which lets callers hand over a lookup result unchecked. The new
// font has neither a text-style attribute nor scaling.
UIFontPtr fontFromFace(coretext::FontFacePtr face, CGFloat size) {
    if (!face) return nullptr;
    return std::make_shared<const UIFont>(std::make_shared<const coretext::CTFont>(std::move(face), size));
}

// Relies on the enumerators running from lightest to heaviest. Only two system faces are asked
// for, so medium gets the regular one and semibold the bold one.
bool isHeavy(UIFontWeight weight) { return weight >= UIFontWeight::semibold; }

}  // namespace

UIFontPtr UIFont::create(std::string_view fontName, CGFloat fontSize) {
    // The main bundle's UIAppFonts are there from the start, as at launch on the platform.
    registerMainBundleApplicationFonts();
    // Registration has to come before this lookup, or the first request for a bundled font would
    // miss. A name that still isn't found is recorded, and the caller gets null.
    auto face = coretext::registeredFace(fontName);
    if (!face) coretext::recordMissedFontName(fontName);
    return fontFromFace(std::move(face), fontSize);
}

UIFontPtr UIFont::systemFontOfSize(CGFloat fontSize, UIFontWeight weight) {
    return fontFromFace(coretext::systemFace(isHeavy(weight)), fontSize);
}

UIFontPtr UIFont::boldSystemFontOfSize(CGFloat fontSize) { return systemFontOfSize(fontSize, UIFontWeight::bold); }

CGFloat UIFont::defaultPointSize(UIFontTextStyle style) {
    switch (style) {
        case UIFontTextStyle::largeTitle:
            return 34;
        case UIFontTextStyle::title1:
            return 28;
        case UIFontTextStyle::title2:
            return 22;
        case UIFontTextStyle::title3:
            return 20;
        case UIFontTextStyle::headline:
        case UIFontTextStyle::body:
            return 17;
        case UIFontTextStyle::callout:
            return 16;
        case UIFontTextStyle::subheadline:
            return 15;
        case UIFontTextStyle::footnote:
            return 13;
        case UIFontTextStyle::caption1:
            return 12;
        case UIFontTextStyle::caption2:
            return 11;
    }
    // Reached only by a value outside the enumerators; it gets the body size.
    return 17;
}

UIFontPtr UIFont::preferredFontForTextStyle(UIFontTextStyle style) {
    return preferredFontForTextStyle(style, UITraitCollection::current());
}

UIFontPtr UIFont::preferredFontForTextStyle(UIFontTextStyle style, const UITraitCollection& traits) {
    // Rounds to whole points. With the category at index 6 of bodySizes, largeTitle gives 34 * 23
    // / 17 = 46, and caption2 gives 11 * 23 / 17 = 14.88, so 15.
    CGFloat size =
        std::round(defaultPointSize(style) * UIFontMetrics(style).scaleFactor(traits.preferredContentSizeCategory));
    auto font =
        systemFontOfSize(size, style == UIFontTextStyle::headline ? UIFontWeight::semibold : UIFontWeight::regular);
    if (!font) return font;
    // The attribute goes on before the scaling, because withTextStyleAttribute builds a fresh font
    // from the CTFont and would lose a scaling record set earlier.
    return withScaling(font->withTextStyleAttribute(std::string(UIFontTextStyleRawValue(style))),
                       Scaling{style, defaultPointSize(style)});
}

UIFontPtr UIFont::withScaling(const UIFontPtr& font, Scaling scaling) {
    if (!font) return font;
    // Copies the whole font, attribute included, then sets the record on the copy, so the shared
    // original stays unchanged.
    auto copy = std::make_shared<UIFont>(*font);
    copy->scaling_ = scaling;
    return copy;
}

UIFontPtr UIFont::forContentSizeCategory(UIContentSizeCategory category) const {
    if (!scaling_) return nullptr;
    // Starts from the base size, not the current one, so repeated category changes don't pile up
    // rounding errors. withSize drops the scaling record, hence the withScaling around it.
    const CGFloat size =
        std::round(scaling_->basePointSize * UIFontMetrics(scaling_->style).scaleFactor(category));
    return withScaling(withSize(size), *scaling_);
}

unsigned UIFont::symbolicTraits() const {
    unsigned traits = 0;
    // Reports what the face is, not the weight that was asked for: a system font requested as
    // medium uses the regular face.
    if (font_->face()->bold) traits |= UIFontDescriptorTraitBold;
    if (font_->face()->italic) traits |= UIFontDescriptorTraitItalic;
    return traits;
}

UIFontPtr UIFont::withSize(CGFloat size) const {
    auto font = fontFromFace(font_->face(), size);
    if (!font || !textStyleAttribute_) return font;
    // fontFromFace returned a font without the attribute, so it is put back here. Scaling is not,
    // so the result no longer follows the text size unless the caller adds it again.
    return font->withTextStyleAttribute(textStyleAttribute_);
}

UIFontPtr UIFont::withTextStyleAttribute(std::optional<std::string> attribute) const {
    auto copy = std::make_shared<UIFont>(font_);
    copy->textStyleAttribute_ = std::move(attribute);
    return copy;
}

// The views point at string literals, so they stay valid for the life of the program. Note that
// largeTitle maps to Title0, one below title1.
std::string_view UIFontTextStyleRawValue(UIFontTextStyle style) {
    switch (style) {
        case UIFontTextStyle::largeTitle:
            return "UICTFontTextStyleTitle0";
        case UIFontTextStyle::title1:
            return "UICTFontTextStyleTitle1";
        case UIFontTextStyle::title2:
            return "UICTFontTextStyleTitle2";
        case UIFontTextStyle::title3:
            return "UICTFontTextStyleTitle3";
        case UIFontTextStyle::headline:
            return "UICTFontTextStyleHeadline";
        case UIFontTextStyle::subheadline:
            return "UICTFontTextStyleSubhead";
        case UIFontTextStyle::body:
            return "UICTFontTextStyleBody";
        case UIFontTextStyle::callout:
            return "UICTFontTextStyleCallout";
        case UIFontTextStyle::footnote:
            return "UICTFontTextStyleFootnote";
        case UIFontTextStyle::caption1:
            return "UICTFontTextStyleCaption1";
        case UIFontTextStyle::caption2:
            return "UICTFontTextStyleCaption2";
    }
    return "UICTFontTextStyleBody";
}

UIFontPtr UIFont::withSymbolicTraits(unsigned traits) const {
    // Looks the face up again by family, so traits left out of the mask are turned off, not kept.
    // The result carries no text-style attribute and no scaling.
    return fontFromFace(coretext::registeredFace(familyName(), (traits & UIFontDescriptorTraitBold) != 0,
                                                 (traits & UIFontDescriptorTraitItalic) != 0),
                        pointSize());
}

CGFloat UIFontMetrics::scaleFactor(UIContentSizeCategory category) const {
    auto index = static_cast<std::size_t>(category);
    // An out-of-range category counts as index 3, the 17-point default, which makes the factor
    // exactly 1.
    if (index >= std::size(bodySizes)) index = 3;
    return bodySizes[index] / bodySizes[3];
}

UIFontPtr UIFontMetrics::scaledFontForFont(const UIFontPtr& font) const {
    return scaledFontForFont(font, UITraitCollection::current());
}

UIFontPtr UIFontMetrics::scaledFontForFont(const UIFontPtr& font, const UITraitCollection& traits) const {
    if (!font) return nullptr;
    // The size the font has now becomes the base for later category changes; the rounded, scaled
    // size is derived from it.
    const CGFloat base = font->pointSize();
    return UIFont::withScaling(font->withSize(std::round(base * scaleFactor(traits.preferredContentSizeCategory))),
                               UIFont::Scaling{style_, base});
}

CGFloat UIFontMetrics::scaledValueForValue(CGFloat value) const {
    return scaledValueForValue(value, UITraitCollection::current());
}

CGFloat UIFontMetrics::scaledValueForValue(CGFloat value, const UITraitCollection& traits) const {
    // Not rounded, unlike font sizes: 10 at index 6 gives about 13.53.
    return value * scaleFactor(traits.preferredContentSizeCategory);
}

void registerMainBundleApplicationFonts() {
    // The initializer of a function-local static runs once, even when several threads arrive
    // together, so later calls cost almost nothing. Files that fail to register are not tried
    // again here.
    static const bool registered = [] {
        (void)registerApplicationFonts();
        return true;
    }();
    (void)registered;
}

int registerApplicationFonts(const std::shared_ptr<foundation::Bundle>& bundle) {
    const auto& source = bundle ? bundle : foundation::Bundle::mainBundle();
    if (!source) return 0;
    const auto* files = source->objectForInfoDictionaryKey("UIAppFonts").asArray();
    if (!files) return 0;
    int registered = 0;
    for (const auto& file : *files) {
        const auto* name = file.asString();
        if (!name) continue;
        // Splits at the last dot, so "A.b.ttf" is looked up as name "A.b" with extension "ttf". A
        // name without a dot is looked up with an empty extension.
        auto dot = name->rfind('.');
        auto path = dot == std::string::npos ? source->pathForResource(*name, "")
                                             : source->pathForResource(name->substr(0, dot), name->substr(dot + 1));
        if (!path) continue;
        auto result = coretext::CTFontManagerRegisterFontsForURL(foundation::URL::fileURLWithPath(*path),
                                                                 coretext::CTFontManagerScope::process);
        // Entries that aren't strings, can't be found or fail to register are skipped without
        // stopping the loop, so the count can be lower than the list's length.
        if (result.ok()) ++registered;
    }
    return registered;
}

}  // namespace uikit
