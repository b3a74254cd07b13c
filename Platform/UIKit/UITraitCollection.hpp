#pragma once
// The traits a view draws with: appearance (light or dark), scale, text size
// category and size classes. A view's traits come from its window and its
// ancestors' overrides; during drawing (and colour resolution) the drawing
// view's traits are current.

#include <string>
#include <string_view>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"

namespace uikit {

enum class UIUserInterfaceStyle : long { unspecified = 0, light = 1, dark = 2 };
enum class UIUserInterfaceSizeClass : long { unspecified = 0, compact = 1, regular = 2 };

/// Content-size categories in increasing size, as the platform names them.
enum class UIContentSizeCategory : long {
    extraSmall,
    small,
    medium,
    large,  // the default
    extraLarge,
    extraExtraLarge,
    extraExtraExtraLarge,
    accessibilityMedium,
    accessibilityLarge,
    accessibilityExtraLarge,
    accessibilityExtraExtraLarge,
    accessibilityExtraExtraExtraLarge,
};

struct UITraitCollection {
    UIUserInterfaceStyle userInterfaceStyle = UIUserInterfaceStyle::light;
    CGFloat displayScale = 3;
    UIContentSizeCategory preferredContentSizeCategory = UIContentSizeCategory::large;
    UIUserInterfaceSizeClass horizontalSizeClass = UIUserInterfaceSizeClass::compact;
    UIUserInterfaceSizeClass verticalSizeClass = UIUserInterfaceSizeClass::regular;

    bool operator==(const UITraitCollection&) const = default;
    bool hasDifferentColorAppearance(const UITraitCollection& other) const {
        return userInterfaceStyle != other.userInterfaceStyle;
    }

    /// The traits colours resolve with now: the drawing view's, else the system's.
    static UITraitCollection current();
    /// The system's traits: the screen's scale, the system appearance and text size.
    static UITraitCollection system();
    /// The system appearance (light unless a test or the host says otherwise). Main thread.
    static void setSystemUserInterfaceStyle(UIUserInterfaceStyle style);
    /// The user's text size; posts nothing by itself. Main thread.
    static void setSystemContentSizeCategory(UIContentSizeCategory category);
};

/// Makes `traits` current while it lives (drawing, resolution), restoring the previous ones.
class UITraitCollectionCurrentScope {
public:
    explicit UITraitCollectionCurrentScope(const UITraitCollection& traits);
    ~UITraitCollectionCurrentScope();
    UITraitCollectionCurrentScope(const UITraitCollectionCurrentScope&) = delete;
    UITraitCollectionCurrentScope& operator=(const UITraitCollectionCurrentScope&) = delete;

private:
    bool hadPrevious_;
    UITraitCollection previous_;
};

}  // namespace uikit
