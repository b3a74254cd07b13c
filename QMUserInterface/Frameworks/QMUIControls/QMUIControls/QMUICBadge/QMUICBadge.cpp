#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICBadge/QMUICBadge.hpp"

#include <algorithm>
#include <numbers>

#include "Platform/CoreGraphics/CGPath.hpp"
#include "Platform/CoreText/CTFont.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"

namespace qmuicontrols {

namespace {

// One line of text in the attributes' font and colour, its top left at `origin`.
void drawBadgeText(coregraphics::CGContext& context, const std::string& text,
                   const foundation::NSAttributedStringAttributes& attributes, uikit::CGPoint origin) {
    auto font = uikit::fontOfAttributes(attributes);
    uikit::UIColor color = uikit::UIColor::blackColor();
    if (auto it = attributes.find(uikit::NSForegroundColorAttributeName); it != attributes.end()) {
        if (const auto* c = std::any_cast<uikit::UIColor>(&it->second)) color = *c;
    }
    context.setFillColor(color.cgColor());
    const auto baseline = origin.y + coretext::TextMeasurer::current()->ascender(*font->ctFont());
    coretext::CTFontDrawText(*font->ctFont(), context, text, origin.x, baseline);
}

}  // namespace

QMUICBadge::QMUICBadge() : QMUICBadge(uikit::CGRect{}) {}

QMUICBadge::QMUICBadge(uikit::CGRect frame) : UIView(frame) { setup(); }

QMUICBadge::QMUICBadge(uikit::UICoder& coder) : UIView(coder) { setup(); }

void QMUICBadge::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    setNeedsDisplay();
}

void QMUICBadge::setTextColor(uikit::UIColor color) {
    if (setUp_ && color == textColor_) return;
    textColor_ = color;
    fontAttributes_ = foundation::NSAttributedStringAttributes{
        {std::string(uikit::NSForegroundColorAttributeName), textColor_},
        {std::string(uikit::NSFontAttributeName), uikit::UIFont::boldSystemFontOfSize(16)},
    };
    setNeedsDisplay();
}

void QMUICBadge::setBadgeColor(uikit::UIColor color) {
    if (setUp_ && color == badgeColor_) return;
    badgeColor_ = color;
    setNeedsDisplay();
}

void QMUICBadge::setup() {
    // It is drawn over the corner of what it counts, not beside it.
    setFloatsOverContent(true);
    setBackgroundColor(uikit::UIColor::clearColor());
    setUp_ = false;
    setText("0");
    setTextColor(uikit::UIColor::whiteColor());
    setBadgeColor(qmuibase::QMUIUtilities::colorWithRed(230, 50, 50, 1.0));
    setUp_ = true;
}

uikit::CGFloat QMUICBadge::labelWidth() const { return uikit::sizeWithAttributes(text_, fontAttributes_).width; }

uikit::CGFloat QMUICBadge::width() const { return std::max(labelWidth() + 10, minimumWidth); }

void QMUICBadge::draw(uikit::CGRect) {
    auto context = uikit::UIGraphicsGetCurrentContext();
    if (!context) return;
    constexpr auto pi = std::numbers::pi;
    const auto radius = capsuleHeight / 2;
    const auto badgeWidth = width();
    coregraphics::CGMutablePath capsule;
    capsule.addArc({radius, radius}, radius, pi / 2, 3 * pi / 2, true);
    capsule.addArc({badgeWidth - radius, radius}, radius, 3 * pi / 2, pi / 2, true);
    capsule.closeSubpath();
    context->setFillColor(badgeColor_.cgColor());
    context->addPath(capsule);
    context->fillPath();
    drawBadgeText(*context, text_, fontAttributes_, {(badgeWidth - labelWidth()) * 0.5, 0});
}

}  // namespace qmuicontrols
