#pragma once
// Application-wide helpers of the declarative screens.

#include <memory>

#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace qmuiutils {

/// Ends editing wherever it happens: "resignFirstResponder" goes to the first
/// responder; with none, nothing happens.
void endEditing(uikit::UIApplication& application);

/// The root view controller of the first key window among the application's
/// windows; nothing without a key window. Presented controllers are not descended into.
uikit::UIViewControllerPtr rootViewController(const uikit::UIApplication& application);

}  // namespace qmuiutils
