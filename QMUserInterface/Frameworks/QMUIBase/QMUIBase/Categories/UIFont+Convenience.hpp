#pragma once
// The brand font family by weight; null when the font is not installed.

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace qmuibase {

uikit::UIFontPtr quelmoFontLight(uikit::CGFloat size);
uikit::UIFontPtr quelmoFontRegular(uikit::CGFloat size);
/// "OpenSans-Semibold", the family's own spelling.
uikit::UIFontPtr quelmoFontSemiBold(uikit::CGFloat size);
uikit::UIFontPtr quelmoFontBold(uikit::CGFloat size);

}  // namespace qmuibase
