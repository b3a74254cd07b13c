#include <gtest/gtest.h>

#include <memory>

#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegate.hpp"
#include "TestSupport/Harness.hpp"

namespace {

TEST(AppDelegateLookup, FindsTheDelegateAndTheRootOfItsWindow) {
    quelmo::test::useManualClock();
    auto application = uikit::UIApplication::create();
    auto delegate = std::make_shared<quelmoapp::QMAAppDelegate>();
    application->setDelegate(delegate);
    EXPECT_EQ(quelmoapp::appDelegate(*application), delegate);
    EXPECT_EQ(quelmoapp::rootViewController(*application), nullptr);

    auto window = uikit::UIWindow::create();
    auto root = std::make_shared<uikit::UIViewController>();
    window->setRootViewController(root);
    delegate->setWindow(window);
    EXPECT_EQ(quelmoapp::rootViewController(*application), root);
}

TEST(AppDelegateLookupDeathTest, AnApplicationWithoutTheDelegateStops) {
    EXPECT_DEATH(
        {
            auto application = uikit::UIApplication::create();
            quelmoapp::appDelegate(*application);
        },
        "appDelegate: the application's delegate is not a QMAAppDelegate");
}

}  // namespace
