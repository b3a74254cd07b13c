#pragma once
// The navigation-bar colour a screen asks for at the scroll edge and in its
// standard appearance (the alerts and watchlist screens use it).

#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace quelmoapp {

/// Always the brand white, whatever was set.
uikit::UIColor scrollEdgeColor(const uikit::UIViewController& controller);
/// Gives the controller's navigation bar one appearance, standard and at the scroll edge:
/// the colour as background, titles in "OpenSans" at 20 points and large titles in
/// "OpenSans-Bold" at 33. Nothing happens outside a navigation controller. Main thread.
void setScrollEdgeColor(uikit::UIViewController& controller, const uikit::UIColor& color);

}  // namespace quelmoapp
