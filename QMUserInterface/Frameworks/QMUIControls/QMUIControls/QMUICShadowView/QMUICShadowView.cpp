#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICShadowView/QMUICShadowView.hpp"

#include "Platform/UIKit/UIScreen.hpp"

namespace qmuicontrols {

QMUICShadowView::QMUICShadowView() : QMUICShadowView(uikit::CGRect{}) {}

QMUICShadowView::QMUICShadowView(uikit::CGRect frame) : UIView(frame) { setupLayer(); }

QMUICShadowView::QMUICShadowView(uikit::UICoder& coder) : UIView(coder) { setupLayer(); }

std::optional<coregraphics::CGColor> QMUICShadowView::shadowColor() const { return layer()->shadowColor(); }
void QMUICShadowView::setShadowColor(std::optional<coregraphics::CGColor> color) {
    layer()->setShadowColor(std::move(color));
}
uikit::CGFloat QMUICShadowView::shadowOpacity() const { return layer()->shadowOpacity(); }
void QMUICShadowView::setShadowOpacity(uikit::CGFloat opacity) {
    layer()->setShadowOpacity(static_cast<float>(opacity));
}
uikit::CGFloat QMUICShadowView::shadowRadius() const { return layer()->shadowRadius(); }
void QMUICShadowView::setShadowRadius(uikit::CGFloat radius) { layer()->setShadowRadius(radius); }
uikit::CGSize QMUICShadowView::shadowOffset() const { return layer()->shadowOffset(); }
void QMUICShadowView::setShadowOffset(uikit::CGSize offset) { layer()->setShadowOffset(offset); }

void QMUICShadowView::setupLayer() {
    shadowPathBounds_ = uikit::CGRect{};
    layer()->setDrawsAsynchronously(true);
    layer()->setShouldRasterize(true);
    layer()->setRasterizationScale(uikit::UIScreen::mainScreen().scale());
    setShadowColor(coregraphics::CGColor::black());
    setShadowOpacity(0.5);
    setShadowRadius(10.0);
    setShadowOffset({0, 0});
}

void QMUICShadowView::layoutSubviews() {
    UIView::layoutSubviews();
    // A path spares the renderer from deriving the shadow from the layer's alpha on every frame.
    if (shadowPathBounds_ == bounds()) return;
    shadowPathBounds_ = bounds();
    layer()->setShadowPath(coregraphics::CGPath::rect(shadowPathBounds_));
}

}  // namespace qmuicontrols
