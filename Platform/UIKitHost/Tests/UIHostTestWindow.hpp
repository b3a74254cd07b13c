#pragma once
// The screen the host's screen and screenshot tests draw on: a phone of
// 390×844 points at scale 3 under the manual clock, and a white key window
// that a fixture fills before it is shown.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace uikithost::test {

class HostWindowTest : public quelmo::test::PhoneScreenTest {
protected:
    void SetUp() override {
        quelmo::test::PhoneScreen::Options options;
        options.prepareWindow = [this](uikit::UIWindow& shown) {
            shown.setBackgroundColor(uikit::UIColor::whiteColor());
            fillWindow(shown);
        };
        startPhone(std::move(options));
    }

    /// What the window shows when the test starts; nothing unless a fixture says.
    virtual void fillWindow(uikit::UIWindow&) {}
};

}  // namespace uikithost::test
