#pragma once
// The FreeType side of the text system, kept behind plain functions so only
// FreeTypeFaces.cpp includes FreeType. Faces stay open for the process's life;
// every call serialises on one lock (FreeType faces are not thread-safe).

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/CoreText/CTFontManager.hpp"

namespace coretext::detail {

/// Every face of a font file, metrics read; empty when it is no font.
std::vector<FontFace> readFontFaces(const std::string& path);
/// The glyph of a code point, 0 when the face has none.
std::uint32_t glyphIndex(const FontFace& face, char32_t codePoint);
/// The horizontal advance of a glyph in font units.
CGFloat glyphAdvance(const FontFace& face, std::uint32_t glyph);

}  // namespace coretext::detail
