/*
 * Checks that a screen's native size and scale are derived from its bounds and scale unless set
 * explicitly, and that a rectangle with a negative size still reports ordered edges and positive
 * sizes.
 */
#include <gtest/gtest.h>

#include "Platform/UIKit/UIScreen.hpp"

using namespace uikit;

TEST(UIScreen, NativeValuesFollowBoundsAndScaleUntilSet) {
    auto& screen = UIScreen::mainScreen();
    // The screen is a shared object, so these first values hold only if nothing has changed it
    // before.
    EXPECT_EQ(screen.bounds(), CGRect(0, 0, 390, 844));
    EXPECT_EQ(screen.scale(), 3.0);
    // 390 x 3 = 1170 and 844 x 3 = 2532.
    EXPECT_EQ(screen.nativeBounds(), CGRect(0, 0, 1170, 2532));
    EXPECT_EQ(screen.nativeScale(), 3.0);

    screen.setBounds(CGRect(0, 0, 320, 568));
    screen.setScale(2);
    EXPECT_EQ(screen.nativeBounds(), CGRect(0, 0, 640, 1136));
    EXPECT_EQ(screen.nativeScale(), 2.0);

    screen.setNativeBounds(CGRect(0, 0, 1080, 1920));
    screen.setNativeScale(2.608);
    EXPECT_EQ(screen.nativeBounds(), CGRect(0, 0, 1080, 1920));
    EXPECT_EQ(screen.nativeScale(), 2.608);
    // Clearing the explicit values returns to the derived ones: 320 x 2 = 640 and 568 x 2 = 1136.
    screen.setNativeBounds(std::nullopt);
    screen.setNativeScale(std::nullopt);
    EXPECT_EQ(screen.nativeBounds(), CGRect(0, 0, 640, 1136));
}

TEST(CGRect, EdgesAndSizesOfNegativeSizesAreNormalised) {
    // The width runs left from x = 10 to 10 - 4 = 6, so the edges are 6 and 10 and the middle is
    // 8.
    constexpr CGRect rect(10, 20, -4, 6);
    static_assert(rect.width() == 4 && rect.height() == 6);
    EXPECT_EQ(rect.minX(), 6);
    EXPECT_EQ(rect.maxX(), 10);
    EXPECT_EQ(rect.midX(), 8);
    EXPECT_EQ(rect.minY(), 20);
    EXPECT_EQ(rect.maxY(), 26);
    EXPECT_EQ(rect.midY(), 23);
    EXPECT_TRUE(rect.contains({7, 21}));
    EXPECT_FALSE(rect.contains({10, 21})) << "the maximum edge is outside";
    EXPECT_TRUE(CGRect::zero().isEmpty());
    EXPECT_FALSE(rect.isEmpty());
}
