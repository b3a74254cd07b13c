#pragma once
// Decoded bitmap images. An image is an immutable value held by
// shared_ptr<const UIImage>, so the UI layers pass it around and cache it
// without copying pixels. Pixels are 8-bit RGBA, straight (not premultiplied)
// alpha, rows top to bottom without padding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIColor.hpp"

namespace uikit {

enum class UIImageRenderingMode : long { automatic = 0, alwaysOriginal = 1, alwaysTemplate = 2 };

enum class UIImageSymbolWeight : long {
    unspecified,
    ultraLight,
    thin,
    light,
    regular,
    medium,
    semibold,
    bold,
    heavy,
    black
};
enum class UIImageSymbolScale : long { unspecified = -1, defaultScale = 0, small = 1, medium = 2, large = 3 };

/// How a symbol image is drawn: its point size (17 by default), weight and scale.
struct UIImageSymbolConfiguration {
    CGFloat pointSize = 17;
    UIImageSymbolWeight weight = UIImageSymbolWeight::unspecified;
    UIImageSymbolScale scale = UIImageSymbolScale::unspecified;
    static UIImageSymbolConfiguration configurationWithPointSize(
        CGFloat size, UIImageSymbolWeight weight = UIImageSymbolWeight::unspecified) {
        return {size, weight, UIImageSymbolScale::unspecified};
    }
    bool operator==(const UIImageSymbolConfiguration&) const = default;
};

class UIImage;
using UIImagePtr = std::shared_ptr<const UIImage>;

namespace detail {
class UIImagePixels;
}

/// Why encoded bytes did not become an image.
class UIImageDecodingError : public foundation::Error {
public:
    enum class Code : long { unknownFormat = 1, corrupt = 2, tooLarge = 3, unsupported = 4 };
    UIImageDecodingError(Code code, std::string message) : code_(code), message_(std::move(message)) {}
    std::string domain() const override { return "UIImageDecodingError"; }
    long code() const override { return static_cast<long>(code_); }
    std::string localizedDescription() const override { return message_; }
    Code kind() const { return code_; }

private:
    Code code_;
    std::string message_;
};

class UIImage {
public:
    /// Images with more pixels than this are refused: a hostile header must not
    /// make the decoder allocate gigabytes.
    static constexpr std::size_t maximumPixelCount = std::size_t{64} * 1024 * 1024;

    /// An image over `rgba` (width × height × 4 bytes). Null when the buffer does
    /// not match the dimensions, a dimension is zero or the scale is not positive.
    static UIImagePtr create(std::size_t pixelWidth, std::size_t pixelHeight, std::vector<std::uint8_t> rgba,
                             double scale = 1.0);

    /// Decodes PNG or JPEG bytes (the format is told by the signature).
    static foundation::Result<UIImagePtr> decode(std::span<const std::uint8_t> bytes, double scale = 1.0);
    /// `decode` with the error dropped: null for bytes that are no image.
    static UIImagePtr imageWithData(std::span<const std::uint8_t> bytes, double scale = 1.0);
    static UIImagePtr imageWithData(const foundation::Data& data, double scale = 1.0) {
        return imageWithData(std::span<const std::uint8_t>(data.bytes(), data.count()), scale);
    }
    /// Reads and decodes a file; a file name ending in "@2x" or "@3x" (before the
    /// extension) gives that scale.
    static UIImagePtr imageWithContentsOfFile(const std::string& path);

    /// An image file of `bundle` (the main bundle when null). A name without
    /// extension is looked for as PNG, then JPEG. The variant for the main
    /// screen's scale ("name@2x.png") is preferred, then higher scales, then
    /// lower ones, then the plain name (scale 1). Null when none decodes.
    /// "X.bundle/name" looks in the bundle X.bundle inside `bundle`. One image
    /// object per bundle, name and screen scale: asking again gives the same object.
    static UIImagePtr named(const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle = nullptr);

    /// A symbol: a glyph of the Font Awesome font, found through a table of
    /// symbol names, drawn black at the configuration's size and used as a
    /// template. One image object per name and configuration; null for a name
    /// outside the table.
    static UIImagePtr systemName(const std::string& name,
                                 const std::optional<UIImageSymbolConfiguration>& configuration = std::nullopt);
    /// The symbol names the table knows.
    static std::vector<std::string> systemNames();

    /// A name `named` or `systemName` found no image for.
    struct MissedName {
        std::string name;
        /// Asked of `systemName`.
        bool symbol = false;
        bool operator==(const MissedName&) const = default;
    };
    /// The names that found no image since the previous call (or the process's
    /// start), each once, in the order first missed; at most 256 are kept
    /// between calls. The screen audit reports them.
    static std::vector<MissedName> takeMissedNames();

    /// An image over a CoreGraphics bitmap.
    static UIImagePtr imageWithCGImage(const coregraphics::CGImagePtr& image, double scale = 1.0,
                                       UIImageRenderingMode mode = UIImageRenderingMode::automatic);
    coregraphics::CGImagePtr cgImage() const;

    UIImageRenderingMode renderingMode() const { return renderingMode_; }
    /// Whether it draws as a template: always-template, or automatic for symbols.
    bool isTemplate() const {
        return renderingMode_ == UIImageRenderingMode::alwaysTemplate ||
               (renderingMode_ == UIImageRenderingMode::automatic && isSymbol_);
    }
    bool isSymbolImage() const { return isSymbol_; }
    /// The configuration a symbol image was drawn with; none for other images.
    const std::optional<UIImageSymbolConfiguration>& symbolConfiguration() const { return symbolConfiguration_; }
    /// The same pixels with another rendering mode.
    UIImagePtr withRenderingMode(UIImageRenderingMode mode) const;
    /// The same pixels drawn in `color` (as a template) wherever they are opaque.
    UIImagePtr withTintColor(const UIColor& color) const;
    const std::optional<UIColor>& tintColor() const { return tint_; }
    /// The pixels with the template colour applied: the tint (or `fallback`) in place of
    /// the colour, alpha kept; the pixels themselves when not a template.
    std::vector<std::uint8_t> renderedPixels(const std::optional<UIColor>& fallback = std::nullopt) const;
    /// `renderedPixels` as an image whose pixels are made when first read; the colour is
    /// resolved at the call, in the traits current then.
    coregraphics::CGImagePtr renderedImage(const std::optional<UIColor>& fallback = std::nullopt) const;

    /// Baseline JPEG at `compressionQuality` from 0 to 1; PNG.
    foundation::Data jpegData(CGFloat compressionQuality) const;
    foundation::Data pngData() const;

    /// Size in pixels.
    std::size_t pixelWidth() const { return pixelWidth_; }
    std::size_t pixelHeight() const { return pixelHeight_; }
    /// Pixels per point.
    double scale() const { return scale_; }
    /// Size in points: pixels divided by the scale.
    CGSize size() const {
        return CGSize{static_cast<CGFloat>(pixelWidth_) / scale_, static_cast<CGFloat>(pixelHeight_) / scale_};
    }

    /// The pixels; a symbol's glyph is drawn at the first call.
    const std::vector<std::uint8_t>& rgba() const;
    /// The four bytes of the pixel at (x, y), red first.
    std::span<const std::uint8_t, 4> pixel(std::size_t x, std::size_t y) const;

private:
    static void recordMissedName(const std::string& name, bool symbol);
    static UIImagePtr namedLookedUp(const std::string& name, const std::shared_ptr<foundation::Bundle>& bundle);
    UIImage(std::size_t w, std::size_t h, std::vector<std::uint8_t> rgba, double scale);
    UIImage(std::size_t w, std::size_t h, std::shared_ptr<const detail::UIImagePixels> pixels, double scale)
        : pixelWidth_(w), pixelHeight_(h), scale_(scale), rgba_(std::move(pixels)) {}
    UIImage(const UIImage&) = default;

    std::size_t pixelWidth_;
    std::size_t pixelHeight_;
    double scale_;
    // Shared by the image's copies (other rendering modes, tints).
    std::shared_ptr<const detail::UIImagePixels> rgba_;
    UIImageRenderingMode renderingMode_ = UIImageRenderingMode::automatic;
    std::optional<UIColor> tint_;
    bool isSymbol_ = false;
    std::optional<UIImageSymbolConfiguration> symbolConfiguration_;
};

}  // namespace uikit
