#include "Platform/UIKit/UIScreen.hpp"

namespace uikit {

UIScreen& UIScreen::mainScreen() {
    static auto* screen = new UIScreen();
    return *screen;
}

CGRect UIScreen::bounds() const {
    std::lock_guard lock(mutex_);
    return bounds_;
}

CGFloat UIScreen::scale() const {
    std::lock_guard lock(mutex_);
    return scale_;
}

CGRect UIScreen::nativeBounds() const {
    std::lock_guard lock(mutex_);
    if (nativeBounds_) return *nativeBounds_;
    return {0, 0, bounds_.width() * scale_, bounds_.height() * scale_};
}

CGFloat UIScreen::nativeScale() const {
    std::lock_guard lock(mutex_);
    return nativeScale_.value_or(scale_);
}

void UIScreen::setBounds(CGRect bounds) {
    std::lock_guard lock(mutex_);
    bounds_ = bounds;
}

void UIScreen::setScale(CGFloat scale) {
    std::lock_guard lock(mutex_);
    scale_ = scale;
}

void UIScreen::setNativeBounds(std::optional<CGRect> nativeBounds) {
    std::lock_guard lock(mutex_);
    nativeBounds_ = nativeBounds;
}

void UIScreen::setNativeScale(std::optional<CGFloat> nativeScale) {
    std::lock_guard lock(mutex_);
    nativeScale_ = nativeScale;
}

}  // namespace uikit
