#pragma once
// The window's root at launch: the application delegate asks for it once.

#include "Platform/UIKit/UIViewController.hpp"

namespace quelmoapp {

/// A new root controller for the main window, owned by the caller. Main thread.
uikit::UIViewControllerPtr quelmoRootViewController();

}  // namespace quelmoapp
