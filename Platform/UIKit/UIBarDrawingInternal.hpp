#pragma once
// What navigation and tab bars share when they draw: the default bar material and the one-pixel hairline along an edge.

#include <cmath>
#include <optional>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UINavigationBarAppearance.hpp"

namespace uikit::bar_drawing {

/// The system's bar material, light and dark. The platform blurs what a translucent bar lies
/// over, so nothing under it reads through; without the blur the material is drawn opaque.
/// Translucency still lets the content reach under the bar.
inline UIColor defaultBarBackgroundColor() {
    return UIColor::dynamic(UIColor::colorWithRed(0.976, 0.976, 0.976, 1),
                            UIColor::colorWithRed(0.114, 0.114, 0.114, 1));
}

/// What a bar appearance's background style paints: the material, the system background, or
/// nothing for a transparent bar.
inline std::optional<UIColor> barBackgroundColorOf(UIBarAppearanceBackground background) {
    switch (background) {
        case UIBarAppearanceBackground::defaultBackground:
            return defaultBarBackgroundColor();
        case UIBarAppearanceBackground::opaque:
            return UIColor::systemBackgroundColor();
        case UIBarAppearanceBackground::transparent:
            break;
    }
    return std::nullopt;
}

/// The hairline under (or over) a bar when nothing else is configured.
inline UIColor defaultBarShadowColor() { return UIColor::colorWithWhite(0, 0.3); }

/// One device pixel in points, vertically, for what the context draws into.
inline CGFloat hairlineThickness(const coregraphics::CGContext& context) {
    const auto t = context.ctm();
    const CGFloat pixelsPerPoint = std::hypot(t.c, t.d) * context.scale();
    return pixelsPerPoint > 0 ? 1 / pixelsPerPoint : 1;
}

/// Fills the bar's bounds with its background and draws the hairline at its top or bottom
/// edge. Colours resolve with the traits current while drawing; a clear colour draws nothing.
inline void drawBarBackground(coregraphics::CGContext& context, const CGRect& bounds,
                              const std::optional<UIColor>& background, const std::optional<UIColor>& shadow,
                              bool shadowAtTop) {
    if (background) {
        auto color = background->cgColor();
        if (color.alpha > 0) {
            context.setFillColor(color);
            context.fill(bounds);
        }
    }
    if (shadow) {
        auto color = shadow->cgColor();
        if (color.alpha > 0) {
            const CGFloat thickness = hairlineThickness(context);
            const CGFloat y = shadowAtTop ? bounds.minY() : bounds.maxY() - thickness;
            context.setFillColor(color);
            context.fill(CGRect{bounds.minX(), y, bounds.width(), thickness});
        }
    }
}

}  // namespace uikit::bar_drawing
