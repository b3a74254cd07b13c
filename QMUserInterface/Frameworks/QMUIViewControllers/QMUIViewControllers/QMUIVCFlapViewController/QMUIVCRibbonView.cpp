/*
 * Draws a grey band with a protruding tab and three grip lines on a transparent view. Both
 * constructors run the same layer setup, and each draw pass fills the ribbon first and the grip
 * second, so the lines lie on top of the fill. All geometry is worked out from the current bounds.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFlapViewController/QMUIVCRibbonView.hpp"

#include <cmath>

#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace qmuiviewcontrollers {

QMUIVCRibbonView::QMUIVCRibbonView(uikit::CGRect frame) : uikit::UIView(frame) { setup(); }

QMUIVCRibbonView::QMUIVCRibbonView(uikit::UICoder& coder) : uikit::UIView(coder) { setup(); }

uikit::UIColor QMUIVCRibbonView::kColorFillRibbon() { return uikit::UIColor::colorWithWhite(220.0 / 255.0, 1); }
uikit::UIColor QMUIVCRibbonView::kColorStrokeRibbon() { return uikit::UIColor::colorWithWhite(195.0 / 255.0, 1); }
uikit::UIColor QMUIVCRibbonView::kColorStrokeGrip() { return uikit::UIColor::colorWithWhite(0.6431372549019607, 1); }

void QMUIVCRibbonView::setup() {
    setOpaque(false);
    // With a clear background, the layer shadow follows the drawn outline instead of the view's
    // rectangle.
    setBackgroundColor(uikit::UIColor::clearColor());
    auto* shadowed = layer().get();
    shadowed->setShadowColor(coregraphics::CGColor::black());
    shadowed->setShadowOpacity(0.25f);
    shadowed->setShadowOffset(uikit::CGSize{-3, 1});
    shadowed->setShadowRadius(2);
    shadowed->setShouldRasterize(true);
    // A rasterized layer is cached at scale 1 unless told otherwise, which would look blurred on a
    // denser screen.
    shadowed->setRasterizationScale(uikit::UIScreen::mainScreen().scale());
    shadowed->setDrawsAsynchronously(true);
}

void QMUIVCRibbonView::draw(uikit::CGRect) {
    auto context = uikit::UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    context->setShouldAntialias(false);
    drawRibbonWithContext(*context);
    drawGripWithContext(*context);
    context->restoreGState();
}

void QMUIVCRibbonView::drawRibbonWithContext(coregraphics::CGContext& context) {
    const auto box = bounds();
    const double y = box.origin.y;
    const double w = box.size.width;
    const double h = box.size.height;
    // Left edge of the band, about three quarters across. A width of 30 gives 15, then 7, so k is
    // 23 and the band is 7 wide.
    const double k = std::floor(w - std::floor(std::floor(w * 0.5) * 0.5));
    const double middle = h / 2;
    context.beginPath();
    context.move({w, y});
    context.addLine({w, h});
    context.addLine({k, h});
    // The tab's edges slope at 45 degrees, moving k down over k across.
    context.addLine({k, middle + 50 + k});
    context.addLine({0, middle + 50});
    context.addLine({0, middle - 50});
    context.addLine({k, middle - 50 - k});
    context.addLine({k, y});
    context.closePath();
    context.setFillColor(kColorFillRibbon().cgColor());
    context.setStrokeColor(kColorStrokeRibbon().cgColor());
    context.setLineWidth(1.0 / uikit::UIScreen::mainScreen().scale());
    context.drawPath(coregraphics::CGPathDrawingMode::fillStroke);
}

void QMUIVCRibbonView::drawGripWithContext(coregraphics::CGContext& context) {
    const auto box = bounds();
    const double middle = box.size.height / 2;
    // A width of 30 gives step 3 and lines at x = 9, 13 and 17, spaced step + 1 apart.
    const double step = std::floor(box.size.width / 3 / 3);
    context.beginPath();
    for (int i = 3; i <= 5; ++i) {
        const double x = step * i + (i - 3);
        context.move({x, middle - 13});
        context.addLine({x, middle + 13});
    }
    context.setStrokeColor(kColorStrokeGrip().cgColor());
    context.setLineWidth(1);
    context.strokePath();
}

}  // namespace qmuiviewcontrollers
