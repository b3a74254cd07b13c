#pragma once
// The process the screen tests start from: the manual clock, a 390 × 844
// phone screen at scale 3 and a key window, with a plain root controller.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"

namespace screentest {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(3);
        window = uikit::UIWindow::create();
        window->makeKeyAndVisible();
        root = std::make_shared<uikit::UIViewController>();
        window->setRootViewController(root);
        ASSERT_TRUE(uikit::settle());
    }
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UIViewController> root;
};

}  // namespace screentest
