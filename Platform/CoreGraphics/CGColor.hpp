#pragma once
// Colour spaces and colours. A CGColor is an immutable value of four
// components from 0 to 1 (red, green, blue, alpha) in the device RGB space;
// grey colours are stored expanded to RGB.

#include <string>

#include "Platform/CoreGraphics/CGGeometry.hpp"

namespace coregraphics {

enum class CGColorSpaceModel { monochrome, rgb };

class CGColorSpace {
public:
    static CGColorSpace deviceRGB() { return CGColorSpace(CGColorSpaceModel::rgb); }
    static CGColorSpace deviceGray() { return CGColorSpace(CGColorSpaceModel::monochrome); }
    CGColorSpaceModel model() const { return model_; }
    std::size_t numberOfComponents() const { return model_ == CGColorSpaceModel::rgb ? 3 : 1; }
    bool operator==(const CGColorSpace&) const = default;

private:
    explicit CGColorSpace(CGColorSpaceModel model) : model_(model) {}
    CGColorSpaceModel model_;
};

struct CGColor {
    CGFloat red = 0;
    CGFloat green = 0;
    CGFloat blue = 0;
    CGFloat alpha = 0;

    static constexpr CGColor clear() { return {0, 0, 0, 0}; }
    static constexpr CGColor black() { return {0, 0, 0, 1}; }
    static constexpr CGColor white() { return {1, 1, 1, 1}; }
    static constexpr CGColor gray(CGFloat white, CGFloat alpha) { return {white, white, white, alpha}; }

    constexpr CGColor withAlpha(CGFloat a) const { return {red, green, blue, a}; }
    /// "r g b a" with three decimals, for recordings and messages.
    std::string description() const;

    constexpr bool operator==(const CGColor&) const = default;
};

}  // namespace coregraphics
