#include "Platform/CoreText/CTFontManager.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "Platform/CoreText/FreeTypeInternal.hpp"
#include "Platform/Foundation/MissedNames.hpp"

namespace coretext {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<FontFacePtr> faces;
    bool systemRegistered = false;
};

Registry& registry() {
    static auto* r = new Registry();
    return *r;
}

std::string errorMessage(CTFontManagerError::Code code, const std::string& path) {
    switch (code) {
        case CTFontManagerError::Code::fileNotFound:
            return "The file \"" + path + "\" does not exist.";
        case CTFontManagerError::Code::invalidFontData:
            return "The file \"" + path + "\" is not a valid font.";
        case CTFontManagerError::Code::alreadyRegistered:
            return "The font file \"" + path + "\" is already registered.";
    }
    return path;
}

foundation::Result<std::vector<FontFacePtr>> registerFile(const std::string& path) {
    using Code = CTFontManagerError::Code;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return foundation::ErrorPtr(std::make_shared<const CTFontManagerError>(Code::fileNotFound, path));
    }
    auto faces = detail::readFontFaces(path);
    if (faces.empty()) {
        return foundation::ErrorPtr(std::make_shared<const CTFontManagerError>(Code::invalidFontData, path));
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& face : faces) {
        for (const auto& known : r.faces) {
            if (known->postScriptName == face.postScriptName) {
                return foundation::ErrorPtr(std::make_shared<const CTFontManagerError>(Code::alreadyRegistered, path));
            }
        }
    }
    std::vector<FontFacePtr> added;
    for (auto& face : faces) {
        added.push_back(std::make_shared<const FontFace>(std::move(face)));
        r.faces.push_back(added.back());
    }
    return added;
}

void registerSystemFaces() {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.systemRegistered) return;
        r.systemRegistered = true;
    }
    (void)registerFile(bundledFontURL("DejaVuSans.ttf").path());
    (void)registerFile(bundledFontURL("DejaVuSans-Bold.ttf").path());
}

std::string asciiLowercasedName(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

}  // namespace

CTFontManagerError::CTFontManagerError(Code code, std::string path)
    : code_(code), path_(std::move(path)), message_(errorMessage(code, path_)) {}

foundation::Result<std::vector<FontFacePtr>> CTFontManagerRegisterFontsForURL(const foundation::URL& url,
                                                                              CTFontManagerScope) {
    registerSystemFaces();
    return registerFile(url.path());
}

void CTFontManagerRegisterFontURLs(
    const std::vector<foundation::URL>& fontURLs, CTFontManagerScope scope, bool,
    const std::function<bool(const std::vector<foundation::ErrorPtr>& errors, bool done)>& handler) {
    std::vector<foundation::ErrorPtr> errors;
    for (const auto& url : fontURLs) {
        auto result = CTFontManagerRegisterFontsForURL(url, scope);
        if (!result.ok()) errors.push_back(result.error());
    }
    if (handler) handler(errors, true);
}

FontFacePtr registeredFace(std::string_view name) {
    registerSystemFaces();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& face : r.faces) {
        if (face->postScriptName == name) return face;
    }
    for (const auto& face : r.faces) {
        if (face->familyName + " " + face->styleName == name) return face;
    }
    // A family name gives its regular face (or the first one registered).
    FontFacePtr first;
    for (const auto& face : r.faces) {
        if (face->familyName == name) {
            if (!face->bold && !face->italic) return face;
            if (!first) first = face;
        }
    }
    return first;
}

namespace {
foundation::MissedNames<std::string>& missedFontNames() {
    static auto* names = new foundation::MissedNames<std::string>(256);
    return *names;
}
}  // namespace

void recordMissedFontName(std::string_view name) { missedFontNames().record(std::string(name)); }

std::vector<std::string> takeMissedFontNames() { return missedFontNames().take(); }

FontFacePtr registeredFace(std::string_view familyName, bool bold, bool italic) {
    registerSystemFaces();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& face : r.faces) {
        if (face->familyName == familyName && face->bold == bold && face->italic == italic) return face;
    }
    return nullptr;
}

std::vector<std::string> registeredFamilyNames() {
    registerSystemFaces();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& face : r.faces) {
        if (std::find(names.begin(), names.end(), face->familyName) == names.end()) names.push_back(face->familyName);
    }
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return asciiLowercasedName(a) < asciiLowercasedName(b); });
    return names;
}

std::vector<std::string> registeredFontNames(std::string_view familyName) {
    registerSystemFaces();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& face : r.faces) {
        if (face->familyName == familyName) names.push_back(face->postScriptName);
    }
    return names;
}

std::vector<FontFacePtr> fontFacesOfFile(const std::string& path) {
    std::vector<FontFacePtr> result;
    for (auto& face : detail::readFontFaces(path)) result.push_back(std::make_shared<const FontFace>(std::move(face)));
    return result;
}

FontFacePtr systemFace(bool bold) {
    auto face = registeredFace("DejaVu Sans", bold, false);
    return face ? face : registeredFace("DejaVu Sans", false, false);
}

FontFacePtr fallbackFace() { return systemFace(false); }

std::string bundledFontsDirectory() {
    static auto* directory = [] {
        Dl_info info{};
        std::string dir = ".";
        if (dladdr(reinterpret_cast<const void*>(&bundledFontsDirectory), &info) && info.dli_fname) {
            dir = std::filesystem::path(info.dli_fname).parent_path().string();
        }
        return new std::string(dir + "/Fonts");
    }();
    return *directory;
}

foundation::URL bundledFontURL(std::string_view fileName) {
    return foundation::URL::fileURLWithPath(bundledFontsDirectory() + "/" + std::string(fileName));
}

}  // namespace coretext
