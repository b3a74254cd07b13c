#pragma once
// The grip on the edge of the flap: a light band down the right-hand side
// with a tab in the vertical middle that reaches the left edge, and three
// short vertical lines on the tab. Main thread only.

#include <memory>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace qmuiviewcontrollers {

class QMUIVCRibbonView : public uikit::UIView {
public:
    explicit QMUIVCRibbonView(uikit::CGRect frame = {});
    explicit QMUIVCRibbonView(uikit::UICoder& coder);
    static std::shared_ptr<QMUIVCRibbonView> create(uikit::CGRect frame = {}) {
        return std::make_shared<QMUIVCRibbonView>(frame);
    }

    /// The ribbon's colours: fill grey 220/255, stroke grey 195/255, grip grey just below 164/255.
    static uikit::UIColor kColorFillRibbon();
    static uikit::UIColor kColorStrokeRibbon();
    static uikit::UIColor kColorStrokeGrip();

    void setup();
    void draw(uikit::CGRect rect) override;
    void drawRibbonWithContext(coregraphics::CGContext& context);
    void drawGripWithContext(coregraphics::CGContext& context);
};

}  // namespace qmuiviewcontrollers
