#pragma once
// Colours as the drawing code reads them: red, green, blue and alpha
// components from 0.0 to 1.0 in the device's RGB space. A UIColor is an
// immutable value; two are equal when every component is.

#include <string_view>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"

namespace uikit {

/// The attribute of styled text that holds the colour of its glyphs (a UIColor).
inline constexpr std::string_view NSForegroundColorAttributeName = "NSColor";

class UIColor {
public:
    UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
        : red_(red), green_(green), blue_(blue), alpha_(alpha) {}
    static UIColor colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
        return UIColor(red, green, blue, alpha);
    }
    /// A shade of grey: `white` for each of red, green and blue.
    static UIColor colorWithWhite(CGFloat white, CGFloat alpha) { return UIColor(white, white, white, alpha); }

    /// White 0.5, opaque.
    static UIColor grayColor();

    CGFloat red() const { return red_; }
    CGFloat green() const { return green_; }
    CGFloat blue() const { return blue_; }
    CGFloat alpha() const { return alpha_; }

    friend bool operator==(const UIColor&, const UIColor&) = default;

private:
    CGFloat red_;
    CGFloat green_;
    CGFloat blue_;
    CGFloat alpha_;
};

}  // namespace uikit
