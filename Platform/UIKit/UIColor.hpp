#pragma once
// Colours as the drawing code reads them: red, green, blue and alpha
// components from 0.0 to 1.0 in the device's RGB space, with an optional dark
// variant. A UIColor is an immutable value; two are equal when every
// component (and the dark variant) is. A colour with a dark variant resolves
// by the traits it is drawn with (resolvedColor, or cgColor with the current
// traits).
//
// Named colours come from "Colors.json" in a bundle:
//   {"Accent": {"light": [0, 122, 255, 1.0], "dark": [10, 132, 255, 1.0]}, ...}
// red, green and blue from 0 to 255, alpha from 0 to 1; "dark" is optional.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/CoreGraphics/CGColor.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"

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
    static UIColor fromCGColor(const coregraphics::CGColor& c) { return UIColor(c.red, c.green, c.blue, c.alpha); }
    /// A colour that is `light` in the light appearance and `dark` in the dark one.
    static UIColor dynamic(const UIColor& light, const UIColor& dark);

    /// A named colour of the bundle's Colors.json (the main bundle when null);
    /// nothing for an unknown name or a bundle without one.
    static std::optional<UIColor> named(std::string_view name,
                                        const std::shared_ptr<foundation::Bundle>& bundle = nullptr);

    // Fixed colours.
    static UIColor blackColor() { return {0, 0, 0, 1}; }
    static UIColor whiteColor() { return {1, 1, 1, 1}; }
    static UIColor clearColor() { return {0, 0, 0, 0}; }
    /// White 0.5, opaque.
    static UIColor grayColor();
    static UIColor darkGrayColor() { return colorWithWhite(1.0 / 3, 1); }
    static UIColor lightGrayColor() { return colorWithWhite(2.0 / 3, 1); }
    static UIColor redColor() { return {1, 0, 0, 1}; }
    static UIColor greenColor() { return {0, 1, 0, 1}; }
    static UIColor blueColor() { return {0, 0, 1, 1}; }
    static UIColor orangeColor() { return {1, 0.5, 0, 1}; }
    static UIColor yellowColor() { return {1, 1, 0, 1}; }
    // System colours, with their dark variants.
    static UIColor systemBlueColor();
    static UIColor systemRedColor();
    static UIColor systemGreenColor();
    static UIColor systemOrangeColor();
    static UIColor systemGrayColor();
    static UIColor systemBackgroundColor();
    static UIColor secondarySystemBackgroundColor();
    /// Behind grouped tables, and the groups' cells on it.
    static UIColor systemGroupedBackgroundColor();
    static UIColor secondarySystemGroupedBackgroundColor();
    static UIColor labelColor();
    static UIColor secondaryLabelColor();
    static UIColor tertiaryLabelColor();
    /// A field's placeholder: a grey that reads before anything is typed, light and dark.
    static UIColor placeholderTextColor();
    static UIColor separatorColor();
    /// Fills of controls' shapes (a slider's track; a switch's track when off; a segmented
    /// control's track, a picker's selection band), light and dark.
    static UIColor systemFillColor();
    static UIColor secondarySystemFillColor();
    static UIColor tertiarySystemFillColor();

    /// The light components.
    CGFloat red() const { return red_; }
    CGFloat green() const { return green_; }
    CGFloat blue() const { return blue_; }
    CGFloat alpha() const { return alpha_; }
    bool isDynamic() const { return dark_ != nullptr; }

    /// The fixed colour for `traits`.
    UIColor resolvedColor(const UITraitCollection& traits) const;
    /// The colour resolved with the current traits.
    coregraphics::CGColor cgColor() const;
    UIColor withAlphaComponent(CGFloat alpha) const;

    friend bool operator==(const UIColor& a, const UIColor& b);

private:
    CGFloat red_;
    CGFloat green_;
    CGFloat blue_;
    CGFloat alpha_;
    std::shared_ptr<const UIColor> dark_;
};

}  // namespace uikit
