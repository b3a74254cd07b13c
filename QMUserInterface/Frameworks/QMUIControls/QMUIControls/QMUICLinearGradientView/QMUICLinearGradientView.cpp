#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICLinearGradientView/QMUICLinearGradientView.hpp"

#include "Platform/CoreGraphics/CGGradient.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"

namespace qmuicontrols {

QMUICLinearGradientView::QMUICLinearGradientView() : QMUICLinearGradientView(uikit::CGRect{}) {}

QMUICLinearGradientView::QMUICLinearGradientView(uikit::CGRect frame) : UIView(frame) { setupView(); }

QMUICLinearGradientView::QMUICLinearGradientView(uikit::UICoder& coder) : UIView(coder) { setupView(); }

void QMUICLinearGradientView::setupView() {
    startColor_ = qmuibase::QMUIUtilities::colorWithRed(0, 0, 0, 0.0);
    endColor_ = qmuibase::QMUIUtilities::colorWithRed(0, 0, 0, 0.4);
    setBackgroundColor(uikit::UIColor::clearColor());
    setOpaque(false);
}

void QMUICLinearGradientView::draw(uikit::CGRect rect) {
    auto context = uikit::UIGraphicsGetCurrentContext();
    if (!context) return;
    // Colours are read as red, green, blue and alpha, whatever form they were made in.
    const coregraphics::CGGradient gradient(coregraphics::CGColorSpace::deviceRGB(),
                                            {startColor_.cgColor(), endColor_.cgColor()},
                                            std::vector<uikit::CGFloat>{0.0, 1.0});
    const uikit::CGPoint start = drawHorizontal_ ? uikit::CGPoint{0, 1} : uikit::CGPoint{1, 0};
    const uikit::CGPoint end = drawHorizontal_ ? uikit::CGPoint{rect.width(), 1} : uikit::CGPoint{1, rect.height()};
    context->drawLinearGradient(gradient, start, end, coregraphics::kCGGradientDrawsAfterEndLocation);
}

}  // namespace qmuicontrols
