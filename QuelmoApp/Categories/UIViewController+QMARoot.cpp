#include "QuelmoApp/Categories/UIViewController+QMARoot.hpp"

#include "Platform/UIKit/UITabBarController.hpp"

namespace quelmoapp {

// Placeholder root until the application scheme builds the tab bar.
uikit::UIViewControllerPtr quelmoRootViewController() { return std::make_shared<uikit::UITabBarController>(); }

}  // namespace quelmoapp
