/*
 * Styles the layers of three views with fixed corner radii, and two of them with a shadow as well.
 * The constructors and the size-change hook run the same styling, which can be repeated because it
 * only overwrites layer properties. The shadow's path is computed from the current bounds, so it
 * has to be set again after a resize.
 */
#include "QuelmoApp/Classes/UIKitExtensions/QMAShadowViews.hpp"

#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace quelmoapp {

namespace {
// Without a colour the layer keeps the shadow colour it has. The rasterization scale follows the
// main screen, as a layer rasterized at the default scale of 1 looks blurred on a denser screen.
void applyRoundedShadowToLayer(uikit::UIView& view, double radius, uikit::CGSize offset, double shadowRadius,
                               float opacity, std::optional<coregraphics::CGColor> color) {
    auto& layer = *view.layer();
    layer.setCornerRadius(radius);
    layer.setShadowOffset(offset);
    layer.setShadowRadius(shadowRadius);
    layer.setShadowOpacity(opacity);
    if (color) layer.setShadowColor(color);
    layer.setShadowPath(coregraphics::CGPath::roundedRect(view.bounds(), radius, radius));
    layer.setShouldRasterize(true);
    layer.setRasterizationScale(uikit::UIScreen::mainScreen().scale());
}
}  // namespace

// While the base class is being constructed it cannot reach this override, so the constructor
// applies the styling itself.
TableCellShadowView::TableCellShadowView(uikit::CGRect frame) : UIView(frame) { boundsDidChangeSize(); }
TableCellShadowView::TableCellShadowView(uikit::UICoder& coder) : UIView(coder) { boundsDidChangeSize(); }
void TableCellShadowView::boundsDidChangeSize() {
    applyRoundedShadowToLayer(*this, 10, {0, 0}, 4, 1.0F, coregraphics::CGColor{0, 0, 0, 0.2});
}

QMASearchMaskTextEditShadow::QMASearchMaskTextEditShadow(uikit::UICoder& coder) : UIView(coder) {
    boundsDidChangeSize();
}
void QMASearchMaskTextEditShadow::boundsDidChangeSize() {
    applyRoundedShadowToLayer(*this, 4, {-1, 2}, 6, 0.7F, std::nullopt);
}

RoundedCornersView::RoundedCornersView(uikit::CGRect frame) : UIView(frame) { boundsDidChangeSize(); }
RoundedCornersView::RoundedCornersView(uikit::UICoder& coder) : UIView(coder) { boundsDidChangeSize(); }
void RoundedCornersView::boundsDidChangeSize() {
    layer()->setCornerRadius(10);
    layer()->setCornerCurve(quartzcore::CALayerCornerCurve::continuous);
}

}  // namespace quelmoapp
