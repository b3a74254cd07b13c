#pragma once
// A view that paints a two-colour linear gradient over its whole height (or,
// with drawHorizontal, its width), extended past its end. Setting a property
// does not redraw by itself. Main thread.

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace qmuicontrols {

class QMUICLinearGradientView : public uikit::UIView {
public:
    QMUICLinearGradientView();
    explicit QMUICLinearGradientView(uikit::CGRect frame);
    /// The archive constructor interface files use.
    explicit QMUICLinearGradientView(uikit::UICoder& coder);

    static std::shared_ptr<QMUICLinearGradientView> create(uikit::CGRect frame = {}) {
        return std::make_shared<QMUICLinearGradientView>(frame);
    }

    void draw(uikit::CGRect rect) override;
    /// Black at alpha 0 to black at alpha 0.4; clear background, not opaque.
    void setupView();

    bool drawHorizontal() const { return drawHorizontal_; }
    void setDrawHorizontal(bool horizontal) { drawHorizontal_ = horizontal; }
    const uikit::UIColor& startColor() const { return startColor_; }
    void setStartColor(uikit::UIColor color) { startColor_ = color; }
    const uikit::UIColor& endColor() const { return endColor_; }
    void setEndColor(uikit::UIColor color) { endColor_ = color; }

private:
    bool drawHorizontal_ = false;
    uikit::UIColor startColor_ = uikit::UIColor::clearColor();
    uikit::UIColor endColor_ = uikit::UIColor::clearColor();
};

}  // namespace qmuicontrols
