#pragma once
// The controller alerts are presented on: the top-most presented controller
// of the key window, or none when that is already an alert.

#include "Platform/UIKit/UIViewController.hpp"

namespace quelmoapp {

uikit::UIViewControllerPtr qmuiAlertsTopViewController();

}  // namespace quelmoapp
