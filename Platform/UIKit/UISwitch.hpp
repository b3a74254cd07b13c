#pragma once
// An on/off switch. A tap toggles it and sends value-changed once; setting
// isOn in code sends nothing.

#include "Platform/UIKit/UIAppearance.hpp"
#include "Platform/UIKit/UIControl.hpp"

namespace uikit {

class UISwitch : public UIControl {
public:
    static UISwitchAppearanceProxy& appearance();
    UISwitch() : UISwitch(CGRect{}) {}
    explicit UISwitch(CGRect frame);
    static std::shared_ptr<UISwitch> create(CGRect frame = {}) { return std::make_shared<UISwitch>(frame); }

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    const std::optional<UIColor>& onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::optional<UIColor> color);
    const std::optional<UIColor>& thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::optional<UIColor> color);

    CGSize intrinsicContentSize() const override { return {51, 31}; }
    CGSize sizeThatFits(CGSize) const override { return {51, 31}; }
    void draw(CGRect rect) override;
    std::optional<std::string> accessibilityValue() const override;
    unsigned long long accessibilityTraits() const override;

protected:
    void sendTouchUpInside(UIEvent* event) override;

private:
    bool on_ = false;
    std::optional<UIColor> onTintColor_;
    std::optional<UIColor> thumbTintColor_;
};

}  // namespace uikit
