// Symbol images, rendering modes, tints and encoding of UIImage.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "Platform/CoreText/CTFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIImagePixelsInternal.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace uikit {

namespace {

// Symbol names and the Font Awesome 4 glyphs that stand in for them.
const std::map<std::string, char32_t, std::less<>>& symbolTable() {
    static auto* table = new std::map<std::string, char32_t, std::less<>>{
        {"magnifyingglass", 0xf002},
        {"checkmark", 0xf00c},
        {"checkmark.circle", 0xf05d},
        {"checkmark.circle.fill", 0xf058},
        {"circle", 0xf10c},
        {"circle.fill", 0xf111},
        {"largecircle.fill.circle", 0xf192},
        {"xmark", 0xf00d},
        {"xmark.circle", 0xf05c},
        {"xmark.circle.fill", 0xf057},
        {"plus", 0xf067},
        {"plus.circle", 0xf055},
        {"plus.circle.fill", 0xf055},
        {"minus", 0xf068},
        {"location", 0xf124},
        {"location.fill", 0xf124},
        {"mappin", 0xf041},
        {"mappin.and.ellipse", 0xf041},
        {"heart", 0xf08a},
        {"heart.fill", 0xf004},
        {"star", 0xf006},
        {"star.fill", 0xf005},
        {"bell", 0xf0a2},
        {"bell.fill", 0xf0f3},
        {"pencil", 0xf040},
        {"square.and.arrow.up", 0xf045},
        {"chevron.backward", 0xf053},
        {"chevron.left", 0xf053},
        {"chevron.forward", 0xf054},
        {"chevron.right", 0xf054},
        {"chevron.up", 0xf077},
        {"chevron.down", 0xf078},
        {"trash", 0xf014},
        {"trash.fill", 0xf1f8},
        {"map", 0xf278},
        {"map.fill", 0xf279},
        {"list.bullet", 0xf0ca},
        {"person", 0xf2c0},
        {"person.fill", 0xf007},
        {"person.circle", 0xf2be},
        {"gearshape", 0xf013},
        {"info.circle", 0xf05a},
        {"exclamationmark.triangle", 0xf071},
        {"arrow.up.arrow.down", 0xf0dc},
        {"arrow.clockwise", 0xf021},
        {"clock.arrow.circlepath", 0xf1da},
        {"slider.horizontal.3", 0xf1de},
        {"camera", 0xf030},
        {"photo", 0xf03e},
        {"envelope", 0xf003},
        {"envelope.fill", 0xf0e0},
        {"arrow.up.forward.app", 0xf14c},
        {"exclamationmark.bubble", 0xf075},
        {"message", 0xf0e5},
        {"bed.double", 0xf236},
        {"dollarsign.circle", 0xf155},
        {"signature", 0xf044},
        {"eye", 0xf06e},
        {"eyeglasses", 0xf2a8},
        {"phone", 0xf095},
        {"house", 0xf015},
        {"bookmark", 0xf097},
        {"bookmark.fill", 0xf02e},
        {"ellipsis", 0xf141},
        {"line.3.horizontal", 0xf0c9},
    };
    return *table;
}

std::string utf8Of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

coretext::FontFacePtr symbolFace() {
    static auto* face = [] {
        auto faces = coretext::fontFacesOfFile(coretext::bundledFontURL("fontawesome-webfont.ttf").path());
        return new coretext::FontFacePtr(faces.empty() ? nullptr : faces.front());
    }();
    return *face;
}

// Symbol sizes grow with the configured scale as the platform's do.
CGFloat symbolScaleFactor(UIImageSymbolScale scale) {
    switch (scale) {
        case UIImageSymbolScale::small:
            return 0.8;
        case UIImageSymbolScale::large:
            return 1.3;
        default:
            return 1.0;
    }
}

// The glyph font has one weight: heavier weights draw the glyph again, shifted by a
// fraction of the point size, so medium and bold strokes come out thicker than light ones.
CGFloat symbolEmboldening(const UIImageSymbolConfiguration& configuration) {
    switch (configuration.weight) {
        case UIImageSymbolWeight::medium:
            return configuration.pointSize * 0.03;
        case UIImageSymbolWeight::semibold:
            return configuration.pointSize * 0.045;
        case UIImageSymbolWeight::bold:
        case UIImageSymbolWeight::heavy:
        case UIImageSymbolWeight::black:
            return configuration.pointSize * 0.06;
        default:
            return 0;
    }
}

// A symbol's glyph at its configuration: its size is known from the font's metrics alone,
// the bitmap is drawn when its pixels are first read.
struct SymbolGlyph {
    coretext::FontFacePtr face;
    CGFloat pointSize = 0;
    CGFloat ascender = 0;
    std::uint32_t glyph = 0;
    CGFloat bolder = 0;
    std::size_t pixelWidth = 0;
    std::size_t pixelHeight = 0;
    CGFloat scale = 1;
};

std::optional<SymbolGlyph> symbolGlyph(char32_t codePoint, const UIImageSymbolConfiguration& configuration) {
    auto face = symbolFace();
    if (!face) return std::nullopt;
    coretext::CTFont font(face, configuration.pointSize * symbolScaleFactor(configuration.scale));
    auto glyphs = font.glyphs(utf8Of(codePoint));
    if (glyphs.empty() || glyphs[0].glyph == 0 || glyphs[0].face != face) return std::nullopt;
    SymbolGlyph symbol;
    symbol.face = face;
    symbol.pointSize = font.pointSize();
    symbol.ascender = font.ascender();
    symbol.glyph = glyphs[0].glyph;
    symbol.bolder = symbolEmboldening(configuration);
    CGFloat width = std::ceil(glyphs[0].advance + symbol.bolder);
    CGFloat height = std::ceil(font.ascender() + font.descender() + symbol.bolder);
    symbol.scale = UIScreen::mainScreen().scale();
    symbol.pixelWidth = static_cast<std::size_t>(width * symbol.scale);
    symbol.pixelHeight = static_cast<std::size_t>(height * symbol.scale);
    // What a bitmap context would refuse.
    if (symbol.pixelWidth == 0 || symbol.pixelHeight == 0 || symbol.pixelWidth > 32767 || symbol.pixelHeight > 32767)
        return std::nullopt;
    return symbol;
}

std::vector<std::uint8_t> drawSymbol(const SymbolGlyph& symbol) {
    // The glyph face is one for all symbols: one drawing at a time.
    static auto* drawing = new std::mutex();
    std::lock_guard lock(*drawing);
    const auto blank = [&] { return std::vector<std::uint8_t>(symbol.pixelWidth * symbol.pixelHeight * 4, 0); };
    auto context = coregraphics::CGContext::createBitmap(symbol.pixelWidth, symbol.pixelHeight, symbol.scale);
    if (!context) return blank();
    context->setFillColor(coregraphics::CGColor::black());
    for (CGFloat dx : {CGFloat(0), symbol.bolder}) {
        for (CGFloat dy : {CGFloat(0), symbol.bolder}) {
            coregraphics::CGPoint origin{dx, symbol.ascender + dy};
            context->showGlyphs(symbol.face->file, symbol.pointSize, std::span(&symbol.glyph, 1),
                                std::span(&origin, 1));
            if (symbol.bolder == 0) break;
        }
        if (symbol.bolder == 0) break;
    }
    auto image = context->makeImage();
    return image ? image->rgba() : blank();
}

}  // namespace

UIImagePtr UIImage::systemName(const std::string& name,
                               const std::optional<UIImageSymbolConfiguration>& configuration) {
    const auto& table = symbolTable();
    auto it = table.find(name);
    if (it == table.end()) {
        if (!name.empty()) recordMissedName(name, true);
        return nullptr;
    }
    auto config = configuration.value_or(UIImageSymbolConfiguration{});
    using Key = std::tuple<std::string, CGFloat, int, int, CGFloat>;
    static auto* mutex = new std::mutex();
    static auto* cache = new std::map<Key, UIImagePtr>();
    Key key{name, config.pointSize, static_cast<int>(config.weight), static_cast<int>(config.scale),
            UIScreen::mainScreen().scale()};
    std::lock_guard lock(*mutex);
    if (auto found = cache->find(key); found != cache->end()) return found->second;
    auto glyph = symbolGlyph(it->second, config);
    if (!glyph) return nullptr;
    auto pixels = std::make_shared<const detail::UIImagePixels>([glyph = *glyph] { return drawSymbol(glyph); });
    auto symbol = std::shared_ptr<UIImage>(new UIImage(glyph->pixelWidth, glyph->pixelHeight, pixels, glyph->scale));
    symbol->isSymbol_ = true;
    symbol->symbolConfiguration_ = config;
    cache->emplace(key, symbol);
    return symbol;
}

std::vector<std::string> UIImage::systemNames() {
    std::vector<std::string> names;
    for (const auto& [name, glyph] : symbolTable()) names.push_back(name);
    return names;
}

UIImagePtr UIImage::imageWithCGImage(const coregraphics::CGImagePtr& image, double scale, UIImageRenderingMode mode) {
    if (!image) return nullptr;
    auto result = create(image->width(), image->height(), image->rgba(), scale);
    if (!result) return nullptr;
    auto copy = std::shared_ptr<UIImage>(new UIImage(*result));
    copy->renderingMode_ = mode;
    return copy;
}

coregraphics::CGImagePtr UIImage::cgImage() const {
    return coregraphics::CGImage::create(pixelWidth_, pixelHeight_, rgba());
}

UIImagePtr UIImage::withRenderingMode(UIImageRenderingMode mode) const {
    auto copy = std::shared_ptr<UIImage>(new UIImage(*this));
    copy->renderingMode_ = mode;
    return copy;
}

UIImagePtr UIImage::withTintColor(const UIColor& color) const {
    auto copy = std::shared_ptr<UIImage>(new UIImage(*this));
    copy->tint_ = color;
    if (copy->renderingMode_ == UIImageRenderingMode::automatic)
        copy->renderingMode_ = UIImageRenderingMode::alwaysTemplate;
    return copy;
}

namespace {

// `rgba` in the template colour `c`: its colour in every pixel, each pixel's alpha scaled by its.
std::vector<std::uint8_t> tintedPixels(const std::vector<std::uint8_t>& rgba, const coregraphics::CGColor& c) {
    // The colour's bytes are the same for every pixel, and a pixel's alpha is one of 256:
    // both are rounded once, not for each pixel of the image.
    const auto red = static_cast<std::uint8_t>(std::lround(c.red * 255));
    const auto green = static_cast<std::uint8_t>(std::lround(c.green * 255));
    const auto blue = static_cast<std::uint8_t>(std::lround(c.blue * 255));
    std::array<std::uint8_t, 256> alphas;
    for (std::size_t a = 0; a < alphas.size(); ++a)
        alphas[a] = static_cast<std::uint8_t>(std::lround(static_cast<double>(a) * c.alpha));
    std::vector<std::uint8_t> out(rgba);
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        out[i] = red;
        out[i + 1] = green;
        out[i + 2] = blue;
        out[i + 3] = alphas[out[i + 3]];
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> UIImage::renderedPixels(const std::optional<UIColor>& fallback) const {
    auto color = tint_ ? tint_ : fallback;
    if (!isTemplate() || !color) return rgba();
    return tintedPixels(rgba(), color->cgColor());
}

coregraphics::CGImagePtr UIImage::renderedImage(const std::optional<UIColor>& fallback) const {
    auto color = tint_ ? tint_ : fallback;
    if (!isTemplate() || !color)
        return coregraphics::CGImage::createDrawnLazily(pixelWidth_, pixelHeight_,
                                                        [pixels = rgba_] { return pixels->bytes(); });
    // The colour is resolved now, in the traits of the moment; only the pixels wait.
    return coregraphics::CGImage::createDrawnLazily(
        pixelWidth_, pixelHeight_, [pixels = rgba_, c = color->cgColor()] { return tintedPixels(pixels->bytes(), c); });
}

foundation::Data UIImage::jpegData(CGFloat compressionQuality) const {
    return coregraphics::jpegData(pixelWidth_, pixelHeight_, rgba(), compressionQuality);
}

foundation::Data UIImage::pngData() const { return coregraphics::pngData(pixelWidth_, pixelHeight_, rgba()); }

}  // namespace uikit
