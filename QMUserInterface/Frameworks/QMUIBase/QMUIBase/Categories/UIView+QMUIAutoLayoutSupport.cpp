/*
 * Builds visual format strings and puts them in place of the constraints that tie a view to its
 * superview. Each install function makes its two formats, horizontal and vertical, and hands them
 * to replaceParentConstraints, which removes the old set and then adds the new one.
 */
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIView+QMUIAutoLayoutSupport.hpp"

#include <charconv>
#include <cmath>

#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"

namespace qmuibase {

namespace {

// The shortest text that reads back as the same number, with a fractional part: 16 is "16.0".
std::string insetTextWithFraction(double value) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal mark is a point and not a comma.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return "0.0";
    std::string text(buffer, end);
    // 16 is written as "16" and becomes "16.0"; 0.5 has its point already, and text with an
    // exponent stays as it is.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

void replaceParentConstraints(const uikit::UIViewPtr& view, const std::vector<std::string>& formats) {
    if (!view || !view->superview()) return;
    // Removal has to come first: after the add, the new constraints would match currentConstraints
    // too and be taken away again. Constraints between the view and a sibling that the superview
    // holds also go.
    removeCurrentConstraints(view);
    addVisualFormatConstraintsToSuperview(view, formats);
}

}  // namespace

std::vector<std::string> fillParentConstraintFormats() { return {"H:|-0-[view]-0-|", "V:|-0-[view]-0-|"}; }

std::vector<std::string> parentConstraintFormatsWithEdgeInsets(uikit::UIEdgeInsets insets) {
    return {"H:|-" + insetTextWithFraction(insets.left) + "-[view]-" + insetTextWithFraction(insets.right) + "-|",
            "V:|-" + insetTextWithFraction(insets.top) + "-[view]-" + insetTextWithFraction(insets.bottom) + "-|"};
}

std::vector<std::string> parentConstraintFormatsWithHeight(long height, long topMargin, long leftMargin,
                                                           long rightMargin) {
    // Height 44, top margin 10 and side margins 8 give "H:|-8-[view]-8-|" and "V:|-10-[view(44)]".
    return {"H:|-" + std::to_string(leftMargin) + "-[view]-" + std::to_string(rightMargin) + "-|",
            "V:|-" + std::to_string(topMargin) + "-[view(" + std::to_string(height) + ")]"};
}

void installFillParentConstraints(const uikit::UIViewPtr& view) {
    replaceParentConstraints(view, fillParentConstraintFormats());
}

void installParentConstraintsWithEdgeInsets(const uikit::UIViewPtr& view, uikit::UIEdgeInsets insets) {
    replaceParentConstraints(view, parentConstraintFormatsWithEdgeInsets(insets));
}

void installParentConstraintsWithHeight(const uikit::UIViewPtr& view, long height, long topMargin, long leftMargin,
                                        long rightMargin) {
    replaceParentConstraints(view, parentConstraintFormatsWithHeight(height, topMargin, leftMargin, rightMargin));
}

void removeCurrentConstraints(const uikit::UIViewPtr& view) {
    if (!view) return;
    auto superview = view->superview();
    if (!superview) return;
    superview->removeConstraints(currentConstraints(view));
}

std::vector<uikit::NSLayoutConstraintPtr> currentConstraints(const uikit::UIViewPtr& view) {
    return QMUIUtilities::constraintsForView(view);
}

}  // namespace qmuibase
