#pragma once
// The screen the host's screen and screenshot tests draw on: a phone of
// 390×844 points at scale 3 under the manual clock, and a white key window
// that a fixture fills before it is shown.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"

namespace uikithost::test {

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(3);
        window = uikit::UIWindow::create();
        window->setBackgroundColor(uikit::UIColor::whiteColor());
        fillWindow(*window);
        window->makeKeyAndVisible();
        ASSERT_TRUE(uikit::settle());
    }
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    /// What the window shows when the test starts; nothing unless a fixture says.
    virtual void fillWindow(uikit::UIWindow&) {}

    std::shared_ptr<uikit::UIWindow> window;
};

}  // namespace uikithost::test
