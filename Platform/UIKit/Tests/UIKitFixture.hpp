#pragma once
// The process every UI test starts from: the manual clock, a 390 × 844
// phone screen at scale 3, and a key window.

#include <gtest/gtest.h>

#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"

namespace uikit::test {

class UIKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        UIScreen::mainScreen().setScale(3);
        window = UIWindow::create();
        window->makeKeyAndVisible();
        ASSERT_TRUE(settle());
    }
    void TearDown() override { EXPECT_TRUE(settle()); }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<UIWindow> window;
};

}  // namespace uikit::test
