#pragma once
// Small stateless helpers every screen library uses: the hairline width,
// colours from 0-255 components, pinning a view to its superview by visual
// format, the resource bundles of the UI libraries and the brand fonts.
// Main thread (views).

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace qmuibase {

/// The brand fonts, by font name.
inline constexpr std::string_view QMUIFontNameLight = "OpenSans-Light";
inline constexpr std::string_view QMUIFontNameRegular = "OpenSans";
inline constexpr std::string_view QMUIFontNameSemibold = "OpenSans-Semibold";
inline constexpr std::string_view QMUIFontNameBold = "OpenSans-Bold";

inline constexpr std::string_view QMUIControlsResourcesBundleName = "QMUIControlsResources";
inline constexpr std::string_view QMUIViewControllersResourcesBundleName = "QMUIViewControllersResources";

class QMUIUtilities final {
public:
    QMUIUtilities() = delete;

    /// 1 / the main screen's scale, as first read.
    static uikit::CGFloat hairlineWidth();
    /// Red, green and blue times 1/255 (unchecked), with the alpha.
    static uikit::UIColor colorWithRed(long red, long green, long blue, uikit::CGFloat alpha);

    /// The superview's constraints whose first or second item is the view, in its order.
    static std::vector<uikit::NSLayoutConstraintPtr> constraintsForView(const uikit::UIViewPtr& view);
    static void setFillContraintsForView(const uikit::UIViewPtr& view);
    /// Turns the view's autoresizing translation off and adds "H:|-%li-[view]-%li-|" and
    /// "V:|-%li-[view]-%li-|" (insets truncated) to the superview, keeping what it holds.
    static void setFillContraintsForView(const uikit::UIViewPtr& view, uikit::UIEdgeInsets insets);

    /// The bundles inside the main bundle; null when missing.
    static std::shared_ptr<foundation::Bundle> ControlsResourcesBundle();
    static std::shared_ptr<foundation::Bundle> ViewControllersResourcesBundle();

    /// The brand font at the size; null when it is not installed.
    static uikit::UIFontPtr fontLightWithSize(uikit::CGFloat size);
    static uikit::UIFontPtr fontRegularWithSize(uikit::CGFloat size);
    static uikit::UIFontPtr fontSemiboldWithSize(uikit::CGFloat size);
    static uikit::UIFontPtr fontBoldWithSize(uikit::CGFloat size);

    /// The format strings the fill operation asks for.
    static std::vector<std::string> fillConstraintFormats(uikit::UIEdgeInsets insets);
};

/// Adds the constraints of the visual formats (horizontal first) over {"view": view} to the
/// view's superview; nothing without a superview.
void addVisualFormatConstraintsToSuperview(const uikit::UIViewPtr& view, const std::vector<std::string>& formats);

}  // namespace qmuibase
