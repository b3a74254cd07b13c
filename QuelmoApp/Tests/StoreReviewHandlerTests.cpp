#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/StoreKit/SKStoreReviewController.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Core/StoreReviewHandler.hpp"
#include "TestSupport/Harness.hpp"

using foundation::Date;
using foundation::UserDefaults;
using quelmoapp::AnalyticsEvent;
using quelmoapp::RecordingAnalyticsSink;
using quelmoapp::StoreReviewHandler;

namespace {

class StoreReviewHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        AnalyticsEvent::setSink(sink);
        reviewRequestsBefore = storekit::SKStoreReviewRecord::shared().requests().size();
        sink->onSend = [this](const AnalyticsEvent&) {
            reviewRequestsAtEvent.push_back(storekit::SKStoreReviewRecord::shared().requests().size());
        };
    }
    void TearDown() override { AnalyticsEvent::setSink(nullptr); }

    static void recordFirstStart(Date firstStart) {
        UserDefaults::standardUserDefaults()->setDouble(firstStart.timeIntervalSince1970(), "timeFirstStart");
    }
    std::size_t newReviewRequests() const {
        return storekit::SKStoreReviewRecord::shared().requests().size() - reviewRequestsBefore;
    }

    std::shared_ptr<RecordingAnalyticsSink> sink = std::make_shared<RecordingAnalyticsSink>();
    std::size_t reviewRequestsBefore = 0;
    std::vector<std::size_t> reviewRequestsAtEvent;
};

TEST_F(StoreReviewHandlerTest, ExactlyAWeekSinceTheFirstStartDoesNotAsk) {
    const Date now = Date::now();
    recordFirstStart(now.addingTimeInterval(-604800));
    EXPECT_FALSE(StoreReviewHandler(now).requestReview());
    EXPECT_TRUE(sink->events().empty());
    EXPECT_EQ(newReviewRequests(), 0u);
}

TEST_F(StoreReviewHandlerTest, OneSecondMoreThanAWeekSendsTheEventThenAsks) {
    const Date now = Date::now();
    recordFirstStart(now.addingTimeInterval(-604801));
    StoreReviewHandler handler(now);
    EXPECT_TRUE(handler.requestReview());
    ASSERT_EQ(sink->events().size(), 1u);
    EXPECT_EQ(sink->events()[0].name(), "requestReview");
    EXPECT_EQ(newReviewRequests(), 1u);
    // The event went out before the platform was asked.
    EXPECT_EQ(reviewRequestsAtEvent, std::vector<std::size_t>{reviewRequestsBefore});

    // No record of its own: asking again asks again.
    EXPECT_TRUE(handler.requestReview());
    EXPECT_EQ(sink->events().size(), 2u);
    EXPECT_EQ(newReviewRequests(), 2u);
}

TEST_F(StoreReviewHandlerTest, FreshInstallationRecordsTheFirstStartAndDoesNotAsk) {
    auto defaults = UserDefaults::standardUserDefaults();
    ASSERT_EQ(defaults->doubleForKey("timeFirstStart"), 0.0);
    const Date now = Date::now();
    EXPECT_FALSE(StoreReviewHandler(now.addingTimeInterval(3600)).requestReview());
    EXPECT_EQ(defaults->doubleForKey("timeFirstStart"), now.timeIntervalSince1970());
    EXPECT_TRUE(sink->events().empty());
    EXPECT_EQ(newReviewRequests(), 0u);
}

}  // namespace
