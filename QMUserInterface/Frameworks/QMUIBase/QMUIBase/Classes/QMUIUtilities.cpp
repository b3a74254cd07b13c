/*
 * Computes layout and resource values for views: a one-pixel line width, colours, fonts, nested
 * resource bundles and the constraints that pin a view to its superview. The fill calls turn
 * insets into two visual format strings, then hand them to the free function at the end, which
 * parses them and adds the result to the superview. The view must therefore already be in its
 * hierarchy. Apart from the cached line width, nothing is kept between calls.
 */
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"

#include <cstdio>

#include "Platform/UIKit/UIScreen.hpp"
#include "QMCore/Classes/QMCConstants.hpp"

namespace qmuibase {

namespace {

std::shared_ptr<foundation::Bundle> resourceBundleInMainBundle(std::string_view name) {
    auto main = foundation::Bundle::mainBundle();
    if (!main) return nullptr;
    auto url = main->URLForResource(name, qmcore::kQMCExtensionBundle);
    if (!url) return nullptr;
    return foundation::Bundle::create(*url);
}

// Visual format strings here carry whole points, so fractions are cut toward zero: insets 10.9 and
// 0.5 give "H:|-10-[view]-0-|". The buffer has room for both formats: 14 fixed characters plus two
// 64-bit numbers of up to 20 characters each make 54.
std::string integerInsetFormat(const char* format, double first, double second) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, static_cast<long>(first), static_cast<long>(second));
    return buffer;
}

}  // namespace

uikit::CGFloat QMUIUtilities::hairlineWidth() {
    // A scale of 2 gives 0.5 points, one device pixel.
    static const uikit::CGFloat width = 1.0 / uikit::UIScreen::mainScreen().scale();
    return width;
}

uikit::UIColor QMUIUtilities::colorWithRed(long red, long green, long blue, uikit::CGFloat alpha) {
    // Maps 51 to about 0.2 and 255 to about 1.
    constexpr double unit = 1.0 / 255.0;
    return uikit::UIColor::colorWithRed(static_cast<double>(red) * unit, static_cast<double>(green) * unit,
                                        static_cast<double>(blue) * unit, alpha);
}

std::vector<uikit::NSLayoutConstraintPtr> QMUIUtilities::constraintsForView(const uikit::UIViewPtr& view) {
    std::vector<uikit::NSLayoutConstraintPtr> found;
    if (!view) return found;
    auto superview = view->superview();
    if (!superview) return found;
    for (const auto& constraint : superview->constraints()) {
        // The view is known to be non-null here, so an item whose weak reference is empty or
        // expired never matches. Constraints held by the view itself or by higher ancestors are
        // not searched.
        if (constraint->firstItem().view.lock() == view || constraint->secondItem().view.lock() == view) {
            found.push_back(constraint);
        }
    }
    return found;
}

std::vector<std::string> QMUIUtilities::fillConstraintFormats(uikit::UIEdgeInsets insets) {
    return {integerInsetFormat("H:|-%li-[view]-%li-|", insets.left, insets.right),
            integerInsetFormat("V:|-%li-[view]-%li-|", insets.top, insets.bottom)};
}

void QMUIUtilities::setFillContraintsForView(const uikit::UIViewPtr& view) {
    setFillContraintsForView(view, uikit::UIEdgeInsets{});
}

void QMUIUtilities::setFillContraintsForView(const uikit::UIViewPtr& view, uikit::UIEdgeInsets insets) {
    if (!view) return;
    // Left on, the constraints generated from the autoresizing mask could conflict with the ones
    // added next.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    addVisualFormatConstraintsToSuperview(view, fillConstraintFormats(insets));
}

std::shared_ptr<foundation::Bundle> QMUIUtilities::ControlsResourcesBundle() {
    return resourceBundleInMainBundle(QMUIControlsResourcesBundleName);
}

std::shared_ptr<foundation::Bundle> QMUIUtilities::ViewControllersResourcesBundle() {
    return resourceBundleInMainBundle(QMUIViewControllersResourcesBundleName);
}

uikit::UIFontPtr QMUIUtilities::fontLightWithSize(uikit::CGFloat size) {
    return uikit::UIFont::create(QMUIFontNameLight, size);
}
uikit::UIFontPtr QMUIUtilities::fontRegularWithSize(uikit::CGFloat size) {
    return uikit::UIFont::create(QMUIFontNameRegular, size);
}
uikit::UIFontPtr QMUIUtilities::fontSemiboldWithSize(uikit::CGFloat size) {
    return uikit::UIFont::create(QMUIFontNameSemibold, size);
}
uikit::UIFontPtr QMUIUtilities::fontBoldWithSize(uikit::CGFloat size) {
    return uikit::UIFont::create(QMUIFontNameBold, size);
}

void addVisualFormatConstraintsToSuperview(const uikit::UIViewPtr& view, const std::vector<std::string>& formats) {
    if (!view) return;
    auto superview = view->superview();
    if (!superview) return;
    // The key must equal the name in brackets in the formats, "[view]".
    const std::map<std::string, uikit::UIViewPtr> views{{"view", view}};
    for (const auto& format : formats) {
        superview->addConstraints(uikit::NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
    }
}

}  // namespace qmuibase
