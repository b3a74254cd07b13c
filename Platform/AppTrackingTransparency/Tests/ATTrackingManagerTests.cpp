/*
 * Follows two requests through the main queue to show that the first decision sticks, and checks
 * the raw value conversion at its limits.
 */
#include <gtest/gtest.h>

#include "Platform/AppTrackingTransparency/ATTrackingManager.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "TestSupport/Harness.hpp"

using namespace apptrackingtransparency;
using Status = ATTrackingManager::AuthorizationStatus;

TEST(ATTrackingManager, RequestTakesTheUserDecisionOnceAndAnswersOnTheMainQueue) {
    // Installed before the request, so the answer waits until the test runs the clock.
    auto& clock = quelmo::test::useManualClock();
    EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(), Status::notDetermined);

    ATTrackingManager::setUserDecision(Status::authorized);
    std::optional<Status> answer;
    ATTrackingManager::requestTrackingAuthorization([&](Status s) { answer = s; });
    EXPECT_FALSE(answer) << "the answer comes later, on the main queue";
    ASSERT_TRUE(clock.runUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, Status::authorized);

    // Set to the opposite of the first decision, so asking again would show as denied.
    ATTrackingManager::setUserDecision(Status::denied);
    // Cleared, or else `runUntil` would be satisfied at once by the first answer.
    answer.reset();
    ATTrackingManager::requestTrackingAuthorization([&](Status s) { answer = s; });
    ASSERT_TRUE(clock.runUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, Status::authorized) << "a decided status is not asked again";
}

TEST(ATTrackingManager, RawValuesMapBothWays) {
    for (std::uint64_t raw = 0; raw <= 3; ++raw)
        EXPECT_EQ(ATTrackingManager::rawValue(*ATTrackingManager::authorizationStatusFromRawValue(raw)), raw);
    EXPECT_FALSE(ATTrackingManager::authorizationStatusFromRawValue(4));
}
