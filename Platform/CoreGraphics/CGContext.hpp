#pragma once
// A drawing context: a state stack (colours, line style, alpha, antialiasing,
// shadow, clip and the transformation matrix), a current path, and drawing
// operations. A bitmap context draws into pixels and can make an image of
// them; a recording context draws nowhere visible. Both record the name of
// every drawing operation, so tests see what a draw method did.
//
// Coordinates are in points with the origin at the top left and y growing
// downwards (the platform's UIKit convention); a bitmap context of scale s
// starts with its matrix scaled by s. Main-thread use is not required: a
// context belongs to whoever created it, one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGColor.hpp"
#include "Platform/CoreGraphics/CGGeometry.hpp"
#include "Platform/CoreGraphics/CGGradient.hpp"
#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/CoreGraphics/CGPath.hpp"

namespace coregraphics {

enum class CGPathDrawingMode { fill, eoFill, stroke, fillStroke, eoFillStroke };
enum class CGBlendMode { normal, copy, clear };

/// The shadow that fills and strokes cast while it is set.
struct CGShadow {
    CGSize offset;
    CGFloat blur = 0;
    CGColor color = CGColor::gray(0, 1.0 / 3);
};

/// One entry of the state stack.
struct CGGState {
    CGColor fillColor = CGColor::black();
    CGColor strokeColor = CGColor::black();
    CGFloat lineWidth = 1;
    CGLineCap lineCap = CGLineCap::butt;
    CGLineJoin lineJoin = CGLineJoin::miter;
    std::vector<CGFloat> lineDash;
    CGFloat alpha = 1;
    bool shouldAntialias = true;
    CGBlendMode blendMode = CGBlendMode::normal;
    std::optional<CGShadow> shadow;
    CGAffineTransform ctm;
};

/// A font file that glyphs are drawn from (CoreText hands these down).
struct CGFontFile {
    std::string path;
    long faceIndex = 0;
    bool operator==(const CGFontFile&) const = default;
};

class CGContext {
public:
    /// Most pixels a bitmap context holds (64 Mpx).
    static constexpr std::size_t maximumPixelCount = std::size_t{64} * 1024 * 1024;

    /// A transparent bitmap of `pixelWidth` × `pixelHeight`, its matrix scaled by
    /// `scale`. Null when a side is zero, the scale is not positive or it is too large.
    static std::shared_ptr<CGContext> createBitmap(std::size_t pixelWidth, std::size_t pixelHeight, CGFloat scale = 1);
    /// A context without pixels: operations and state are recorded only.
    static std::shared_ptr<CGContext> createRecording(CGSize size);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    bool isBitmap() const;
    std::size_t pixelWidth() const;
    std::size_t pixelHeight() const;
    CGFloat scale() const;
    /// The drawable area in points.
    CGSize size() const;

    // State.
    void saveGState();
    /// Restores the last saved state; an unbalanced restore is ignored.
    void restoreGState();
    /// Saved states not yet restored.
    std::size_t gStateDepth() const;
    const CGGState& gState() const;
    void setFillColor(CGColor color);
    void setStrokeColor(CGColor color);
    void setLineWidth(CGFloat width);
    void setLineCap(CGLineCap cap);
    void setLineJoin(CGLineJoin join);
    void setLineDash(CGFloat phase, std::vector<CGFloat> lengths);
    void setAlpha(CGFloat alpha);
    void setShouldAntialias(bool antialias);
    void setBlendMode(CGBlendMode mode);
    void setShadow(CGSize offset, CGFloat blur, std::optional<CGColor> color = {});
    void clearShadow();

    // The transformation matrix.
    void translateBy(CGFloat tx, CGFloat ty);
    void scaleBy(CGFloat sx, CGFloat sy);
    void rotate(CGFloat angle);
    void concatenate(const CGAffineTransform& transform);
    /// User space to points, without the bitmap's own scale.
    CGAffineTransform ctm() const;

    // The current path (in user space at the time each element is added).
    void beginPath();
    void move(CGPoint to);
    void addLine(CGPoint to);
    void addCurve(CGPoint to, CGPoint control1, CGPoint control2);
    void addQuadCurve(CGPoint to, CGPoint control);
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void addRect(const CGRect& rect);
    void addEllipse(const CGRect& rect);
    void addPath(const CGPath& path);
    void closePath();
    bool isPathEmpty() const;
    /// The current path, in device points.
    const CGPath& path() const;

    // Drawing; each consumes the current path.
    void fillPath(bool evenOdd = false);
    void strokePath();
    void drawPath(CGPathDrawingMode mode);
    void fill(const CGRect& rect);
    void stroke(const CGRect& rect);
    void fillEllipse(const CGRect& rect);
    void strokeEllipse(const CGRect& rect);
    /// Makes the rectangle transparent.
    void clear(const CGRect& rect);
    /// Intersects the clip with the current path and consumes it.
    void clip(bool evenOdd = false);
    void clip(const CGRect& rect);
    /// Whether the clip takes each pixel wholly or not at all (whole-pixel rectangles, or none
    /// set), so a fill of whole pixels under it writes every pixel it touches completely.
    /// False for a recording context.
    bool clipIsWholePixels() const;
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options);
    void drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius, CGPoint endCenter,
                            CGFloat endRadius, unsigned options);
    /// Draws an image stretched into `rect`.
    void draw(const CGImage& image, const CGRect& rect);
    /// Draws glyphs of a font file at `pointSize`, each at its baseline origin, in the fill colour.
    void showGlyphs(const CGFontFile& font, CGFloat pointSize, std::span<const std::uint32_t> glyphs,
                    std::span<const CGPoint> positions);

    /// Names of the drawing operations so far ("fillPath", "drawLinearGradient", …).
    const std::vector<std::string>& operations() const;
    /// The pixels as an image (straight alpha); null for a recording context. The image
    /// shares the context's pixels until the context draws again, when it gets a copy of
    /// its own if it is still held: a frame drawn, read and let go costs no copy.
    CGImagePtr makeImage() const;
    /// Returns the state stack, the path and the operations to those of a new
    /// context, keeping the pixels: one bitmap then serves drawing after drawing.
    void reset();

private:
    struct Impl;
    explicit CGContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace coregraphics
