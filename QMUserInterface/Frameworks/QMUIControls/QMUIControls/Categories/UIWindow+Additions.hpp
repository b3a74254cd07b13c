#pragma once
// The key window and the status bar's size, for screens that lay out below it.
// Main thread.

#include <memory>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace qmuicontrols {

/// The first window, in the application's window order, that is key; null when none is.
std::shared_ptr<uikit::UIWindow> keyWindow();
/// The key window's status bar, else the application-wide one.
uikit::CGFloat statusBarHeight();
uikit::CGFloat statusBarWidth();
/// statusBarHeight() − 50.
uikit::CGFloat statusBarHeightOffset();

}  // namespace qmuicontrols
