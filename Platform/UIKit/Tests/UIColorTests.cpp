/*
 * Pins gray as exactly half white at full opacity, and shows that colour equality takes alpha into
 * account as well.
 */
#include <gtest/gtest.h>

#include "Platform/UIKit/UIColor.hpp"

using uikit::UIColor;

TEST(UIColor, GrayIsHalfWhiteAndOpaque) {
    UIColor gray = UIColor::grayColor();
    EXPECT_EQ(gray.red(), 0.5);
    EXPECT_EQ(gray.green(), 0.5);
    EXPECT_EQ(gray.blue(), 0.5);
    EXPECT_EQ(gray.alpha(), 1.0);
    EXPECT_EQ(gray, UIColor::colorWithWhite(0.5, 1));
    EXPECT_NE(gray, UIColor::colorWithRed(0.5, 0.5, 0.5, 0.9));
}
