#pragma once
// A face at a point size: metrics in points and glyph runs. Glyphs the face
// lacks come from the fallback face, so every character advances.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/CoreText/CTFontManager.hpp"

namespace coregraphics {
class CGContext;
}

namespace coretext {

/// One positioned glyph of a run.
struct CTGlyph {
    std::uint32_t glyph = 0;
    FontFacePtr face;  // the font's own face or the fallback
    std::size_t byteOffset = 0;
    CGFloat advance = 0;
};

class CTFont {
public:
    /// A registered font by name (see registeredFace); null when not registered.
    static std::shared_ptr<const CTFont> create(std::string_view name, CGFloat size);
    CTFont(FontFacePtr face, CGFloat size);

    const FontFacePtr& face() const { return face_; }
    CGFloat pointSize() const { return size_; }
    const std::string& postScriptName() const { return face_->postScriptName; }
    const std::string& familyName() const { return face_->familyName; }

    CGFloat ascender() const { return face_->ascender * size_ / face_->unitsPerEm; }
    /// Below the baseline, positive.
    CGFloat descender() const { return face_->descender * size_ / face_->unitsPerEm; }
    CGFloat leading() const { return face_->lineGap * size_ / face_->unitsPerEm; }
    /// ascender + descender + leading.
    CGFloat lineHeight() const { return ascender() + descender() + leading(); }
    CGFloat capHeight() const { return face_->capHeight * size_ / face_->unitsPerEm; }
    CGFloat xHeight() const { return face_->xHeight * size_ / face_->unitsPerEm; }

    /// The glyphs of UTF-8 text with their advances in points (ill-formed bytes become U+FFFD).
    std::vector<CTGlyph> glyphs(std::string_view utf8) const;
    /// The sum of the advances.
    CGFloat width(std::string_view utf8) const;

private:
    FontFacePtr face_;
    CGFloat size_;
};

/// Glyphs of one face placed on a line, ready to draw.
struct CTGlyphRun {
    coregraphics::CGFontFile file;
    CGFloat pointSize = 0;
    std::vector<std::uint32_t> glyphs;
    std::vector<coregraphics::CGPoint> positions;
};

/// Places `utf8` with its baseline at `baseline`, from `pen` on, appending one run per face that
/// holds the glyphs; answers the pen after the last glyph.
CGFloat CTFontPlaceText(const CTFont& font, std::string_view utf8, CGFloat pen, CGFloat baseline,
                        std::vector<CTGlyphRun>& runs);

/// Draws `utf8` in the context's fill colour as `CTFontPlaceText` places it; answers the pen
/// after the last glyph.
CGFloat CTFontDrawText(const CTFont& font, coregraphics::CGContext& context, std::string_view utf8, CGFloat pen,
                       CGFloat baseline);

/// Decodes one code point of UTF-8 at `offset`, moving it on; U+FFFD for bad bytes.
char32_t decodeUTF8(std::string_view text, std::size_t& offset);

}  // namespace coretext
