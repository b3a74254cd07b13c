#pragma once
// Paths as lists of elements (move, line, quadratic and cubic curves, close).
// Arcs, ellipses and rounded rectangles are stored as the curves that draw
// them, so every consumer (the cairo renderer, bounding boxes, hit tests)
// handles four kinds of element only. CGPath is an immutable value;
// CGMutablePath adds the builders.

#include <vector>

#include "Platform/CoreGraphics/CGGeometry.hpp"

namespace coregraphics {

enum class CGPathElementType { moveToPoint, addLineToPoint, addQuadCurveToPoint, addCurveToPoint, closeSubpath };

struct CGPathElement {
    CGPathElementType type;
    /// 1 point for move and line, 2 for a quadratic curve (control, end), 3 for a cubic one.
    CGPoint points[3];
    bool operator==(const CGPathElement& other) const;
};

enum class CGLineCap { butt, round, square };
enum class CGLineJoin { miter, round, bevel };

class CGPath {
public:
    CGPath() = default;

    static CGPath rect(const CGRect& rect, const CGAffineTransform* transform = nullptr);
    static CGPath ellipse(const CGRect& rect, const CGAffineTransform* transform = nullptr);
    /// Circular corners of the given radii, clamped to half the side.
    static CGPath roundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight,
                              const CGAffineTransform* transform = nullptr);

    const std::vector<CGPathElement>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    /// The point the next element starts from; zero for an empty path.
    CGPoint currentPoint() const { return current_; }
    /// The box around every point, control points included; null for an empty path.
    CGRect boundingBox() const;
    /// The box around the curves themselves (curves sampled).
    CGRect boundingBoxOfPath() const;
    /// Non-zero winding fill test, curves flattened.
    bool contains(CGPoint point) const;

    bool operator==(const CGPath&) const = default;

protected:
    std::vector<CGPathElement> elements_;
    CGPoint current_;
    CGPoint subpathStart_;
};

class CGMutablePath : public CGPath {
public:
    CGMutablePath() = default;
    explicit CGMutablePath(const CGPath& path) : CGPath(path) {}

    void move(CGPoint to, const CGAffineTransform* transform = nullptr);
    void addLine(CGPoint to, const CGAffineTransform* transform = nullptr);
    void addLines(const std::vector<CGPoint>& points);
    void addQuadCurve(CGPoint to, CGPoint control, const CGAffineTransform* transform = nullptr);
    void addCurve(CGPoint to, CGPoint control1, CGPoint control2, const CGAffineTransform* transform = nullptr);
    void addRect(const CGRect& rect, const CGAffineTransform* transform = nullptr);
    void addEllipse(const CGRect& rect, const CGAffineTransform* transform = nullptr);
    void addRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight,
                        const CGAffineTransform* transform = nullptr);
    /// Rounds only the corners in `corners` (bits: 1 min-x min-y, 2 max-x min-y,
    /// 4 min-x max-y, 8 max-x max-y). Continuous corners ease in over about 1.53
    /// times the radius, so the straight sides meet the curve without a kink.
    void addRoundedRectCorners(const CGRect& rect, CGFloat radius, unsigned corners, bool continuous);
    /// An arc of a circle from startAngle to endAngle (radians, y down as on
    /// screen), clockwise or not; a line joins the current point to the arc's start.
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise,
                const CGAffineTransform* transform = nullptr);
    void addPath(const CGPath& path, const CGAffineTransform* transform = nullptr);
    void closeSubpath();

private:
    void append(CGPathElementType type, std::initializer_list<CGPoint> points, const CGAffineTransform* transform);
};

}  // namespace coregraphics
