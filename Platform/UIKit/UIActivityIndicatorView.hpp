#pragma once
// The spinning indicator: animating or not, hidden when stopped unless told
// otherwise, 20 points (medium) or 37 points (large) square.

#include "Platform/UIKit/UIAppearance.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

enum class UIActivityIndicatorViewStyle : long { medium = 100, large = 101, whiteLarge = 0, white = 1, gray = 2 };

class UIActivityIndicatorView : public UIView {
public:
    static UIActivityIndicatorViewAppearanceProxy& appearance();
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::medium);
    static std::shared_ptr<UIActivityIndicatorView> create(
        UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::medium) {
        return std::make_shared<UIActivityIndicatorView>(style);
    }

    UIActivityIndicatorViewStyle style() const { return style_; }
    void setStyle(UIActivityIndicatorViewStyle style);
    const UIColor& color() const { return color_; }
    void setColor(UIColor color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize) const override { return intrinsicContentSize(); }
    void draw(CGRect rect) override;

private:
    UIActivityIndicatorViewStyle style_;
    UIColor color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

}  // namespace uikit
