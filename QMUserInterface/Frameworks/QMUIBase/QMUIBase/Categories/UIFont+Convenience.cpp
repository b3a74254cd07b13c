/*
 * Forwards each weight to the matching QMUIUtilities function, so the choice of font and the
 * answer for one that is not installed are decided there and can be changed in one place.
 */
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"

#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"

namespace qmuibase {

uikit::UIFontPtr quelmoFontLight(uikit::CGFloat size) { return QMUIUtilities::fontLightWithSize(size); }
uikit::UIFontPtr quelmoFontRegular(uikit::CGFloat size) { return QMUIUtilities::fontRegularWithSize(size); }
uikit::UIFontPtr quelmoFontSemiBold(uikit::CGFloat size) { return QMUIUtilities::fontSemiboldWithSize(size); }
uikit::UIFontPtr quelmoFontBold(uikit::CGFloat size) { return QMUIUtilities::fontBoldWithSize(size); }

}  // namespace qmuibase
