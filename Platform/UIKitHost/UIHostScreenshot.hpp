#pragma once
// Screenshots of the key window: the window drawn by uikit::renderWindowImage
// (its views over the system background, and the keyboard while it shows) at
// scale 2, written as PNG. Views draw themselves with the real fonts, and
// nothing is moved for the picture: a view that has content but an empty frame
// (a forgotten size) does not show, and is reported in a line for each such
// view, as the screen audit's empty-frame check reports it. A view collapsed on
// purpose (one that clips to its bounds, or has a size constraint of 0) is
// no fault, and neither is what lies inside it. Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikithost {

inline constexpr double UIHostScreenshotScale = 2;

struct UIHostScreenshot {
    coregraphics::CGImagePtr image;
    /// One line for each visible view with content but an empty frame.
    std::vector<std::string> emptyFramedViews;
};

/// Draws `window` (the key window when null); an error without a window or for an empty one.
foundation::Result<UIHostScreenshot> renderHostScreenshot(const std::shared_ptr<uikit::UIWindow>& window);
/// Renders and writes the PNG to `path` (atomically).
foundation::Result<UIHostScreenshot> writeHostScreenshot(const std::shared_ptr<uikit::UIWindow>& window,
                                                         const std::string& path);

}  // namespace uikithost
