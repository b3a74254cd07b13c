#pragma once
// Geometry values in points: CGFloat, CGPoint, CGSize and CGRect. Plain
// values with the platform's field names; a rectangle's accessors normalise
// negative sizes as the platform does.

#include <algorithm>

namespace uikit {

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

struct CGRect {
    CGPoint origin;
    CGSize size;

    constexpr CGRect() = default;
    constexpr CGRect(CGPoint origin, CGSize size) : origin(origin), size(size) {}
    constexpr CGRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) : origin{x, y}, size{width, height} {}
    static constexpr CGRect zero() { return {}; }

    constexpr CGFloat width() const { return size.width < 0 ? -size.width : size.width; }
    constexpr CGFloat height() const { return size.height < 0 ? -size.height : size.height; }
    constexpr CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    constexpr CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    constexpr CGFloat midX() const { return origin.x + size.width / 2; }
    constexpr CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    constexpr CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    constexpr CGFloat midY() const { return origin.y + size.height / 2; }
    constexpr bool isEmpty() const { return size.width == 0 || size.height == 0; }
    constexpr bool contains(CGPoint point) const {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }

    constexpr bool operator==(const CGRect&) const = default;
};

}  // namespace uikit
