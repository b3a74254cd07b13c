#pragma once
// The brand font family at sizes that follow the user's text-size setting:
// a property list of the main bundle, named after the family, gives the font
// name and base size of each text style. Without a usable list, or for a
// style it lacks or whose font is not installed, the system's preferred font
// of the style is used.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace quelmoapp {

class ScaledFont {
public:
    struct FontDescription {
        double fontSize = 0;
        std::string fontName;
        friend bool operator==(const FontDescription&, const FontDescription&) = default;
    };

    /// Loads "<fontName>.plist" of `bundle` (the main bundle when null). Never
    /// fails: a missing file or one bad entry leaves the family without a table.
    explicit ScaledFont(std::string fontName, const std::shared_ptr<foundation::Bundle>& bundle = nullptr);

    /// The family "OpenSans", loaded anew on every call.
    static std::shared_ptr<ScaledFont> defaultQMFont();

    uikit::UIFontPtr font(uikit::UIFontTextStyle textStyle) const;
    std::optional<FontDescription> fontDescription(uikit::UIFontTextStyle textStyle) const;
    /// By text-style raw text; absent until loading succeeded.
    const std::optional<std::map<std::string, FontDescription, std::less<>>>& styleDictionary() const {
        return styleDictionary_;
    }

private:
    std::optional<std::map<std::string, FontDescription, std::less<>>> styleDictionary_;
};

/// The eleven text styles the application recognises, in the platform's order.
const std::array<uikit::UIFontTextStyle, 11>& allTextStyles();

/// The text style a font was made for: its descriptor's text-style attribute
/// when that is one of the eleven recognised styles; otherwise none.
std::optional<uikit::UIFontTextStyle> textStyle(const uikit::UIFont& font);

}  // namespace quelmoapp
