#pragma once
// Screenshots of the key window: the window's layer tree drawn through
// drawHierarchy into a bitmap at scale 2 over the system background, written
// as PNG. Views draw themselves with the real fonts and framed views never
// move. A view that has content but an empty frame (a forgotten size) would
// not show at all; with placement on, it is drawn under its previous sibling
// (the parent's width less 16 points, its fitting height), outlined in red and
// reported, and its frame is put back afterwards. Main thread only.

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
    /// One line for each view placed under its previous sibling.
    std::vector<std::string> placedViews;
};

/// Draws `window` (the key window when null); an error without a window or for an empty one.
foundation::Result<UIHostScreenshot> renderHostScreenshot(const std::shared_ptr<uikit::UIWindow>& window,
                                                          bool placeEmptyFramedViews);
/// Renders and writes the PNG to `path` (atomically).
foundation::Result<UIHostScreenshot> writeHostScreenshot(const std::shared_ptr<uikit::UIWindow>& window,
                                                         const std::string& path, bool placeEmptyFramedViews);

}  // namespace uikithost
