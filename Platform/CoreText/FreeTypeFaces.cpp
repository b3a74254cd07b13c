#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>

#include <map>
#include <mutex>

#include "Platform/CoreText/FreeTypeInternal.hpp"

namespace coretext::detail {

namespace {

struct FreeTypeState {
    std::mutex mutex;
    FT_Library library = nullptr;
    std::map<std::pair<std::string, long>, FT_Face> faces;
};

FreeTypeState& freeType() {
    static auto* state = [] {
        auto* s = new FreeTypeState();
        FT_Init_FreeType(&s->library);
        return s;
    }();
    return *state;
}

// Caller holds the lock.
FT_Face openFace(FreeTypeState& ft, const std::string& path, long index) {
    auto key = std::make_pair(path, index);
    if (auto it = ft.faces.find(key); it != ft.faces.end()) return it->second;
    FT_Face face = nullptr;
    if (!ft.library || FT_New_Face(ft.library, path.c_str(), index, &face) != 0) face = nullptr;
    ft.faces[key] = face;
    return face;
}

}  // namespace

std::vector<FontFace> readFontFaces(const std::string& path) {
    auto& ft = freeType();
    std::lock_guard lock(ft.mutex);
    std::vector<FontFace> result;
    FT_Face first = openFace(ft, path, 0);
    if (!first || !FT_IS_SCALABLE(first)) return result;
    for (long i = 0; i < first->num_faces; ++i) {
        FT_Face face = i == 0 ? first : openFace(ft, path, i);
        if (!face) continue;
        FontFace info;
        info.file = {path, i};
        const char* ps = FT_Get_Postscript_Name(face);
        info.postScriptName = ps ? ps : "";
        info.familyName = face->family_name ? face->family_name : "";
        info.styleName = face->style_name ? face->style_name : "";
        info.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        info.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        info.unitsPerEm = face->units_per_EM;
        // The horizontal header's values, as the platform's text system reads them.
        info.ascender = face->ascender;
        info.descender = -face->descender;
        info.lineGap = std::max<CGFloat>(0, face->height - face->ascender + face->descender);
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version >= 2) {
            info.capHeight = os2->sCapHeight;
            info.xHeight = os2->sxHeight;
        } else {
            info.capHeight = info.ascender * 0.7;
            info.xHeight = info.ascender * 0.5;
        }
        if (info.postScriptName.empty()) info.postScriptName = info.familyName + "-" + info.styleName;
        result.push_back(std::move(info));
    }
    return result;
}

std::uint32_t glyphIndex(const FontFace& face, char32_t codePoint) {
    auto& ft = freeType();
    std::lock_guard lock(ft.mutex);
    FT_Face f = openFace(ft, face.file.path, face.file.faceIndex);
    return f ? FT_Get_Char_Index(f, codePoint) : 0;
}

CGFloat glyphAdvance(const FontFace& face, std::uint32_t glyph) {
    auto& ft = freeType();
    std::lock_guard lock(ft.mutex);
    FT_Face f = openFace(ft, face.file.path, face.file.faceIndex);
    if (!f) return 0;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(f, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return static_cast<CGFloat>(advance);
}

}  // namespace coretext::detail
