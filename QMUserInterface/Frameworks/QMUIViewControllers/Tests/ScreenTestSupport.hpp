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
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace screentest {

class ScreenTest : public quelmo::test::PhoneScreenTest {
protected:
    void SetUp() override {
        root = std::make_shared<uikit::UIViewController>();
        quelmo::test::PhoneScreen::Options options;
        options.root = root;
        startPhone(std::move(options));
    }

    std::shared_ptr<uikit::UIViewController> root;
};

}  // namespace screentest
