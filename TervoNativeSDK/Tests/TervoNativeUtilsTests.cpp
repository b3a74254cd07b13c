/*
 * Checks the number TervoNativeUtils reports for the application's state through a driven life
 * cycle: 1 before launch, 0 once launched and 2 in the background, the last asked from a block on
 * the global dispatch queue.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeUtils.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;

using TervoNativeUtilsTest = tervotest::ClockedTest;

TEST_F(TervoNativeUtilsTest, ApplicationStateIsAskedOnTheMainThreadFromAnyThread) {
    uikit::UIApplicationDriver driver;
    EXPECT_EQ(TervoNativeUtils::applicationState(), 1) << "inactive before launch";
    ASSERT_TRUE(driver.launch());
    EXPECT_EQ(TervoNativeUtils::applicationState(), 0);
    ASSERT_TRUE(driver.enterBackground());

    // -1 means no answer yet; it differs from the states checked here.
    std::atomic<long> fromBackground{-1};
    foundation::DispatchQueue::global()->async([&] { fromBackground = TervoNativeUtils::applicationState(); });
    ASSERT_TRUE(clock.runUntil([&] { return fromBackground.load() != -1; }));
    EXPECT_EQ(fromBackground.load(), 2);
}
