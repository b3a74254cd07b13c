#pragma once
// Layer styling as view properties that interface files set by key: each reads
// and writes the view's layer, so its default is the layer's. Main thread.

#include <optional>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace qmuibase {

uikit::CGFloat qmCornerRadius(const uikit::UIView& view);
/// Also clips to the bounds exactly when the radius is positive.
void setQmCornerRadius(uikit::UIView& view, uikit::CGFloat radius);
/// Whether the border width equals the hairline width exactly.
bool hasHairlineBorder(const uikit::UIView& view);
/// true sets the hairline width; false leaves the border as it is.
void setHasHairlineBorder(uikit::UIView& view, bool hairline);
uikit::CGFloat qmBorderWidth(const uikit::UIView& view);
void setQmBorderWidth(uikit::UIView& view, uikit::CGFloat width);
std::optional<uikit::UIColor> qmBorderColor(const uikit::UIView& view);
/// None clears the layer's border colour.
void setQmBorderColor(uikit::UIView& view, const std::optional<uikit::UIColor>& color);
std::optional<uikit::UIColor> qmShadowColor(const uikit::UIView& view);
void setQmShadowColor(uikit::UIView& view, const std::optional<uikit::UIColor>& color);
float qmShadowOpacity(const uikit::UIView& view);
void setQmShadowOpacity(uikit::UIView& view, float opacity);
uikit::CGFloat qmShadowRadius(const uikit::UIView& view);
void setQmShadowRadius(uikit::UIView& view, uikit::CGFloat radius);
uikit::CGSize qmShadowOffset(const uikit::UIView& view);
void setQmShadowOffset(uikit::UIView& view, uikit::CGSize offset);

}  // namespace qmuibase
