/*
 * Registers the brand's font files and hands out one font per text style. The first call of
 * Font::quelmo() creates the shared QuelmoFonts, whose constructor requests the registration, so
 * the request precedes every style made through it. Each accessor then fills its own slot on first
 * use through lazyQuelmoStyle and returns that same font afterwards.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/Bundle+ModuleInternal.hpp"
#include "Platform/CoreText/CTFontManager.hpp"

namespace qmuiutils {

namespace {

constexpr std::string_view quelmoFontFamily = "OpenSans";

// A brand style: the family at `size`, tagged with the system style it scales
// with; a family that is not registered falls back to the system face so the
// style still exists.
uikit::UIFontPtr makeQuelmoTextStyle(uikit::CGFloat size, uikit::UIFontTextStyle style, bool bold) {
    // The lookup tries the plain name first and then "OpenSans-Regular", so either name is enough
    // to find the face.
    auto font = uikit::UIFont::create(quelmoFontFamily, size);
    if (!font) font = uikit::UIFont::create(std::string(quelmoFontFamily) + "-Regular", size);
    if (font && bold) {
        // If no bold variant can be derived, the regular face stays; replacing it unchecked would
        // lose the font.
        if (auto boldFont = font->withSymbolicTraits(uikit::UIFontDescriptorTraitBold)) font = boldFont;
    }
    // Reached with a null font only when both names failed. The bold step above was skipped then,
    // so the weight is chosen here.
    if (!font) font = uikit::UIFont::systemFontOfSize(size, bold ? uikit::UIFontWeight::bold : uikit::UIFontWeight::regular);
    return font->withTextStyleAttribute(std::string(uikit::UIFontTextStyleRawValue(style)));
}

// Returns a reference to the caller's slot, so it stays valid as long as the object that owns the
// slot.
const uikit::UIFontPtr& lazyQuelmoStyle(uikit::UIFontPtr& slot, uikit::CGFloat size, uikit::UIFontTextStyle style,
                                        bool bold) {
    // A filled slot is never rebuilt: a style that fell back to the system face keeps it, even if
    // the brand face is registered later.
    if (!slot) slot = makeQuelmoTextStyle(size, style, bold);
    return slot;
}

// Joins the errors in one bracketed line, separated by commas; an empty list gives "[]".
std::string describeFontRegistrationErrors(const std::vector<foundation::ErrorPtr>& errors) {
    std::string text = "[";
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (i > 0) text += ", ";
        const auto& error = errors[i];
        text += "Error Domain=" + error->domain() + " Code=" + std::to_string(error->code()) + " \"" +
                error->localizedDescription() + "\"";
    }
    return text + "]";
}

}  // namespace

void registerQuelmoFonts(const foundation::Bundle& resources) {
    constexpr std::array<std::string_view, 4> weights = {"Bold", "Light", "Regular", "Semibold"};
    std::vector<foundation::URL> urls;
    for (auto weight : weights) {
        // A file missing from the bundle is left out of the list, and the other weights are still
        // registered.
        if (auto url = resources.URLForResource("OpenSans-" + std::string(weight), "ttf")) urls.push_back(*url);
    }
    // Process scope makes the fonts available to this program alone, without installing them for
    // others.
    coretext::CTFontManagerRegisterFontURLs(
        urls, coretext::CTFontManagerScope::process, true,
        [](const std::vector<foundation::ErrorPtr>& errors, bool /*done*/) {
            if (!errors.empty()) {
                std::string line = "Error: Failed to register fonts: " + describeFontRegistrationErrors(errors) + "\n";
                std::fputs(line.c_str(), stdout);
                std::fflush(stdout);
            }
            // Returning true lets registration carry on after an error; false would stop it.
            return true;
        });
}

// Registration belongs in the constructor because the accessors cache what they find on first use.
Font::QuelmoFonts::QuelmoFonts() { registerQuelmoFonts(*Bundle::moduleBundle()); }

Font::QuelmoFonts& Font::quelmo() {
    // Made once, safe against concurrent first reads, and never destroyed.
    static QuelmoFonts* const shared = new QuelmoFonts();
    return *shared;
}

using uikit::UIFontTextStyle;

// The sizes are set per style and do not follow the order of the system styles: caption is 18,
// larger than body at 16. The last argument asks for bold, which the titles, headline and caption
// use.
const uikit::UIFontPtr& Font::QuelmoFonts::largeTitle() {
    return lazyQuelmoStyle(largeTitle_, 32, UIFontTextStyle::largeTitle, true);
}
const uikit::UIFontPtr& Font::QuelmoFonts::title() { return lazyQuelmoStyle(title_, 24, UIFontTextStyle::title1, true); }
const uikit::UIFontPtr& Font::QuelmoFonts::title2() {
    return lazyQuelmoStyle(title2_, 20, UIFontTextStyle::title2, true);
}
const uikit::UIFontPtr& Font::QuelmoFonts::title3() {
    return lazyQuelmoStyle(title3_, 16, UIFontTextStyle::title3, true);
}
const uikit::UIFontPtr& Font::QuelmoFonts::headline() {
    return lazyQuelmoStyle(headline_, 14, UIFontTextStyle::headline, true);
}
const uikit::UIFontPtr& Font::QuelmoFonts::body() { return lazyQuelmoStyle(body_, 16, UIFontTextStyle::body, false); }
const uikit::UIFontPtr& Font::QuelmoFonts::callout() {
    return lazyQuelmoStyle(callout_, 20, UIFontTextStyle::callout, false);
}
const uikit::UIFontPtr& Font::QuelmoFonts::subheadline() {
    return lazyQuelmoStyle(subheadline_, 14, UIFontTextStyle::subheadline, false);
}
const uikit::UIFontPtr& Font::QuelmoFonts::footnote() {
    return lazyQuelmoStyle(footnote_, 12, UIFontTextStyle::footnote, false);
}
const uikit::UIFontPtr& Font::QuelmoFonts::caption() {
    return lazyQuelmoStyle(caption_, 18, UIFontTextStyle::caption1, true);
}

}  // namespace qmuiutils
