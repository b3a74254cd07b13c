#pragma once
// Font registration and lookup. A font exists for the text system only once
// registered: the system faces (DejaVu Sans, regular and bold) register
// themselves on first use; everything else through CTFontManagerRegisterFontURLs
// or CTFontManagerRegisterFontsForURL. The font files come from Debian
// packages; the build copies the ones it uses into "Fonts" beside the
// libraries, checking their SHA-256.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"

namespace coretext {

using coregraphics::CGFloat;

/// One face of a font file, with its metrics in font units.
struct FontFace {
    coregraphics::CGFontFile file;
    std::string postScriptName;
    std::string familyName;
    std::string styleName;
    bool bold = false;
    bool italic = false;
    CGFloat unitsPerEm = 1000;
    CGFloat ascender = 0;   // above the baseline, positive
    CGFloat descender = 0;  // below the baseline, positive
    CGFloat lineGap = 0;
    CGFloat capHeight = 0;
    CGFloat xHeight = 0;
};
using FontFacePtr = std::shared_ptr<const FontFace>;

enum class CTFontManagerScope { none = 0, process = 1, persistent = 2, session = 3 };

/// Why a font file did not register (the platform's font-manager error codes).
class CTFontManagerError : public foundation::Error {
public:
    enum class Code : long { fileNotFound = 101, invalidFontData = 104, alreadyRegistered = 105 };
    CTFontManagerError(Code code, std::string path);
    std::string domain() const override { return "com.apple.CoreText.CTFontManagerErrorDomain"; }
    long code() const override { return static_cast<long>(code_); }
    std::string localizedDescription() const override { return message_; }
    /// The file the error is about.
    const std::string& path() const { return path_; }

private:
    Code code_;
    std::string path_;
    std::string message_;
};

/// Registers every face of the file; fails when the file is missing, is no
/// font, or one of its PostScript names is registered already.
foundation::Result<std::vector<FontFacePtr>> CTFontManagerRegisterFontsForURL(const foundation::URL& url,
                                                                              CTFontManagerScope scope);

/// Registers each file, then calls `handler` once with the errors of the
/// files that failed and `done` true. (The platform may call it before the
/// end too; its answer, continue or not, is ignored here since nothing is left.)
void CTFontManagerRegisterFontURLs(
    const std::vector<foundation::URL>& fontURLs, CTFontManagerScope scope, bool enabled,
    const std::function<bool(const std::vector<foundation::ErrorPtr>& errors, bool done)>& handler);

/// The registered face of a PostScript name ("OpenSans-Bold"), a full name
/// ("Open Sans Bold") or a family name (its regular face); null otherwise.
FontFacePtr registeredFace(std::string_view name);
/// A font by name (CTFont::create, UIFont::create) found no registered face:
/// remembered, each name once (at most 256 between takes), for the screen audit.
void recordMissedFontName(std::string_view name);
/// The names recorded since the previous call (or the process's start), in the order first missed.
std::vector<std::string> takeMissedFontNames();
/// The regular or bold face of a family, if registered.
FontFacePtr registeredFace(std::string_view familyName, bool bold, bool italic);
/// Family names of the registered faces, sorted.
std::vector<std::string> registeredFamilyNames();
/// PostScript names of a family's registered faces.
std::vector<std::string> registeredFontNames(std::string_view familyName);

/// The faces of a font file without registering them (symbol fonts drawn by path); empty when it is no font.
std::vector<FontFacePtr> fontFacesOfFile(const std::string& path);

/// The system font's faces (DejaVu Sans), registered on first use.
FontFacePtr systemFace(bool bold);
/// The face glyphs fall back to when a font lacks them.
FontFacePtr fallbackFace();
/// The folder holding the copied font files ("<libraries>/Fonts").
std::string bundledFontsDirectory();
/// A copied font file by name ("OpenSans-Regular.ttf").
foundation::URL bundledFontURL(std::string_view fileName);

}  // namespace coretext
