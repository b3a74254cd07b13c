#pragma once
// A navigation bar's looks: background, shadow and title attributes. A value:
// bars and items keep copies.

#include <optional>

#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace uikit {

enum class UIBarAppearanceBackground { defaultBackground, opaque, transparent };

struct UINavigationBarAppearance {
    UIBarAppearanceBackground background = UIBarAppearanceBackground::defaultBackground;
    std::optional<UIColor> backgroundColor;
    UIImagePtr backgroundImage;
    std::optional<UIColor> shadowColor = UIColor::colorWithWhite(0, 0.3);
    UIImagePtr shadowImage;
    foundation::NSAttributedStringAttributes titleTextAttributes;
    foundation::NSAttributedStringAttributes largeTitleTextAttributes;

    /// A translucent material with a hairline shadow.
    void configureWithDefaultBackground();
    /// The system background colour with a hairline shadow.
    void configureWithOpaqueBackground();
    /// No background and no shadow.
    void configureWithTransparentBackground();
};

}  // namespace uikit
