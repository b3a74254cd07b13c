#pragma once
// A view whose layer casts a soft black shadow, rasterised at the screen's
// scale, along a rectangular path that is rebuilt only when the bounds change.
// Main thread.

#include <optional>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace qmuicontrols {

class QMUICShadowView : public uikit::UIView {
public:
    QMUICShadowView();
    explicit QMUICShadowView(uikit::CGRect frame);
    /// The archive constructor interface files use.
    explicit QMUICShadowView(uikit::UICoder& coder);

    static std::shared_ptr<QMUICShadowView> create(uikit::CGRect frame = {}) {
        return std::make_shared<QMUICShadowView>(frame);
    }

    // The layer's shadow settings.
    std::optional<coregraphics::CGColor> shadowColor() const;
    void setShadowColor(std::optional<coregraphics::CGColor> color);
    uikit::CGFloat shadowOpacity() const;
    void setShadowOpacity(uikit::CGFloat opacity);
    uikit::CGFloat shadowRadius() const;
    void setShadowRadius(uikit::CGFloat radius);
    uikit::CGSize shadowOffset() const;
    void setShadowOffset(uikit::CGSize offset);

    void layoutSubviews() override;
    /// Black, opacity 0.5, radius 10, no offset, rasterised at the main screen's scale.
    void setupLayer();

    /// The rectangle the current shadow path was made for; zero after creation.
    uikit::CGRect shadowPathBounds() const { return shadowPathBounds_; }
    void setShadowPathBounds(uikit::CGRect bounds) { shadowPathBounds_ = bounds; }

private:
    uikit::CGRect shadowPathBounds_;
};

}  // namespace qmuicontrols
