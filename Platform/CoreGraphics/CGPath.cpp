/*
 * Builds paths from points, rectangles, ellipses and arcs, and answers questions about them:
 * equality, bounds and containment. The builders all end in CGMutablePath::append, which applies
 * the optional transform, stores the element and keeps current_ and subpathStart_ in step with
 * elements_. The static CGPath factories fill a CGMutablePath and return its CGPath part.
 * Containment and the tight bounds go through flattenedPath, which samples the curves afresh at
 * each call, while boundingBox reads the stored points directly.
 */
#include "Platform/CoreGraphics/CGPath.hpp"

#include <numbers>

namespace coregraphics {

namespace {

// Control distance of a cubic quarter circle.
constexpr CGFloat kappa = 0.5522847498307936;

CGPoint mapped(CGPoint p, const CGAffineTransform* t) { return t ? t->apply(p) : p; }

// Weighs the four points by the cubic Bernstein polynomials. At t = 1 the weight u is 0, so the
// result is p3 itself and sampled curves join without a gap.
CGPoint cubicAt(CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3, CGFloat t) {
    CGFloat u = 1 - t;
    CGFloat a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

CGPoint quadAt(CGPoint p0, CGPoint p1, CGPoint p2, CGFloat t) {
    CGFloat u = 1 - t;
    return {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
}

// The path as closed polygons, curves sampled in 16 steps.
std::vector<std::vector<CGPoint>> flattenedPath(const std::vector<CGPathElement>& elements) {
    std::vector<std::vector<CGPoint>> polygons;
    CGPoint current;
    for (const auto& e : elements) {
        switch (e.type) {
            case CGPathElementType::moveToPoint:
                polygons.push_back({e.points[0]});
                current = e.points[0];
                break;
            case CGPathElementType::addLineToPoint:
                // append puts a move before the first drawing element, so this guard matters only
                // for a list that starts otherwise.
                if (polygons.empty()) polygons.push_back({current});
                polygons.back().push_back(e.points[0]);
                current = e.points[0];
                break;
            case CGPathElementType::addQuadCurveToPoint:
                if (polygons.empty()) polygons.push_back({current});
                // Sampling starts at 1 because the curve's start is already the polygon's last
                // point; step 16 gives t = 1, the end point. `current` must keep the start until
                // the loop is done.
                for (int i = 1; i <= 16; ++i)
                    polygons.back().push_back(quadAt(current, e.points[0], e.points[1], i / 16.0));
                current = e.points[1];
                break;
            case CGPathElementType::addCurveToPoint:
                if (polygons.empty()) polygons.push_back({current});
                for (int i = 1; i <= 16; ++i) {
                    polygons.back().push_back(cubicAt(current, e.points[0], e.points[1], e.points[2], i / 16.0));
                }
                current = e.points[2];
                break;
            case CGPathElementType::closeSubpath:
                // The first point is not added again: contains joins the last point of a polygon
                // to the first by itself.
                if (!polygons.empty() && !polygons.back().empty()) current = polygons.back().front();
                break;
        }
    }
    return polygons;
}

// Tells how many slots of CGPathElement::points an element type uses. Loops over the points must
// stop there, since the array has three slots whatever the type.
std::size_t pointCount(CGPathElementType type) {
    switch (type) {
        case CGPathElementType::moveToPoint:
        case CGPathElementType::addLineToPoint:
            return 1;
        case CGPathElementType::addQuadCurveToPoint:
            return 2;
        case CGPathElementType::addCurveToPoint:
            return 3;
        case CGPathElementType::closeSubpath:
            return 0;
    }
    return 0;
}

}  // namespace

bool CGPathElement::operator==(const CGPathElement& other) const {
    if (type != other.type) return false;
    // Only the slots in use are compared, so leftovers in the others cannot make equal elements
    // differ.
    for (std::size_t i = 0; i < pointCount(type); ++i) {
        if (!(points[i] == other.points[i])) return false;
    }
    return true;
}

// Returning the mutable path as a CGPath keeps just the base part; nothing is lost, as
// CGMutablePath adds no fields of its own.
CGPath CGPath::rect(const CGRect& rect, const CGAffineTransform* transform) {
    CGMutablePath path;
    path.addRect(rect, transform);
    return path;
}

CGPath CGPath::ellipse(const CGRect& rect, const CGAffineTransform* transform) {
    CGMutablePath path;
    path.addEllipse(rect, transform);
    return path;
}

CGPath CGPath::roundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight,
                           const CGAffineTransform* transform) {
    CGMutablePath path;
    path.addRoundedRect(rect, cornerWidth, cornerHeight, transform);
    return path;
}

CGRect CGPath::boundingBox() const {
    // Starting from the null rectangle, not a zero one, keeps the origin out of the box: uniting
    // null with a rectangle gives that rectangle.
    CGRect box = CGRect::null();
    for (const auto& e : elements_) {
        for (std::size_t i = 0; i < pointCount(e.type); ++i) box = box.unionWith(CGRect(e.points[i], CGSize{}));
    }
    return box;
}

// Uses points on the curves, so control points do not widen the box. An extreme that falls between
// two samples is missed by a little, which makes the box slightly small, never too large beyond
// rounding.
CGRect CGPath::boundingBoxOfPath() const {
    CGRect box = CGRect::null();
    for (const auto& polygon : flattenedPath(elements_)) {
        for (auto p : polygon) box = box.unionWith(CGRect(p, CGSize{}));
    }
    return box;
}

// Counts the edges that pass the point's height on one side of it, +1 for growing y and -1 for
// falling y. In a rectangle from (0, 0) to (10, 10) with the point (5, 5), the edge (10, 0) to
// (10, 10) has the cross product 0 * 5 - (5 - 10) * 10 = 50, so winding becomes 1; the left edge
// also gives 50, fails the < 0 test and adds nothing.
bool CGPath::contains(CGPoint point) const {
    int winding = 0;
    for (const auto& polygon : flattenedPath(elements_)) {
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            CGPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            // One end is compared with <= and the other with >, so a vertex exactly at the point's
            // height is counted for one of its two edges, not both, and horizontal edges are
            // skipped.
            if (a.y <= point.y) {
                if (b.y > point.y && (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y) > 0) ++winding;
            } else if (b.y <= point.y && (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y) < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

// Points are mapped before they are stored, so elements_, current_ and subpathStart_ all hold
// transformed coordinates. A transform given to one call has no effect on later ones.
void CGMutablePath::append(CGPathElementType type, std::initializer_list<CGPoint> points,
                           const CGAffineTransform* transform) {
    CGPathElement element{type, {}};
    std::size_t i = 0;
    for (auto p : points) element.points[i++] = mapped(p, transform);
    // A drawing element without a current point starts a subpath there, as the platform does.
    if (type != CGPathElementType::moveToPoint && type != CGPathElementType::closeSubpath && elements_.empty()) {
        elements_.push_back({CGPathElementType::moveToPoint, {element.points[0]}});
        subpathStart_ = element.points[0];
    }
    elements_.push_back(element);
    if (type == CGPathElementType::moveToPoint) subpathStart_ = element.points[0];
    // A close carries no points, so i is 0 and points[i - 1] must not be read; the current point
    // goes back to the start of the subpath instead.
    current_ = type == CGPathElementType::closeSubpath ? subpathStart_ : element.points[i - 1];
}

void CGMutablePath::move(CGPoint to, const CGAffineTransform* t) { append(CGPathElementType::moveToPoint, {to}, t); }
void CGMutablePath::addLine(CGPoint to, const CGAffineTransform* t) {
    append(CGPathElementType::addLineToPoint, {to}, t);
}
// The first point is a move, so the list begins a new subpath rather than continuing the current
// one. An empty list changes nothing.
void CGMutablePath::addLines(const std::vector<CGPoint>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            move(points[i]);
        } else {
            addLine(points[i]);
        }
    }
}
// Callers name the end point first, but elements store it last, after the controls. flattenedPath,
// append and addPath rely on that order.
void CGMutablePath::addQuadCurve(CGPoint to, CGPoint control, const CGAffineTransform* t) {
    append(CGPathElementType::addQuadCurveToPoint, {control, to}, t);
}
void CGMutablePath::addCurve(CGPoint to, CGPoint c1, CGPoint c2, const CGAffineTransform* t) {
    append(CGPathElementType::addCurveToPoint, {c1, c2, to}, t);
}
void CGMutablePath::closeSubpath() {
    // A close on an empty path is dropped, as there is no subpath to return to.
    if (!elements_.empty()) append(CGPathElementType::closeSubpath, {}, nullptr);
}

void CGMutablePath::addRect(const CGRect& r, const CGAffineTransform* t) {
    auto s = r.standardized();
    move({s.minX(), s.minY()}, t);
    addLine({s.maxX(), s.minY()}, t);
    addLine({s.maxX(), s.maxY()}, t);
    addLine({s.minX(), s.maxY()}, t);
    closeSubpath();
}

// Four cubic quarters, starting at the right-hand point and running through (cx, cy + ry), that
// is, towards growing angles.
void CGMutablePath::addEllipse(const CGRect& r, const CGAffineTransform* t) {
    auto s = r.standardized();
    CGFloat rx = s.width() / 2, ry = s.height() / 2, cx = s.midX(), cy = s.midY();
    CGFloat kx = rx * kappa, ky = ry * kappa;
    move({cx + rx, cy}, t);
    addCurve({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry}, t);
    addCurve({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky}, t);
    addCurve({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry}, t);
    addCurve({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky}, t);
    closeSubpath();
}

void CGMutablePath::addRoundedRect(const CGRect& r, CGFloat cw, CGFloat ch, const CGAffineTransform* t) {
    auto s = r.standardized();
    // Without the clamp, radii beyond half a side would make opposite corners overlap. If either
    // radius is 0 the corners have no curve, and a plain rectangle is stored.
    cw = std::clamp(cw, 0.0, s.width() / 2);
    ch = std::clamp(ch, 0.0, s.height() / 2);
    if (cw == 0 || ch == 0) {
        addRect(s, t);
        return;
    }
    CGFloat kx = cw * kappa, ky = ch * kappa;
    move({s.minX() + cw, s.minY()}, t);
    addLine({s.maxX() - cw, s.minY()}, t);
    addCurve({s.maxX(), s.minY() + ch}, {s.maxX() - cw + kx, s.minY()}, {s.maxX(), s.minY() + ch - ky}, t);
    addLine({s.maxX(), s.maxY() - ch}, t);
    addCurve({s.maxX() - cw, s.maxY()}, {s.maxX(), s.maxY() - ch + ky}, {s.maxX() - cw + kx, s.maxY()}, t);
    addLine({s.minX() + cw, s.maxY()}, t);
    addCurve({s.minX(), s.maxY() - ch}, {s.minX() + cw - kx, s.maxY()}, {s.minX(), s.maxY() - ch + ky}, t);
    addLine({s.minX(), s.minY() + ch}, t);
    addCurve({s.minX() + cw, s.minY()}, {s.minX(), s.minY() + ch - ky}, {s.minX() + cw - kx, s.minY()}, t);
    closeSubpath();
}

void CGMutablePath::addRoundedRectCorners(const CGRect& r, CGFloat radius, unsigned corners, bool continuous) {
    auto s = r.standardized();
    // A continuous corner spends 1.528 radii on each side; the radius shrinks to fit.
    const CGFloat reach = continuous ? 1.528665 : 1.0;
    CGFloat limit = std::min(s.width(), s.height()) / 2;
    // Dividing by reach leaves room for the whole curve, not just the radius. In a 100 × 100
    // rectangle a continuous radius of 40 shrinks to 50 / 1.528665, about 32.7, and e becomes 50,
    // half the side.
    CGFloat rad = std::clamp(radius, 0.0, limit / reach);
    CGFloat e = rad * reach;  // where the curve meets the straight side
    // Control points of one corner, expressed along its two sides: the
    // continuous corner uses one cubic whose controls sit close to the corner.
    const CGFloat near = continuous ? 0.13 : 1 - kappa;
    auto corner = [&](unsigned bit) { return (corners & bit) != 0 && rad > 0; };
    CGFloat x0 = s.minX(), x1 = s.maxX(), y0 = s.minY(), y1 = s.maxY();
    // The outline starts after the min-x min-y corner, so that corner's curve comes last and ends
    // on this point.
    move({corner(1) ? x0 + e : x0, y0});
    if (corner(2)) {
        addLine({x1 - e, y0});
        addCurve({x1, y0 + e}, {x1 - e * near, y0}, {x1, y0 + e * near});
    } else {
        addLine({x1, y0});
    }
    // Corners are visited in drawing order, so bit 8 (max-x max-y) comes before bit 4 (min-x
    // max-y).
    if (corner(8)) {
        addLine({x1, y1 - e});
        addCurve({x1 - e, y1}, {x1, y1 - e * near}, {x1 - e * near, y1});
    } else {
        addLine({x1, y1});
    }
    if (corner(4)) {
        addLine({x0 + e, y1});
        addCurve({x0, y1 - e}, {x0 + e * near, y1}, {x0, y1 - e * near});
    } else {
        addLine({x0, y1});
    }
    if (corner(1)) {
        addLine({x0, y0 + e});
        addCurve({x0 + e, y0}, {x0, y0 + e * near}, {x0 + e * near, y0});
    } else {
        addLine({x0, y0});
    }
    closeSubpath();
}

// Splits the sweep into cubics of at most a quarter turn, since one cubic follows a longer arc
// poorly.
void CGMutablePath::addArc(CGPoint center, CGFloat radius, CGFloat start, CGFloat end, bool clockwise,
                           const CGAffineTransform* t) {
    constexpr CGFloat twoPi = 2 * std::numbers::pi;
    // On screen (y down) "clockwise" runs towards growing angles.
    CGFloat sweep = end - start;
    // Brings the sweep to the sign the direction asks for: from 3π/2 to 0 clockwise, -3π/2 becomes
    // π/2. A sweep of exactly 2π passes the strict comparison and stays a full circle, where fmod
    // would make it 0.
    if (clockwise) {
        while (sweep < 0) sweep += twoPi;
        if (sweep > twoPi) sweep = std::fmod(sweep, twoPi);
    } else {
        while (sweep > 0) sweep -= twoPi;
        if (sweep < -twoPi) sweep = -std::fmod(-sweep, twoPi);
    }
    CGPoint first{center.x + radius * std::cos(start), center.y + radius * std::sin(start)};
    if (elements_.empty()) {
        move(first, t);
    } else {
        addLine(first, t);
    }
    // The small subtraction keeps rounding from adding a piece when the sweep is a whole number of
    // quarters: π gives 2, not 3. At least one piece keeps the division below from dividing by
    // zero.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    CGFloat step = sweep / pieces;
    // Handle length for a unit circle; a quarter turn gives 4/3 * tan(π/8), about 0.5523, the same
    // as kappa. It takes the sign of step, so the control points below suit both directions.
    CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
    CGFloat angle = start;
    for (int i = 0; i < pieces; ++i) {
        CGFloat a0 = angle, a1 = angle + step;
        CGPoint p0{center.x + radius * std::cos(a0), center.y + radius * std::sin(a0)};
        CGPoint p3{center.x + radius * std::cos(a1), center.y + radius * std::sin(a1)};
        CGPoint c1{p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0)};
        CGPoint c2{p3.x + k * radius * std::sin(a1), p3.y - k * radius * std::cos(a1)};
        addCurve(p3, c1, c2, t);
        angle = a1;
    }
}

// Replays the elements through the builders, so the transform and the current point are handled as
// for direct calls. Curve arguments are reordered because the stored end point comes last.
void CGMutablePath::addPath(const CGPath& path, const CGAffineTransform* t) {
    for (const auto& e : path.elements()) {
        switch (e.type) {
            case CGPathElementType::moveToPoint:
                move(e.points[0], t);
                break;
            case CGPathElementType::addLineToPoint:
                addLine(e.points[0], t);
                break;
            case CGPathElementType::addQuadCurveToPoint:
                addQuadCurve(e.points[1], e.points[0], t);
                break;
            case CGPathElementType::addCurveToPoint:
                addCurve(e.points[2], e.points[0], e.points[1], t);
                break;
            case CGPathElementType::closeSubpath:
                closeSubpath();
                break;
        }
    }
}

}  // namespace coregraphics
