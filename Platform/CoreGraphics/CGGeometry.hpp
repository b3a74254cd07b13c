#pragma once
// Geometry values in points: CGFloat, CGPoint, CGSize, CGVector, CGRect with
// the platform's functions (a rectangle's accessors normalise negative sizes,
// the null rectangle is infinite-origin), edge insets and affine transforms.
// All plain values, re-exported into `uikit`.

#include <algorithm>
#include <cmath>
#include <limits>

namespace coregraphics {

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;

    static constexpr CGPoint zero() { return {}; }
    constexpr bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;

    static constexpr CGSize zero() { return {}; }
    constexpr bool operator==(const CGSize&) const = default;
};

struct CGVector {
    CGFloat dx = 0;
    CGFloat dy = 0;
    constexpr bool operator==(const CGVector&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    constexpr CGRect() = default;
    constexpr CGRect(CGPoint origin, CGSize size) : origin(origin), size(size) {}
    constexpr CGRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) : origin{x, y}, size{width, height} {}
    static constexpr CGRect zero() { return {}; }
    /// The rectangle that intersections without overlap give.
    static constexpr CGRect null() {
        return {std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity(), 0, 0};
    }

    constexpr CGFloat width() const { return size.width < 0 ? -size.width : size.width; }
    constexpr CGFloat height() const { return size.height < 0 ? -size.height : size.height; }
    constexpr CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    constexpr CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    constexpr CGFloat midX() const { return origin.x + size.width / 2; }
    constexpr CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    constexpr CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    constexpr CGFloat midY() const { return origin.y + size.height / 2; }
    constexpr bool isNull() const { return origin.x == std::numeric_limits<CGFloat>::infinity(); }
    constexpr bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }
    constexpr bool contains(CGPoint point) const {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }
    constexpr bool contains(const CGRect& other) const {
        return !other.isNull() && other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
               other.maxY() <= maxY();
    }
    /// The same rectangle with a positive width and height.
    constexpr CGRect standardized() const { return {minX(), minY(), width(), height()}; }
    /// Shrinks (or grows, for negative values) each side by dx and dy.
    constexpr CGRect insetBy(CGFloat dx, CGFloat dy) const {
        CGRect r = standardized();
        r = {r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
        return r.size.width < 0 || r.size.height < 0 ? null() : r;
    }
    constexpr CGRect offsetBy(CGFloat dx, CGFloat dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    /// The smallest rectangle with integral coordinates that contains this one.
    CGRect integral() const {
        if (isNull()) return *this;
        CGFloat x0 = std::floor(minX()), y0 = std::floor(minY());
        return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
    }
    constexpr bool intersects(const CGRect& other) const { return !intersection(other).isNull(); }
    constexpr CGRect intersection(const CGRect& other) const {
        if (isNull() || other.isNull()) return null();
        CGFloat x0 = std::max(minX(), other.minX()), x1 = std::min(maxX(), other.maxX());
        CGFloat y0 = std::max(minY(), other.minY()), y1 = std::min(maxY(), other.maxY());
        if (x1 < x0 || y1 < y0) return null();
        return {x0, y0, x1 - x0, y1 - y0};
    }
    constexpr CGRect unionWith(const CGRect& other) const {
        if (isNull()) return other;
        if (other.isNull()) return *this;
        CGFloat x0 = std::min(minX(), other.minX()), x1 = std::max(maxX(), other.maxX());
        CGFloat y0 = std::min(minY(), other.minY()), y1 = std::max(maxY(), other.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }

    constexpr bool operator==(const CGRect&) const = default;
};

/// Insets of the four edges, positive inwards.
struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;

    static constexpr UIEdgeInsets zero() { return {}; }
    constexpr bool operator==(const UIEdgeInsets&) const = default;
};

constexpr CGRect UIEdgeInsetsInsetRect(const CGRect& rect, const UIEdgeInsets& insets) {
    return {rect.origin.x + insets.left, rect.origin.y + insets.top, rect.size.width - insets.left - insets.right,
            rect.size.height - insets.top - insets.bottom};
}

/// The matrix [a b 0; c d 0; tx ty 1]: a point (x, y) maps to
/// (a·x + c·y + tx, b·x + d·y + ty).
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr CGAffineTransform identity() { return {}; }
    static constexpr CGAffineTransform translation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
    static constexpr CGAffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
    static CGAffineTransform rotation(CGFloat angle) {
        CGFloat s = std::sin(angle), co = std::cos(angle);
        return {co, s, -s, co, 0, 0};
    }

    constexpr bool isIdentity() const { return *this == identity(); }
    /// This transform followed by `t`.
    constexpr CGAffineTransform concatenating(const CGAffineTransform& t) const {
        return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    constexpr CGAffineTransform translatedBy(CGFloat x, CGFloat y) const {
        return translation(x, y).concatenating(*this);
    }
    constexpr CGAffineTransform scaledBy(CGFloat sx, CGFloat sy) const { return scale(sx, sy).concatenating(*this); }
    CGAffineTransform rotated(CGFloat angle) const { return rotation(angle).concatenating(*this); }
    /// The inverse; a singular transform is returned unchanged, as the platform does.
    constexpr CGAffineTransform inverted() const {
        CGFloat det = a * d - b * c;
        if (det == 0) return *this;
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    constexpr CGPoint apply(CGPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    constexpr CGSize apply(CGSize s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    /// The bounding box of the transformed rectangle.
    constexpr CGRect apply(const CGRect& r) const {
        if (r.isNull()) return r;
        CGPoint p[4] = {apply(CGPoint{r.minX(), r.minY()}), apply(CGPoint{r.maxX(), r.minY()}),
                        apply(CGPoint{r.minX(), r.maxY()}), apply(CGPoint{r.maxX(), r.maxY()})};
        CGFloat x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const auto& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    constexpr bool operator==(const CGAffineTransform&) const = default;
};

}  // namespace coregraphics
