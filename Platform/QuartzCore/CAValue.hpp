#pragma once
// What animations interpolate: the values of animatable layer properties,
// and the timing curves that shape the interpolation.

#include <string_view>
#include <variant>

#include "Platform/CoreGraphics/CGColor.hpp"
#include "Platform/CoreGraphics/CGGeometry.hpp"
#include "Platform/Foundation/Date.hpp"

namespace quartzcore {

using coregraphics::CGAffineTransform;
using coregraphics::CGColor;
using coregraphics::CGFloat;
using coregraphics::CGPoint;
using coregraphics::CGRect;
using coregraphics::CGSize;

/// An animatable value; monostate is "no value" (an unset from or to).
using CAValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CGColor, CGAffineTransform>;

/// `from` + (`to` − `from`) × t, component-wise; `to` when the kinds differ.
CAValue interpolate(const CAValue& from, const CAValue& to, double t);
/// `a` + `b` for byValue animations; `a` when the kinds differ.
CAValue addValues(const CAValue& a, const CAValue& b);

/// Seconds on the process clock's uptime: the time base of animations.
foundation::TimeInterval CACurrentMediaTime();

inline constexpr std::string_view kCAMediaTimingFunctionLinear = "linear";
inline constexpr std::string_view kCAMediaTimingFunctionEaseIn = "easeIn";
inline constexpr std::string_view kCAMediaTimingFunctionEaseOut = "easeOut";
inline constexpr std::string_view kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline constexpr std::string_view kCAMediaTimingFunctionDefault = "default";

/// A cubic Bézier from (0, 0) to (1, 1) with two control points.
class CAMediaTimingFunction {
public:
    CAMediaTimingFunction(double c1x, double c1y, double c2x, double c2y)
        : c1x_(c1x), c1y_(c1y), c2x_(c2x), c2y_(c2y) {}
    /// A named curve; an unknown name is linear.
    static CAMediaTimingFunction named(std::string_view name);

    /// The curve's progress at time fraction `x` from 0 to 1.
    double evaluate(double x) const;
    bool operator==(const CAMediaTimingFunction&) const = default;

private:
    double c1x_, c1y_, c2x_, c2y_;
};

}  // namespace quartzcore
