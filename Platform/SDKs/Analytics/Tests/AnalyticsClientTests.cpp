#include <gtest/gtest.h>

#include <thread>

#include "Platform/SDKs/Analytics/AnalyticsClient.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace {

TEST(AnalyticsClient, EventsReachTheSinkInCallOrderWithTheirParameters) {
    auto& client = analytics::AnalyticsClient::shared();
    client.logEvent("screen_favs", {{"page_type", "favs"}, {"visitorID", "A1"}});
    client.logEvent("app_open", {});
    auto records = sdksupport::EventSink::named("analytics")->records();
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records.value().size(), 2u);
    EXPECT_EQ(records.value()[0]["event"].stringOr(""), "screen_favs");
    EXPECT_EQ(records.value()[0]["parameters"]["page_type"].stringOr(""), "favs");
    EXPECT_EQ(records.value()[0]["parameters"]["visitorID"].stringOr(""), "A1");
    EXPECT_EQ(records.value()[1]["event"].stringOr(""), "app_open");
    EXPECT_EQ(records.value()[1]["parameters"].count(), 0u);
    EXPECT_TRUE(records.value()[1]["time"].isNumber());
}

TEST(AnalyticsClient, ValueParametersKeepTextsAndNumbersAndLeaveOutOtherKinds) {
    foundation::Value::Dictionary parameters{{"text", "a"},        {"count", 3},
                                             {"ratio", 0.5},       {"flag", true},
                                             {"nothing", nullptr}, {"list", foundation::Value::array()}};
    analytics::AnalyticsClient::shared().logEventWithValues("detailpage", parameters);
    auto records = sdksupport::EventSink::named("analytics")->records();
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records.value().size(), 1u);
    const auto& sent = records.value()[0]["parameters"];
    EXPECT_EQ(sent.count(), 4u);
    EXPECT_EQ(sent["text"].stringOr(""), "a");
    EXPECT_EQ(sent["count"].asInt64(), 3);
    EXPECT_EQ(sent["ratio"].asDouble(), 0.5);
    EXPECT_EQ(sent["flag"].asBool(), true);
    EXPECT_FALSE(sent.asDictionary()->contains("nothing"));
    EXPECT_FALSE(sent.asDictionary()->contains("list"));
}

TEST(AnalyticsClient, ConcurrentEventsEachBecomeOneWholeLine) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                analytics::AnalyticsClient::shared().logEvent("e" + std::to_string(t), {{"i", std::to_string(i)}});
        });
    }
    for (auto& thread : threads) thread.join();
    auto records = sdksupport::EventSink::named("analytics")->records();
    ASSERT_TRUE(records.ok()) << records.error()->localizedDescription();
    EXPECT_EQ(records.value().size(), 200u);
}

}  // namespace
