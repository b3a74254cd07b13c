#pragma once
// The application's delegate and the two look-ups the screens use to reach
// it. The delegate owns the main window; start-up fills in what it shows.

#include <memory>

#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIApplicationDelegate.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace quelmoapp {

class QMAAppDelegate : public uikit::UIApplicationDelegate {
public:
    const std::shared_ptr<uikit::UIWindow>& window() const { return window_; }
    void setWindow(std::shared_ptr<uikit::UIWindow> window) { window_ = std::move(window); }

private:
    std::shared_ptr<uikit::UIWindow> window_;
};

/// The application's delegate; the application always has one, so any other
/// state is a programming error that stops the program. Main thread.
std::shared_ptr<QMAAppDelegate> appDelegate(const uikit::UIApplication& application);
/// The root screen of the delegate's window (null before start-up sets one). Main thread.
std::shared_ptr<uikit::UIViewController> rootViewController(const uikit::UIApplication& application);

}  // namespace quelmoapp
