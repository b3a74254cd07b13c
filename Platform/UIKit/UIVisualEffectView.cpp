#include "Platform/UIKit/UIVisualEffectView.hpp"

namespace uikit {

UIVisualEffectView::UIVisualEffectView(std::optional<UIBlurEffect> effect)
    : effect_(effect), contentView_(std::make_shared<UIView>()) {
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    updateWash();
}

std::shared_ptr<UIVisualEffectView> UIVisualEffectView::create(std::optional<UIBlurEffect> effect) {
    auto view = std::make_shared<UIVisualEffectView>(effect);
    // The content view joins once the effect view lives in a shared pointer.
    view->contentView_->setFrame(view->bounds());
    view->addSubview(view->contentView_);
    return view;
}

void UIVisualEffectView::setEffect(std::optional<UIBlurEffect> effect) {
    effect_ = effect;
    updateWash();
}

void UIVisualEffectView::traitCollectionDidChange(const std::optional<UITraitCollection>&) { updateWash(); }

void UIVisualEffectView::updateWash() {
    if (!effect_) {
        layer()->setBackgroundColor(std::nullopt);
        return;
    }
    bool dark = effect_->style == UIBlurEffectStyle::dark || effect_->style == UIBlurEffectStyle::systemMaterialDark;
    bool light = effect_->style == UIBlurEffectStyle::light || effect_->style == UIBlurEffectStyle::extraLight ||
                 effect_->style == UIBlurEffectStyle::systemMaterialLight;
    if (!dark && !light) {
        dark = (superview() || window()) && traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
    }
    layer()->setBackgroundColor(dark ? coregraphics::CGColor{0.11, 0.11, 0.12, 0.73}
                                     : coregraphics::CGColor{0.97, 0.97, 0.97, 0.8});
}

}  // namespace uikit
