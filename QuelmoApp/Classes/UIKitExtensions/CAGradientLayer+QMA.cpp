/*
 * Builds gradient layers with fixed colours and fades a layer's opacity. The two builders hand
 * back a new layer that the caller still has to add to a layer tree. Gradient stops are fractions
 * of the layer's height, so a caller that later resizes the detail page's layer must work out the
 * middle stop again.
 */
#include "QuelmoApp/Classes/UIKitExtensions/CAGradientLayer+QMA.hpp"

#include <algorithm>

#include "Platform/QuartzCore/CAAnimation.hpp"
#include "Platform/QuartzCore/CATransaction.hpp"

namespace quelmoapp {

void animateOpacity(quartzcore::CAGradientLayer& layer, float from, float to, double duration) {
    if (layer.opacity() != from) return;
    auto animation = quartzcore::CABasicAnimation::animation("opacity");
    animation->setRemovedOnCompletion(true);
    animation->setFromValue(static_cast<double>(from));
    animation->setToValue(static_cast<double>(to));
    quartzcore::CATransaction::setAnimationDuration(duration);
    quartzcore::CATransaction::begin();
    layer.addAnimation(animation, "FadeAnim");
    quartzcore::CATransaction::commit();
    // The animation changes only what is shown and is removed at its end, so without this the
    // layer would jump back to `from`.
    layer.setOpacity(to);
}

std::shared_ptr<quartzcore::CAGradientLayer> detailPageGradient(uikit::CGSize size, uikit::CGFloat shadedHeight) {
    auto layer = quartzcore::CAGradientLayer::layer();
    layer->setColors({coregraphics::CGColor{0.08, 0.08, 0.08, 0.61}, coregraphics::CGColor{0, 0, 0, 0.42},
                      coregraphics::CGColor{0, 0, 0, 0}});
    // With a height of 400, a shadedHeight of 100 gives 0.25, 20 gives 0.05 and is raised to 0.1,
    // and 600 is cut to 1. The stops thus stay in rising order, and a zero height is not divided
    // by.
    const uikit::CGFloat held = size.height > 0 ? std::clamp<uikit::CGFloat>(shadedHeight / size.height, 0.1, 1) : 0.1;
    layer->setLocations(std::vector<uikit::CGFloat>{0, held, 1});
    // Dark at the top edge, clear at the bottom, across the whole width of `size`.
    layer->setStartPoint({0.5, 0});
    layer->setEndPoint({0.5, 1});
    const auto origin = layer->frame().origin;
    layer->setFrame(uikit::CGRect{origin.x, origin.y, size.width, size.height});
    // The position places the layer's anchor point, by default its centre, so the top left corner
    // ends at 0, 0 whatever origin the frame had.
    layer->setPosition({size.width / 2, size.height / 2});
    return layer;
}

std::shared_ptr<quartzcore::CAGradientLayer> fadeOut(uikit::CGRect rect) {
    auto layer = quartzcore::CAGradientLayer::layer();
    layer->setFrame(rect);
    layer->setColors({coregraphics::CGColor::black(), coregraphics::CGColor::clear()});
    layer->setLocations(std::vector<uikit::CGFloat>{0.89, 1});
    return layer;
}

}  // namespace quelmoapp
