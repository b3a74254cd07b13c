/*
 * Finds a text by bytes, converts the match to UTF-16 units and puts a bold font on that range of
 * a copy. The bold face has to be registered beforehand, because nothing here registers it.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/AttributedString+Bold.hpp"

#include <string>

#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace qmuiutils {

namespace {

// UTF-16 code units of the UTF-8 bytes [0, end), as attributed-string ranges count them.
std::size_t utf16UnitsBeforeByte(const std::string& text, std::size_t end) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < end; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes add nothing, so a character counts once, at its lead byte: a two-byte
        // "é" gives 1 unit, a four-byte emoji 2.
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        units += byte >= 0xF0 ? 2 : 1;        // four-byte sequences are surrogate pairs
    }
    return units;
}

}  // namespace

foundation::NSAttributedString partiallyBolded(const foundation::NSAttributedString& string, std::string_view text) {
    if (text.empty()) return string;
    const auto& characters = string.string();
    auto found = characters.find(text);
    if (found == std::string::npos) return string;
    auto bold = uikit::UIFont::create("OpenSans-Bold", 16);
    if (!bold) return string;
    auto scaled = uikit::UIFontMetrics(uikit::UIFontTextStyle::headline).scaledFontForFont(bold);
    // find() returns a byte offset. In "é bold" the word "bold" starts at byte 3 but at unit 2, so
    // using bytes would shift the range.
    auto start = utf16UnitsBeforeByte(characters, found);
    auto length = utf16UnitsBeforeByte(characters, found + text.size()) - start;
    foundation::NSMutableAttributedString copy;
    copy.appendAttributedString(string);
    copy.addAttribute(std::string(uikit::NSFontAttributeName), scaled, {start, length});
    return copy;
}

}  // namespace qmuiutils
