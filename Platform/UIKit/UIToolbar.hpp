#pragma once
// A toolbar: a 44-point bar that lays out its items' views from the left,
// 8 points apart within 16-point margins; flexible spaces share what is
// left and fixed spaces take their width.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIAppearance.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

enum class UIBarStyle : long { defaultStyle = 0, black = 1 };

class UIToolbar : public UIView {
public:
    static UIToolbarAppearanceProxy& appearance();
    UIToolbar() : UIToolbar(CGRect{}) {}
    explicit UIToolbar(CGRect frame);
    static std::shared_ptr<UIToolbar> create(CGRect frame = {}) { return std::make_shared<UIToolbar>(frame); }

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style) { barStyle_ = style; }
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, 44}; }
    CGSize sizeThatFits(CGSize size) const override { return {size.width, 44}; }
    void layoutSubviews() override;

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    std::vector<std::shared_ptr<UIView>> itemViews_;
    UIBarStyle barStyle_ = UIBarStyle::defaultStyle;
    std::optional<UIColor> barTintColor_;
    bool translucent_ = true;
};

}  // namespace uikit
