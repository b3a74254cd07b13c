#pragma once
// Effect views: a blur is drawn as a translucent wash of its style's colour
// behind the content view, which fills the effect view.

#include <optional>

#include "Platform/UIKit/UIView.hpp"

namespace uikit {

enum class UIBlurEffectStyle : long {
    extraLight,
    light,
    dark,
    regular,
    prominent,
    systemUltraThinMaterial,
    systemThinMaterial,
    systemMaterial,
    systemThickMaterial,
    systemChromeMaterial,
    systemMaterialDark,
    systemMaterialLight,
};

struct UIBlurEffect {
    UIBlurEffectStyle style = UIBlurEffectStyle::regular;
    static UIBlurEffect effectWithStyle(UIBlurEffectStyle style) { return {style}; }
    bool operator==(const UIBlurEffect&) const = default;
};

class UIVisualEffectView : public UIView {
public:
    explicit UIVisualEffectView(std::optional<UIBlurEffect> effect = std::nullopt);
    static std::shared_ptr<UIVisualEffectView> create(std::optional<UIBlurEffect> effect = std::nullopt);

    const std::optional<UIBlurEffect>& effect() const { return effect_; }
    void setEffect(std::optional<UIBlurEffect> effect);
    /// Subviews go here; it fills the effect view.
    const UIViewPtr& contentView() const { return contentView_; }

    void traitCollectionDidChange(const std::optional<UITraitCollection>& previous) override;

protected:
    void layerColorsDidRefresh() override { updateWash(); }

private:
    void updateWash();
    std::optional<UIBlurEffect> effect_;
    UIViewPtr contentView_;
};

}  // namespace uikit
