#pragma once
// Gradients: colours at locations from 0 to 1. Without locations the colours
// spread evenly. Drawing options say whether the end colours continue past
// the start and end points.

#include <optional>
#include <vector>

#include "Platform/CoreGraphics/CGColor.hpp"

namespace coregraphics {

enum CGGradientDrawingOptions : unsigned {
    kCGGradientDrawsBeforeStartLocation = 1,
    kCGGradientDrawsAfterEndLocation = 2,
};

class CGGradient {
public:
    /// Null-free by construction: an empty colour list gives a clear gradient.
    CGGradient(CGColorSpace space, std::vector<CGColor> colors, std::optional<std::vector<CGFloat>> locations = {});

    const CGColorSpace& colorSpace() const { return space_; }
    const std::vector<CGColor>& colors() const { return colors_; }
    const std::vector<CGFloat>& locations() const { return locations_; }
    /// The colour at `t` from 0 to 1, interpolated between its neighbours.
    CGColor colorAt(CGFloat t) const;

private:
    CGColorSpace space_;
    std::vector<CGColor> colors_;
    std::vector<CGFloat> locations_;
};

}  // namespace coregraphics
