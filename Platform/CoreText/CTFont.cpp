#include "Platform/CoreText/CTFont.hpp"

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/CoreText/FreeTypeInternal.hpp"
#include "Platform/Foundation/Exception.hpp"

namespace coretext {

char32_t decodeUTF8(std::string_view text, std::size_t& offset) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(offset);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || offset + length > text.size()) {
        ++offset;
        return U'\uFFFD';
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char c = byte(offset + i);
        if ((c & 0xC0) != 0x80) {
            ++offset;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    offset += length;
    return cp;
}

std::shared_ptr<const CTFont> CTFont::create(std::string_view name, CGFloat size) {
    auto face = registeredFace(name);
    if (!face) {
        recordMissedFontName(name);
        return nullptr;
    }
    return std::make_shared<const CTFont>(std::move(face), size);
}

CTFont::CTFont(FontFacePtr face, CGFloat size) : face_(std::move(face)), size_(size) {
    if (!face_) foundation::fatalError("CTFont without a face");
}

std::vector<CTGlyph> CTFont::glyphs(std::string_view utf8) const {
    std::vector<CTGlyph> run;
    auto fallback = fallbackFace();
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        std::size_t start = offset;
        char32_t cp = decodeUTF8(utf8, offset);
        CTGlyph g;
        g.byteOffset = start;
        if (cp == U'\n' || cp == U'\r') {
            g.face = face_;
            run.push_back(g);
            continue;
        }
        g.glyph = detail::glyphIndex(*face_, cp);
        g.face = face_;
        if (g.glyph == 0 && fallback && fallback != face_) {
            if (auto alt = detail::glyphIndex(*fallback, cp)) {
                g.glyph = alt;
                g.face = fallback;
            }
        }
        g.advance = detail::glyphAdvance(*g.face, g.glyph) * size_ / g.face->unitsPerEm;
        run.push_back(g);
    }
    return run;
}

CGFloat CTFont::width(std::string_view utf8) const {
    CGFloat total = 0;
    for (const auto& g : glyphs(utf8)) total += g.advance;
    return total;
}

CGFloat CTFontPlaceText(const CTFont& font, std::string_view utf8, CGFloat pen, CGFloat baseline,
                        std::vector<CTGlyphRun>& runs) {
    const auto first = runs.size();
    for (const auto& g : font.glyphs(utf8)) {
        if (runs.size() == first || !(g.face->file == runs.back().file)) {
            runs.push_back({g.face->file, font.pointSize(), {}, {}});
        }
        runs.back().glyphs.push_back(g.glyph);
        runs.back().positions.push_back({pen, baseline});
        pen += g.advance;
    }
    return pen;
}

CGFloat CTFontDrawText(const CTFont& font, coregraphics::CGContext& context, std::string_view utf8, CGFloat pen,
                       CGFloat baseline) {
    std::vector<CTGlyphRun> runs;
    pen = CTFontPlaceText(font, utf8, pen, baseline, runs);
    for (const auto& run : runs) context.showGlyphs(run.file, run.pointSize, run.glyphs, run.positions);
    return pen;
}

}  // namespace coretext
