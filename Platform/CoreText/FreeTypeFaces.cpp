#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>

#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "Platform/CoreText/FreeTypeInternal.hpp"

namespace coretext::detail {

namespace {

// An open face and what has been asked of it: text asks for the same few glyphs and
// advances over and over, and each FreeType look-up costs far more than a table's.
struct OpenFace {
    FT_Face face = nullptr;
    std::unordered_map<char32_t, std::uint32_t> glyphs;
    std::unordered_map<std::uint32_t, CGFloat> advances;
};

// Faces by file and index, found without copying the file's path.
struct FaceKey {
    std::string path;
    long index = 0;
};
struct FaceKeyOrder {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const int order = std::string_view(a.path).compare(std::string_view(b.path));
        return order < 0 || (order == 0 && a.index < b.index);
    }
};
struct FaceKeyView {
    std::string_view path;
    long index = 0;
};

struct FreeTypeState {
    std::mutex mutex;
    FT_Library library = nullptr;
    std::map<FaceKey, OpenFace, FaceKeyOrder> faces;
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
OpenFace& openFace(FreeTypeState& ft, const std::string& path, long index) {
    if (auto it = ft.faces.find(FaceKeyView{path, index}); it != ft.faces.end()) return it->second;
    FT_Face face = nullptr;
    if (!ft.library || FT_New_Face(ft.library, path.c_str(), index, &face) != 0) face = nullptr;
    auto& opened = ft.faces[FaceKey{path, index}];
    opened.face = face;
    return opened;
}

}  // namespace

std::vector<FontFace> readFontFaces(const std::string& path) {
    auto& ft = freeType();
    std::lock_guard lock(ft.mutex);
    std::vector<FontFace> result;
    FT_Face first = openFace(ft, path, 0).face;
    if (!first || !FT_IS_SCALABLE(first)) return result;
    for (long i = 0; i < first->num_faces; ++i) {
        FT_Face face = i == 0 ? first : openFace(ft, path, i).face;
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
    OpenFace& f = openFace(ft, face.file.path, face.file.faceIndex);
    if (!f.face) return 0;
    auto [known, added] = f.glyphs.try_emplace(codePoint, 0);
    if (added) known->second = FT_Get_Char_Index(f.face, codePoint);
    return known->second;
}

CGFloat glyphAdvance(const FontFace& face, std::uint32_t glyph) {
    auto& ft = freeType();
    std::lock_guard lock(ft.mutex);
    OpenFace& f = openFace(ft, face.file.path, face.file.faceIndex);
    if (!f.face) return 0;
    auto [known, added] = f.advances.try_emplace(glyph, 0);
    if (added) {
        FT_Fixed advance = 0;
        if (FT_Get_Advance(f.face, glyph, FT_LOAD_NO_SCALE, &advance) == 0)
            known->second = static_cast<CGFloat>(advance);
    }
    return known->second;
}

}  // namespace coretext::detail
