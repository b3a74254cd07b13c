/*
 * Moves a manual clock across the edge of the prompt window, and checks that a request from
 * another thread ends the process. The counts rely on the process-wide log being empty at the
 * start.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/StoreKit/SKStoreReviewController.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using storekit::SKStoreReviewController;
using storekit::SKStoreReviewRecord;

constexpr double reviewDay = 24 * 3600.0;

TEST(StoreReview, AtMostThreePromptsInAnyYearAndEveryRequestIsRecorded) {
    auto& clock = quelmo::test::useManualClock();
    auto start = clock.now();
    // Requests fall on days 0, 30, 60 and 90, and the clock ends at day 120.
    for (int i = 0; i < 4; ++i) {
        SKStoreReviewController::requestReview();
        clock.advance(30 * reviewDay);
    }
    const auto& requests = SKStoreReviewRecord::shared().requests();
    ASSERT_EQ(requests.size(), 4U);
    EXPECT_EQ(requests[0].requestedAt, start);
    EXPECT_TRUE(requests[2].presented);
    EXPECT_FALSE(requests[3].presented);
    EXPECT_EQ(SKStoreReviewRecord::shared().presentedCount(), 3U);

    // The first prompt leaves the window 365 days after it was shown, not before.
    clock.advance(365 * reviewDay - 4 * 30 * reviewDay - 1);
    // One second short of day 365, the prompts of days 0, 30 and 60 still fill the limit.
    SKStoreReviewController::requestReview();
    EXPECT_FALSE(SKStoreReviewRecord::shared().requests().back().presented);
    clock.advance(1);
    // At exactly 365 days the first prompt drops out, leaving two.
    SKStoreReviewController::requestReview();
    EXPECT_TRUE(SKStoreReviewRecord::shared().requests().back().presented);
}

TEST(StoreReviewDeathTest, ARequestOffTheMainThreadIsFatal) {
    EXPECT_DEATH(
        {
            std::thread worker([] { SKStoreReviewController::requestReview(); });
            worker.join();
        },
        "must run on the main thread");
}

}  // namespace
