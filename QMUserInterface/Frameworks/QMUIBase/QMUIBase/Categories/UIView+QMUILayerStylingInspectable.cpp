/*
 * Passes styling values through to the view's layer, which holds all the state, so a change made
 * directly on the layer shows in the getters too. The two helpers convert between view and layer
 * colour types and carry a missing colour through in both directions. Corner radius and the
 * hairline flag do more than pass a value on.
 */
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIView+QMUILayerStylingInspectable.hpp"

#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"

namespace qmuibase {

namespace {

std::optional<uikit::UIColor> layerColorAsUIColor(const std::optional<coregraphics::CGColor>& color) {
    if (!color) return std::nullopt;
    return uikit::UIColor::fromCGColor(*color);
}

std::optional<coregraphics::CGColor> uiColorAsLayerColor(const std::optional<uikit::UIColor>& color) {
    if (!color) return std::nullopt;
    return color->cgColor();
}

}  // namespace

uikit::CGFloat qmCornerRadius(const uikit::UIView& view) { return view.layer()->cornerRadius(); }

void setQmCornerRadius(uikit::UIView& view, uikit::CGFloat radius) {
    view.layer()->setCornerRadius(radius);
    // A radius of 0 turns masking off again, even if other code had turned it on. Masking also
    // clips the layer's own shadow, so a rounded view that needs a shadow has to get it from
    // another layer.
    view.layer()->setMasksToBounds(radius > 0);
}

// Exact comparison works because setHasHairlineBorder stores the value of the same function; a
// width that is merely close reads as false.
bool hasHairlineBorder(const uikit::UIView& view) { return qmBorderWidth(view) == QMUIUtilities::hairlineWidth(); }

void setHasHairlineBorder(uikit::UIView& view, bool hairline) {
    // No earlier width is kept, so false has nothing to restore; setQmBorderWidth with 0 takes the
    // line away.
    if (hairline) setQmBorderWidth(view, QMUIUtilities::hairlineWidth());
}

uikit::CGFloat qmBorderWidth(const uikit::UIView& view) { return view.layer()->borderWidth(); }
void setQmBorderWidth(uikit::UIView& view, uikit::CGFloat width) { view.layer()->setBorderWidth(width); }

std::optional<uikit::UIColor> qmBorderColor(const uikit::UIView& view) {
    return layerColorAsUIColor(view.layer()->borderColor());
}
void setQmBorderColor(uikit::UIView& view, const std::optional<uikit::UIColor>& color) {
    view.layer()->setBorderColor(uiColorAsLayerColor(color));
}

std::optional<uikit::UIColor> qmShadowColor(const uikit::UIView& view) {
    return layerColorAsUIColor(view.layer()->shadowColor());
}
void setQmShadowColor(uikit::UIView& view, const std::optional<uikit::UIColor>& color) {
    view.layer()->setShadowColor(uiColorAsLayerColor(color));
}

float qmShadowOpacity(const uikit::UIView& view) { return view.layer()->shadowOpacity(); }
void setQmShadowOpacity(uikit::UIView& view, float opacity) { view.layer()->setShadowOpacity(opacity); }
uikit::CGFloat qmShadowRadius(const uikit::UIView& view) { return view.layer()->shadowRadius(); }
void setQmShadowRadius(uikit::UIView& view, uikit::CGFloat radius) { view.layer()->setShadowRadius(radius); }
uikit::CGSize qmShadowOffset(const uikit::UIView& view) { return view.layer()->shadowOffset(); }
void setQmShadowOffset(uikit::UIView& view, uikit::CGSize offset) { view.layer()->setShadowOffset(offset); }

}  // namespace qmuibase
