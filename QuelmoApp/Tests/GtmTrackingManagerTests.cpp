// The tag-parameter manager: page steps with their stored sets and one-time
// keys, and fastlane events, as the analytics-event client receives them.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "QMCore/Categories/Date+Additions.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"

using quelmoapp::QMAGtmParameters;
using quelmoapp::QMAGtmTrackingManager;
using quelmoapp::QMAGtmTrackingManagerUsage;
using quelmoapptest::sdkRecords;

namespace {

const std::set<std::string> universalKeys{"device_model_name", "session_id", "visitorID", "clientside_timestamp",
                                          "page_type"};

/// A page that records what it was asked and adds one parameter.
class RecordingPage final : public quelmoapp::QMATrackablePage {
public:
    std::vector<QMAGtmParameters> asked;
    QMAGtmParameters added;

    QMAGtmParameters addAdditionalPageSpecificGtmTrackingParameters(QMAGtmTrackingManagerUsage,
                                                                    QMAGtmParameters params) override {
        asked.push_back(params);
        for (const auto& [key, value] : added) params[key] = value;
        return params;
    }
};

std::set<std::string> keysOf(const QMAGtmParameters& parameters) {
    std::set<std::string> keys;
    for (const auto& [key, value] : parameters) keys.insert(key);
    return keys;
}

std::set<std::string> keysOf(const foundation::Value& dictionary) {
    std::set<std::string> keys;
    if (const auto* entries = dictionary.asDictionary()) {
        for (const auto& key : entries->keys()) keys.insert(key);
    }
    return keys;
}

std::set<std::string> withUniversal(std::set<std::string> keys) {
    keys.insert(universalKeys.begin(), universalKeys.end());
    return keys;
}

class GtmTrackingManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useRecordingVelmarSDK();
        manager = std::make_shared<QMAGtmTrackingManager>(quelmoapp::QMATrackingService::shared());
        page = std::make_shared<RecordingPage>();
        before = qmcore::unixTimestamp(foundation::Date::now());
    }

    /// The timestamp text is a current time in milliseconds.
    void expectCurrentTimestamp(const std::string& text) {
        const auto after = qmcore::unixTimestamp(foundation::Date::now());
        const auto value = std::stoll(text);
        EXPECT_GE(value, before);
        EXPECT_LE(value, after);
    }

    std::shared_ptr<QMAGtmTrackingManager> manager;
    std::shared_ptr<RecordingPage> page;
    std::int64_t before = 0;
};

TEST_F(GtmTrackingManagerTest, AResultListStepSendsNothingAndStoresThePagesUniversalAndEmptyOneTimeKeys) {
    manager->initializeGtmTracking(QMAGtmTrackingManagerUsage::resultList, page, {{"search_term_geo", "Belasco"}});

    EXPECT_TRUE(sdkRecords("analytics").empty());
    ASSERT_EQ(page->asked.size(), 1u);
    const auto& stored = manager->storedSrpGtmParameters();
    EXPECT_EQ(keysOf(stored), withUniversal({"search_term_geo", "screen_string", "referral_string"}));
    EXPECT_EQ(stored.at("search_term_geo"), "Belasco");
    EXPECT_EQ(stored.at("screen_string"), "");
    EXPECT_EQ(stored.at("referral_string"), "");
    EXPECT_EQ(stored.at("device_model_name"), qmcore::machineModel());
    EXPECT_EQ(stored.at("visitorID"), quelmoapp::AnalyticsEvent::visitorId());
    EXPECT_EQ(stored.at("page_type"), "");  // no page type known yet
    expectCurrentTimestamp(stored.at("clientside_timestamp"));
    EXPECT_TRUE(manager->storedPdpGtmParameters().empty());
}

TEST_F(GtmTrackingManagerTest, AStoredScreenStringIsPickedUpOnceAndAnEmptyOneLeavesTheCallersValue) {
    manager->setStoredSrpGtmParameters({{"screen_string", "map"}, {"referral_string", ""}});
    manager->initializeGtmTracking(QMAGtmTrackingManagerUsage::resultList, page,
                                   {{"screen_string", "list"}, {"referral_string", "push"}});
    manager->initializeGtmTracking(QMAGtmTrackingManagerUsage::resultList, page, {{"screen_string", "list"}});

    ASSERT_EQ(page->asked.size(), 2u);
    EXPECT_EQ(page->asked[0].at("screen_string"), "map");
    EXPECT_EQ(page->asked[0].at("referral_string"), "push");
    EXPECT_EQ(page->asked[1].at("screen_string"), "list");
    EXPECT_EQ(page->asked[1].at("referral_string"), "");
    EXPECT_EQ(manager->storedSrpGtmParameters().at("screen_string"), "");
}

TEST_F(GtmTrackingManagerTest, APhoneCallStepSendsItsEventAndChangesNoStoredSet) {
    page->added = {{"listing_id", "4711"}};
    manager->initializeGtmTracking(QMAGtmTrackingManagerUsage::phoneCall, page, {{"phone_call_type", "lister-phone"}});

    const auto records = sdkRecords("analytics");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["event"].stringOr(""), "phonecall");
    const auto& sent = records[0]["parameters"];
    EXPECT_EQ(keysOf(sent), withUniversal({"phone_call_type", "screen_string", "referral_string", "listing_id"}));
    EXPECT_EQ(sent["listing_id"].stringOr(""), "4711");
    EXPECT_EQ(sent["screen_string"].stringOr("?"), "");
    EXPECT_TRUE(manager->storedSrpGtmParameters().empty());
    EXPECT_TRUE(manager->storedPdpGtmParameters().empty());
}

TEST_F(GtmTrackingManagerTest, ADetailPageStepReplacesTheTimestampKeepsTheCallersPageTypeAndClearsLinkKeys) {
    const quelmoapp::AnalyticsEvent screen("screen_srp", {{"page_type", "srp"}});  // the event model's page type
    manager->setStoredPdpGtmParameters({{"subscription_id", "s1"}, {"notification_id", "n1"}, {"kept", "yes"}});

    manager->initializeGtmTracking(QMAGtmTrackingManagerUsage::detailPage, page,
                                   {{"clientside_timestamp", "1"}, {"page_type", "custom"}});
    EXPECT_EQ(quelmoapp::QMAGtmTrackingManager::universalTrackingParameters().at("page_type"), "srp");

    const auto records = sdkRecords("analytics");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["event"].stringOr(""), "detailpage");
    const auto& sent = records[0]["parameters"];
    expectCurrentTimestamp(sent["clientside_timestamp"].stringOr("0"));
    EXPECT_EQ(sent["page_type"].stringOr(""), "custom");
    EXPECT_FALSE(sent.asDictionary()->contains("kept"));  // the stored set is not sent

    const auto& stored = manager->storedPdpGtmParameters();
    EXPECT_EQ(stored.count("subscription_id"), 0u);
    EXPECT_EQ(stored.count("notification_id"), 0u);
    EXPECT_EQ(stored.at("kept"), "yes");
    EXPECT_EQ(stored.at("page_type"), "custom");
}

TEST_F(GtmTrackingManagerTest, TheSharedManagersDetailPageStepEmptiesTheKeptDeepLinkAndOtherStepsKeepIt) {
    auto& links = quelmoapp::QMADeepLinkManager::sharedInstance();
    const auto& shared = QMAGtmTrackingManager::sharedInstance();
    links.setDeepLinkDetailPageUrlForGtmTracking("https://www.quelmo.example/web/en/rent/3000000001");

    shared->initializeGtmTracking(QMAGtmTrackingManagerUsage::resultList, page, {});
    shared->initializeGtmTracking(QMAGtmTrackingManagerUsage::phoneCall, page, {});
    EXPECT_TRUE(links.deepLinkDetailPageUrlForGtmTracking()) << "only a detail page's step ends the link";

    shared->initializeGtmTracking(QMAGtmTrackingManagerUsage::detailPage, page, {});
    EXPECT_FALSE(links.deepLinkDetailPageUrlForGtmTracking());
}

TEST_F(GtmTrackingManagerTest, StoringMergesWithTheNewValuesWinningAndUsagesWithoutASetIgnoreIt) {
    manager->storeGtmParameters(QMAGtmTrackingManagerUsage::detailPageSecond, {{"a", "1"}, {"b", "1"}});
    manager->storeGtmParameters(QMAGtmTrackingManagerUsage::detailPage, {{"b", "2"}});
    manager->storeGtmParameters(QMAGtmTrackingManagerUsage::interaction, {{"c", "3"}});
    EXPECT_EQ(manager->storedPdpGtmParameters(), (QMAGtmParameters{{"a", "1"}, {"b", "2"}}));
    EXPECT_TRUE(manager->storedSrpGtmParameters().empty());
}

TEST_F(GtmTrackingManagerTest, FastlaneEventsCarryCategoryActionLabelAndTheUniversalKeys) {
    const quelmoapp::AnalyticsEvent swipe("favSwipeLeading", {{"label", "leading"}});
    manager->fastlaneCellSwipe(swipe);
    manager->fastlaneButtonClick("share", QMAGtmParameters{{"event_category", "other"}, {"extra", "y"}});
    manager->trackFastlaneGtm("menu", std::optional<std::string>("cell"), std::nullopt,
                              std::optional<std::string>("x"));

    const auto records = sdkRecords("analytics");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["event"].stringOr(""), "favSwipeLeading");
    EXPECT_EQ(keysOf(records[0]["parameters"]), withUniversal({"event_category", "event_action", "event_label"}));
    EXPECT_EQ(records[0]["parameters"]["event_category"].stringOr(""), "cell");
    EXPECT_EQ(records[0]["parameters"]["event_action"].stringOr(""), "swipe");
    EXPECT_EQ(records[0]["parameters"]["event_label"].stringOr(""), "leading");

    EXPECT_EQ(keysOf(records[1]["parameters"]), withUniversal({"event_category", "event_action", "extra"}));
    EXPECT_EQ(records[1]["parameters"]["event_category"].stringOr(""), "button");
    EXPECT_EQ(records[1]["parameters"]["event_action"].stringOr(""), "click");

    EXPECT_EQ(keysOf(records[2]["parameters"]), withUniversal({"event_category", "event_label"}));
}

TEST_F(GtmTrackingManagerTest, TheEnumerationsHaveTheirRawValues) {
    EXPECT_EQ(rawValue(QMAGtmTrackingManagerUsage::clickThroughSecond), 6);
    EXPECT_EQ(quelmoapp::gtmTrackingManagerUsageFromRawValue(7), std::nullopt);
    EXPECT_EQ(quelmoapp::gtmTrackingManagerLeadTypeFromRawValue(3),
              quelmoapp::QMAGtmTrackingManagerLeadType::stickyButtonFavs);
    EXPECT_EQ(manager->pageLeadType(), quelmoapp::QMAGtmTrackingManagerLeadType::unset);
    EXPECT_EQ(manager->numberLeads(), "1");
}

TEST(GtmTrackingManagerDeathTest, APageStepWithoutAPageStops) {
    EXPECT_DEATH(
        {
            quelmoapptest::useRecordingVelmarSDK();
            auto manager = std::make_shared<QMAGtmTrackingManager>(quelmoapp::QMATrackingService::shared());
            manager->initializeGtmTracking(QMAGtmTrackingManagerUsage::phoneCall, nullptr, {});
        },
        "Crash if trackablePage not defined!");
}

}  // namespace
