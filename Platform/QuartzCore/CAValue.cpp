#include "Platform/QuartzCore/CAValue.hpp"

#include <cmath>

#include "Platform/Foundation/Clock.hpp"

namespace quartzcore {

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

CAValue interpolate(const CAValue& from, const CAValue& to, double t) {
    if (from.index() != to.index()) return to;
    return std::visit(
        [&](const auto& a) -> CAValue {
            using T = std::decay_t<decltype(a)>;
            const auto& b = std::get<T>(to);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return a;
            } else if constexpr (std::is_same_v<T, double>) {
                return lerp(a, b, t);
            } else if constexpr (std::is_same_v<T, CGPoint>) {
                return CGPoint{lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
            } else if constexpr (std::is_same_v<T, CGSize>) {
                return CGSize{lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
            } else if constexpr (std::is_same_v<T, CGRect>) {
                return CGRect{lerp(a.origin.x, b.origin.x, t), lerp(a.origin.y, b.origin.y, t),
                              lerp(a.size.width, b.size.width, t), lerp(a.size.height, b.size.height, t)};
            } else if constexpr (std::is_same_v<T, CGColor>) {
                return CGColor{lerp(a.red, b.red, t), lerp(a.green, b.green, t), lerp(a.blue, b.blue, t),
                               lerp(a.alpha, b.alpha, t)};
            } else {
                return CGAffineTransform{lerp(a.a, b.a, t), lerp(a.b, b.b, t),   lerp(a.c, b.c, t),
                                         lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
            }
        },
        from);
}

CAValue addValues(const CAValue& a, const CAValue& b) {
    if (a.index() != b.index()) return a;
    if (auto* x = std::get_if<double>(&a)) return *x + std::get<double>(b);
    if (auto* p = std::get_if<CGPoint>(&a)) {
        auto q = std::get<CGPoint>(b);
        return CGPoint{p->x + q.x, p->y + q.y};
    }
    if (auto* s = std::get_if<CGSize>(&a)) {
        auto q = std::get<CGSize>(b);
        return CGSize{s->width + q.width, s->height + q.height};
    }
    // Other kinds add by interpolating past the start: a + (b) as a delta.
    return interpolate(a, b, 1);
}

foundation::TimeInterval CACurrentMediaTime() { return foundation::Clock::current().uptime(); }

CAMediaTimingFunction CAMediaTimingFunction::named(std::string_view name) {
    if (name == kCAMediaTimingFunctionEaseIn) return {0.42, 0, 1, 1};
    if (name == kCAMediaTimingFunctionEaseOut) return {0, 0, 0.58, 1};
    if (name == kCAMediaTimingFunctionEaseInEaseOut) return {0.42, 0, 0.58, 1};
    if (name == kCAMediaTimingFunctionDefault) return {0.25, 0.1, 0.25, 1};
    return {0, 0, 1, 1};
}

double CAMediaTimingFunction::evaluate(double x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    auto bezier = [](double p1, double p2, double t) {
        double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // Solve x(t) = x by bisection: monotone for control x in [0, 1].
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        if (bezier(c1x_, c2x_, t) < x) {
            lo = t;
        } else {
            hi = t;
        }
    }
    return bezier(c1y_, c2y_, t);
}

}  // namespace quartzcore
