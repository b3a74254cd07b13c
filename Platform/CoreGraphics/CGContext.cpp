#include "Platform/CoreGraphics/CGContext.hpp"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace coregraphics {

namespace {

// FreeType faces for glyph drawing, one per file and index, kept for the
// process's life: cairo's font faces point into them.
cairo_font_face_t* cairoFaceFor(const CGFontFile& font) {
    static auto* mutex = new std::mutex();
    static auto* faces = new std::map<std::pair<std::string, long>, cairo_font_face_t*>();
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        return lib;
    }();
    std::lock_guard lock(*mutex);
    auto key = std::make_pair(font.path, font.faceIndex);
    if (auto it = faces->find(key); it != faces->end()) return it->second;
    FT_Face face = nullptr;
    cairo_font_face_t* result = nullptr;
    if (library && FT_New_Face(library, font.path.c_str(), font.faceIndex, &face) == 0) {
        result = cairo_ft_font_face_create_for_ft_face(face, 0);
    }
    (*faces)[key] = result;
    return result;
}

void setSource(cairo_t* cr, const CGColor& c, CGFloat alpha) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

void appendCairoPath(cairo_t* cr, const CGPath& path) {
    for (const auto& e : path.elements()) {
        switch (e.type) {
            case CGPathElementType::moveToPoint:
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
                break;
            case CGPathElementType::addLineToPoint:
                cairo_line_to(cr, e.points[0].x, e.points[0].y);
                break;
            case CGPathElementType::addQuadCurveToPoint: {
                double x0 = 0, y0 = 0;
                cairo_get_current_point(cr, &x0, &y0);
                auto c = e.points[0], p = e.points[1];
                cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), p.x + 2.0 / 3 * (c.x - p.x),
                               p.y + 2.0 / 3 * (c.y - p.y), p.x, p.y);
                break;
            }
            case CGPathElementType::addCurveToPoint:
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                break;
            case CGPathElementType::closeSubpath:
                cairo_close_path(cr);
                break;
        }
    }
}

// Three box blurs approximate a Gaussian; `radius` is in pixels. Works on
// the alpha bytes of an A8 surface.
void blurAlpha(cairo_surface_t* surface, int radius) {
    if (radius <= 0) return;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](unsigned char* base, int count, int step) {
        long sum = 0;
        int window = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i) sum += base[std::clamp(i, 0, count - 1) * step];
        for (int i = 0; i < count; ++i) {
            line[static_cast<std::size_t>(i)] = static_cast<unsigned char>(sum / window);
            sum += base[std::clamp(i + radius + 1, 0, count - 1) * step];
            sum -= base[std::clamp(i - radius, 0, count - 1) * step];
        }
        for (int i = 0; i < count; ++i) base[i * step] = line[static_cast<std::size_t>(i)];
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y) pass(data + y * stride, w, 1);
        for (int x = 0; x < w; ++x) pass(data + x, h, stride);
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace

struct CGContext::Impl {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::size_t pixelWidth = 0;
    std::size_t pixelHeight = 0;
    CGFloat scale = 1;
    CGSize size;
    std::vector<CGGState> stack{CGGState{}};
    CGMutablePath path;
    std::vector<std::string> operations;

    // The frame the last images were made of, while they may still share the pixels.
    std::shared_ptr<CGImageFrame> lastFrame;

    CGGState& state() { return stack.back(); }

    // Images still sharing the pixels get a copy of their own before they change.
    void releaseLastFrame() {
        if (!lastFrame) return;
        if (lastFrame.use_count() > 1) lastFrame->detach(pixelWidth, pixelHeight);
        lastFrame.reset();
    }
    // Every drawing operation starts here: it is recorded, and the pixels are made the context's own.
    void willDraw(const char* operation) {
        operations.emplace_back(operation);
        releaseLastFrame();
    }

    // cairo draws in pixels: points times the bitmap's scale, then the user matrix.
    void useUserMatrix() {
        const auto& t = state().ctm;
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a * scale, t.b * scale, t.c * scale, t.d * scale, t.tx * scale, t.ty * scale);
        cairo_set_matrix(cr, &m);
    }
    void useDeviceMatrix() {
        cairo_identity_matrix(cr);
        cairo_scale(cr, scale, scale);
    }
    void applyStyle() {
        const auto& s = state();
        cairo_set_antialias(cr, s.shouldAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_set_operator(cr, s.blendMode == CGBlendMode::copy    ? CAIRO_OPERATOR_SOURCE
                               : s.blendMode == CGBlendMode::clear ? CAIRO_OPERATOR_CLEAR
                                                                   : CAIRO_OPERATOR_OVER);
    }
    // Line widths are in user space: stroke with the user matrix over a path in device points.
    void strokeCurrent() {
        const auto& s = state();
        cairo_set_line_width(cr, s.lineWidth);
        cairo_set_line_cap(cr, s.lineCap == CGLineCap::round    ? CAIRO_LINE_CAP_ROUND
                               : s.lineCap == CGLineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                                : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, s.lineJoin == CGLineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                                : s.lineJoin == CGLineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                  : CAIRO_LINE_JOIN_MITER);
        cairo_set_dash(cr, s.lineDash.data(), static_cast<int>(s.lineDash.size()), 0);
        useUserMatrix();
        cairo_stroke(cr);
        useDeviceMatrix();
    }

    // Casts the shadow of `path` (device points) filled or stroked.
    void castShadow(const CGPath& shape, bool stroke, bool evenOdd) {
        const auto& shadow = *state().shadow;
        int w = static_cast<int>(pixelWidth), h = static_cast<int>(pixelHeight);
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* m = cairo_create(mask);
        cairo_scale(m, scale, scale);
        cairo_translate(m, shadow.offset.width, shadow.offset.height);
        appendCairoPath(m, shape);
        cairo_set_source_rgba(m, 0, 0, 0, 1);
        if (stroke) {
            cairo_set_line_width(m, state().lineWidth);
            cairo_stroke(m);
        } else {
            cairo_set_fill_rule(m, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_fill(m);
        }
        cairo_destroy(m);
        blurAlpha(mask, static_cast<int>(std::lround(shadow.blur * scale / 2)));
        cairo_save(cr);
        cairo_identity_matrix(cr);
        setSource(cr, shadow.color, state().alpha);
        cairo_mask_surface(cr, mask, 0, 0);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }

    void fillOrStroke(bool fill, bool stroke, bool evenOdd) {
        if (!cr || path.isEmpty()) {
            path = CGMutablePath();
            return;
        }
        applyStyle();
        if (state().shadow && fill) castShadow(path, false, evenOdd);
        if (state().shadow && stroke && !fill) castShadow(path, true, evenOdd);
        if (fill) {
            appendCairoPath(cr, path);
            setSource(cr, state().fillColor, state().alpha);
            cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
        }
        if (stroke) {
            appendCairoPath(cr, path);
            setSource(cr, state().strokeColor, state().alpha);
            strokeCurrent();
        }
        path = CGMutablePath();
    }

    // Clips away the half-plane before `start` (or after `end`) along the axis.
    void clipHalfPlane(CGPoint origin, CGPoint direction) {
        CGFloat len = std::hypot(direction.x, direction.y);
        if (len == 0) return;
        CGFloat ux = direction.x / len, uy = direction.y / len, far = 1e5;
        useUserMatrix();
        cairo_move_to(cr, origin.x - uy * far, origin.y + ux * far);
        cairo_line_to(cr, origin.x + uy * far, origin.y - ux * far);
        cairo_line_to(cr, origin.x + uy * far + ux * far, origin.y - ux * far + uy * far);
        cairo_line_to(cr, origin.x - uy * far + ux * far, origin.y + ux * far + uy * far);
        cairo_close_path(cr);
        cairo_clip(cr);
        useDeviceMatrix();
    }

    void paintGradient(cairo_pattern_t* pattern, const CGGradient& gradient, bool before, bool after) {
        for (std::size_t i = 0; i < gradient.colors().size(); ++i) {
            const auto& c = gradient.colors()[i];
            cairo_pattern_add_color_stop_rgba(pattern, gradient.locations()[i], c.red, c.green, c.blue, c.alpha);
        }
        cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        applyStyle();
        useUserMatrix();
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, state().alpha);
        useDeviceMatrix();
    }
};

CGContext::CGContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CGContext::~CGContext() {
    impl_->releaseLastFrame();
    if (impl_->cr) cairo_destroy(impl_->cr);
    if (impl_->surface) cairo_surface_destroy(impl_->surface);
}

std::shared_ptr<CGContext> CGContext::createBitmap(std::size_t pixelWidth, std::size_t pixelHeight, CGFloat scale) {
    if (pixelWidth == 0 || pixelHeight == 0 || !(scale > 0) || pixelWidth > maximumPixelCount / pixelHeight ||
        pixelWidth > 32767 || pixelHeight > 32767) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(impl->surface);
        return nullptr;
    }
    impl->cr = cairo_create(impl->surface);
    impl->pixelWidth = pixelWidth;
    impl->pixelHeight = pixelHeight;
    impl->scale = scale;
    impl->size = {pixelWidth / scale, pixelHeight / scale};
    impl->useDeviceMatrix();
    return std::shared_ptr<CGContext>(new CGContext(std::move(impl)));
}

std::shared_ptr<CGContext> CGContext::createRecording(CGSize size) {
    auto impl = std::make_unique<Impl>();
    impl->size = size;
    return std::shared_ptr<CGContext>(new CGContext(std::move(impl)));
}

bool CGContext::isBitmap() const { return impl_->cr != nullptr; }
std::size_t CGContext::pixelWidth() const { return impl_->pixelWidth; }
std::size_t CGContext::pixelHeight() const { return impl_->pixelHeight; }
CGFloat CGContext::scale() const { return impl_->scale; }
CGSize CGContext::size() const { return impl_->size; }

void CGContext::saveGState() {
    impl_->stack.push_back(impl_->stack.back());
    if (impl_->cr) cairo_save(impl_->cr);
}

void CGContext::restoreGState() {
    if (impl_->stack.size() <= 1) return;
    impl_->stack.pop_back();
    if (impl_->cr) cairo_restore(impl_->cr);
}

std::size_t CGContext::gStateDepth() const { return impl_->stack.size() - 1; }
const CGGState& CGContext::gState() const { return impl_->stack.back(); }
void CGContext::setFillColor(CGColor color) { impl_->state().fillColor = color; }
void CGContext::setStrokeColor(CGColor color) { impl_->state().strokeColor = color; }
void CGContext::setLineWidth(CGFloat width) { impl_->state().lineWidth = std::max<CGFloat>(0, width); }
void CGContext::setLineCap(CGLineCap cap) { impl_->state().lineCap = cap; }
void CGContext::setLineJoin(CGLineJoin join) { impl_->state().lineJoin = join; }
void CGContext::setLineDash(CGFloat, std::vector<CGFloat> lengths) { impl_->state().lineDash = std::move(lengths); }
void CGContext::setAlpha(CGFloat alpha) { impl_->state().alpha = std::clamp<CGFloat>(alpha, 0, 1); }
void CGContext::setShouldAntialias(bool antialias) { impl_->state().shouldAntialias = antialias; }
void CGContext::setBlendMode(CGBlendMode mode) { impl_->state().blendMode = mode; }
void CGContext::setShadow(CGSize offset, CGFloat blur, std::optional<CGColor> color) {
    CGShadow shadow{offset, std::max<CGFloat>(0, blur)};
    if (color) shadow.color = *color;
    impl_->state().shadow = shadow;
}
void CGContext::clearShadow() { impl_->state().shadow.reset(); }

void CGContext::translateBy(CGFloat tx, CGFloat ty) {
    impl_->state().ctm = CGAffineTransform::translation(tx, ty).concatenating(impl_->state().ctm);
}
void CGContext::scaleBy(CGFloat sx, CGFloat sy) {
    impl_->state().ctm = CGAffineTransform::scale(sx, sy).concatenating(impl_->state().ctm);
}
void CGContext::rotate(CGFloat angle) {
    impl_->state().ctm = CGAffineTransform::rotation(angle).concatenating(impl_->state().ctm);
}
void CGContext::concatenate(const CGAffineTransform& t) { impl_->state().ctm = t.concatenating(impl_->state().ctm); }
CGAffineTransform CGContext::ctm() const { return impl_->stack.back().ctm; }

void CGContext::beginPath() { impl_->path = CGMutablePath(); }
void CGContext::move(CGPoint to) { impl_->path.move(to, &impl_->state().ctm); }
void CGContext::addLine(CGPoint to) { impl_->path.addLine(to, &impl_->state().ctm); }
void CGContext::addCurve(CGPoint to, CGPoint c1, CGPoint c2) { impl_->path.addCurve(to, c1, c2, &impl_->state().ctm); }
void CGContext::addQuadCurve(CGPoint to, CGPoint c) { impl_->path.addQuadCurve(to, c, &impl_->state().ctm); }
void CGContext::addArc(CGPoint center, CGFloat radius, CGFloat start, CGFloat end, bool clockwise) {
    impl_->path.addArc(center, radius, start, end, clockwise, &impl_->state().ctm);
}
void CGContext::addRect(const CGRect& rect) { impl_->path.addRect(rect, &impl_->state().ctm); }
void CGContext::addEllipse(const CGRect& rect) { impl_->path.addEllipse(rect, &impl_->state().ctm); }
void CGContext::addPath(const CGPath& path) { impl_->path.addPath(path, &impl_->state().ctm); }
void CGContext::closePath() { impl_->path.closeSubpath(); }
bool CGContext::isPathEmpty() const { return impl_->path.isEmpty(); }
const CGPath& CGContext::path() const { return impl_->path; }

void CGContext::fillPath(bool evenOdd) {
    impl_->willDraw(evenOdd ? "eoFillPath" : "fillPath");
    impl_->fillOrStroke(true, false, evenOdd);
}

void CGContext::strokePath() {
    impl_->willDraw("strokePath");
    impl_->fillOrStroke(false, true, false);
}

void CGContext::drawPath(CGPathDrawingMode mode) {
    impl_->willDraw("drawPath");
    bool fill = mode != CGPathDrawingMode::stroke;
    bool stroke = mode == CGPathDrawingMode::stroke || mode == CGPathDrawingMode::fillStroke ||
                  mode == CGPathDrawingMode::eoFillStroke;
    bool evenOdd = mode == CGPathDrawingMode::eoFill || mode == CGPathDrawingMode::eoFillStroke;
    impl_->fillOrStroke(fill, stroke, evenOdd);
}

void CGContext::fill(const CGRect& rect) {
    impl_->willDraw("fillRect");
    impl_->path = CGMutablePath();
    impl_->path.addRect(rect, &impl_->state().ctm);
    impl_->fillOrStroke(true, false, false);
}

void CGContext::stroke(const CGRect& rect) {
    impl_->willDraw("strokeRect");
    impl_->path = CGMutablePath();
    impl_->path.addRect(rect, &impl_->state().ctm);
    impl_->fillOrStroke(false, true, false);
}

void CGContext::fillEllipse(const CGRect& rect) {
    impl_->willDraw("fillEllipse");
    impl_->path = CGMutablePath();
    impl_->path.addEllipse(rect, &impl_->state().ctm);
    impl_->fillOrStroke(true, false, false);
}

void CGContext::strokeEllipse(const CGRect& rect) {
    impl_->willDraw("strokeEllipse");
    impl_->path = CGMutablePath();
    impl_->path.addEllipse(rect, &impl_->state().ctm);
    impl_->fillOrStroke(false, true, false);
}

void CGContext::clear(const CGRect& rect) {
    impl_->willDraw("clearRect");
    if (!impl_->cr) return;
    cairo_save(impl_->cr);
    appendCairoPath(impl_->cr, CGPath::rect(rect, &impl_->state().ctm));
    cairo_set_operator(impl_->cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(impl_->cr);
    cairo_restore(impl_->cr);
}

void CGContext::clip(bool evenOdd) {
    impl_->willDraw("clip");
    if (impl_->cr) {
        appendCairoPath(impl_->cr, impl_->path);
        cairo_set_fill_rule(impl_->cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_clip(impl_->cr);
    }
    impl_->path = CGMutablePath();
}

void CGContext::clip(const CGRect& rect) {
    impl_->path = CGMutablePath();
    impl_->path.addRect(rect, &impl_->state().ctm);
    clip(false);
}

bool CGContext::clipIsWholePixels() const {
    if (!impl_->cr) return false;
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(impl_->cr);
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    // cairo keeps coordinates in 1/256 of a pixel: what lies closer to a whole pixel is one.
    auto isWhole = [](double v) { return std::abs(v - std::round(v)) < 1.0 / 1024; };
    for (int i = 0; whole && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        cairo_user_to_device(impl_->cr, &x0, &y0);
        cairo_user_to_device(impl_->cr, &x1, &y1);
        whole = isWhole(x0) && isWhole(y0) && isWhole(x1) && isWhole(y1);
    }
    cairo_rectangle_list_destroy(list);
    return whole;
}

void CGContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options) {
    impl_->willDraw("drawLinearGradient");
    if (!impl_->cr) return;
    bool before = options & kCGGradientDrawsBeforeStartLocation;
    bool after = options & kCGGradientDrawsAfterEndLocation;
    cairo_save(impl_->cr);
    CGPoint axis{end.x - start.x, end.y - start.y};
    // cairo pads both ends or neither; one-sided padding clips the other side away.
    if (before != after) {
        if (!before) impl_->clipHalfPlane(start, axis);
        if (!after) impl_->clipHalfPlane(end, {-axis.x, -axis.y});
    }
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    impl_->paintGradient(pattern, gradient, before, after);
    cairo_pattern_destroy(pattern);
    cairo_restore(impl_->cr);
}

void CGContext::drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius,
                                   CGPoint endCenter, CGFloat endRadius, unsigned options) {
    impl_->willDraw("drawRadialGradient");
    if (!impl_->cr) return;
    bool after = options & kCGGradientDrawsAfterEndLocation;
    bool before = options & kCGGradientDrawsBeforeStartLocation;
    cairo_save(impl_->cr);
    if (!after) {
        // Nothing beyond the end circle.
        impl_->useUserMatrix();
        cairo_arc(impl_->cr, endCenter.x, endCenter.y, endRadius, 0, 2 * M_PI);
        cairo_clip(impl_->cr);
        impl_->useDeviceMatrix();
    }
    cairo_pattern_t* pattern =
        cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius);
    impl_->paintGradient(pattern, gradient, before || after, before || after);
    cairo_pattern_destroy(pattern);
    cairo_restore(impl_->cr);
}

void CGContext::draw(const CGImage& image, const CGRect& rect) {
    impl_->willDraw("drawImage");
    if (!impl_->cr || rect.isEmpty()) return;
    int w = static_cast<int>(image.width()), h = static_cast<int>(image.height());
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(source);
    int stride = cairo_image_surface_get_stride(source);
    const auto& px = image.rgba();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            std::uint32_t a = p[3];
            std::uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(source);
    cairo_save(impl_->cr);
    impl_->applyStyle();
    impl_->useUserMatrix();
    auto s = rect.standardized();
    cairo_translate(impl_->cr, s.minX(), s.minY());
    cairo_scale(impl_->cr, s.width() / w, s.height() / h);
    cairo_set_source_surface(impl_->cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(impl_->cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(impl_->cr, 0, 0, w, h);
    cairo_clip(impl_->cr);
    cairo_paint_with_alpha(impl_->cr, impl_->state().alpha);
    cairo_restore(impl_->cr);
    cairo_surface_destroy(source);
}

void CGContext::showGlyphs(const CGFontFile& font, CGFloat pointSize, std::span<const std::uint32_t> glyphs,
                           std::span<const CGPoint> positions) {
    impl_->willDraw("showGlyphs");
    if (!impl_->cr || glyphs.empty()) return;
    cairo_font_face_t* face = cairoFaceFor(font);
    if (!face) return;
    std::vector<cairo_glyph_t> run;
    for (std::size_t i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        run.push_back({glyphs[i], positions[i].x, positions[i].y});
    }
    cairo_save(impl_->cr);
    impl_->applyStyle();
    impl_->useUserMatrix();
    cairo_set_font_face(impl_->cr, face);
    cairo_set_font_size(impl_->cr, pointSize);
    setSource(impl_->cr, impl_->state().fillColor, impl_->state().alpha);
    cairo_show_glyphs(impl_->cr, run.data(), static_cast<int>(run.size()));
    cairo_restore(impl_->cr);
}

const std::vector<std::string>& CGContext::operations() const { return impl_->operations; }

void CGContext::reset() {
    impl_->stack.assign(1, CGGState{});
    impl_->path = CGMutablePath();
    impl_->operations.clear();
    if (!impl_->cr) return;
    cairo_destroy(impl_->cr);
    impl_->cr = cairo_create(impl_->surface);
    impl_->useDeviceMatrix();
}

CGImagePtr CGContext::makeImage() const {
    if (!impl_->cr) return nullptr;
    cairo_surface_flush(impl_->surface);
    // The image shares the pixels until this context draws again.
    if (!impl_->lastFrame) {
        impl_->lastFrame = std::make_shared<CGImageFrame>();
        impl_->lastFrame->words = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(impl_->surface));
        impl_->lastFrame->strideWords = static_cast<std::size_t>(cairo_image_surface_get_stride(impl_->surface)) / 4;
    }
    return CGImagePtr(new CGImage(impl_->pixelWidth, impl_->pixelHeight, impl_->lastFrame));
}

}  // namespace coregraphics
