#pragma once
// A slider: a value between a minimum and a maximum, set by dragging the
// thumb. Dragging sends value-changed as the value moves (continuous) or
// once when the finger lifts; setting the value in code sends nothing.

#include "Platform/UIKit/UIAppearance.hpp"
#include "Platform/UIKit/UIControl.hpp"

namespace uikit {

class UISlider : public UIControl {
public:
    static UISliderAppearanceProxy& appearance();
    UISlider() : UISlider(CGRect{}) {}
    explicit UISlider(CGRect frame);
    static std::shared_ptr<UISlider> create(CGRect frame = {}) { return std::make_shared<UISlider>(frame); }

    float value() const { return value_; }
    /// Clamped to the range.
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float minimum);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float maximum);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }
    const std::optional<UIColor>& minimumTrackTintColor() const { return minimumTrackTint_; }
    void setMinimumTrackTintColor(std::optional<UIColor> color);
    const std::optional<UIColor>& maximumTrackTintColor() const { return maximumTrackTint_; }
    void setMaximumTrackTintColor(std::optional<UIColor> color);
    const std::optional<UIColor>& thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(std::optional<UIColor> color);

    /// Where the thumb is in the current bounds.
    CGRect thumbRect() const;

    CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, 31}; }
    CGSize sizeThatFits(CGSize size) const override { return {size.width, 31}; }
    void draw(CGRect rect) override;
    std::optional<std::string> accessibilityValue() const override;
    unsigned long long accessibilityTraits() const override;

protected:
    bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;

private:
    float clamp(float value) const;
    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    float startValue_ = 0;
    CGFloat startX_ = 0;
    bool moved_ = false;
    std::optional<UIColor> minimumTrackTint_;
    std::optional<UIColor> maximumTrackTint_;
    std::optional<UIColor> thumbTint_;
};

}  // namespace uikit
