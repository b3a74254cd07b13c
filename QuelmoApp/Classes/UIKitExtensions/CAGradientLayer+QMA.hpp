#pragma once
// Gradient layers of the detail page and a fade, and an opacity animation that
// only runs from the opacity the layer has.

#include <memory>

#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"

namespace quelmoapp {

/// Animates "opacity" (key "FadeAnim") and sets it, only when the layer's opacity is `from`.
void animateOpacity(quartzcore::CAGradientLayer& layer, float from, float to, double duration);
/// The dark shade over the top of the detail page's picture, from the top edge down: darkest at the top,
/// half dark down to `shadedHeight` (at least a tenth of the height), clear at the bottom.
std::shared_ptr<quartzcore::CAGradientLayer> detailPageGradient(uikit::CGSize size, uikit::CGFloat shadedHeight = 0);
/// Opaque black fading to clear over the last tenth of the rectangle.
std::shared_ptr<quartzcore::CAGradientLayer> fadeOut(uikit::CGRect rect);

}  // namespace quelmoapp
