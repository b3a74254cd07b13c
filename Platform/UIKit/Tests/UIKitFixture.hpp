#pragma once
// The process every UI test starts from: the shared phone screen (the manual
// clock, a 390 × 844 screen at scale 3, and a key window).

#include <gtest/gtest.h>

#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace uikit::test {

class UIKitTest : public quelmo::test::PhoneScreenTest {};

}  // namespace uikit::test
