#pragma once
// The device's screen as the layout code reads it: bounds in points, the
// scale from points to pixels, and the native pixel values. It starts as a
// 390 × 844 point phone screen at scale 3; tests set what they need. The
// native values follow bounds and scale unless they are set themselves.

#include <memory>
#include <mutex>
#include <optional>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"

namespace uikit {

class UIScreen {
public:
    static UIScreen& mainScreen();

    CGRect bounds() const;
    CGFloat scale() const;
    /// The set value, else the bounds in pixels (size times scale, origin zero).
    CGRect nativeBounds() const;
    /// The set value, else the scale.
    CGFloat nativeScale() const;

    void setBounds(CGRect bounds);
    void setScale(CGFloat scale);
    void setNativeBounds(std::optional<CGRect> nativeBounds);
    void setNativeScale(std::optional<CGFloat> nativeScale);

private:
    UIScreen() = default;
    mutable std::mutex mutex_;
    CGRect bounds_{0, 0, 390, 844};
    CGFloat scale_ = 3;
    std::optional<CGRect> nativeBounds_;
    std::optional<CGFloat> nativeScale_;
};

}  // namespace uikit
