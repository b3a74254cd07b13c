// The media-group tracker: its start, the gating of every send, and the
// detail-page payload of stored listings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAVelmarTracking.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"

using quelmoapp::QMAVelmarTracking;
using quelmoapptest::RecordingVelmarSDK;
using quelmoapptest::TrackingRemoteConfigStub;

namespace {

foundation::Date localNoon(long year, long month, long day) {
    foundation::DateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    components.hour = 12;
    return *foundation::Calendar::current().date(components);
}

class VelmarTrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        sdk = std::make_shared<RecordingVelmarSDK>();
        remoteConfig = std::make_shared<TrackingRemoteConfigStub>();
    }

    std::shared_ptr<quelmodal::QMDEItem> listing() {
        auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*store->managedObjectContext());
        item->setAdvID("4711");
        item->setOfferTypeValue("RENT");
        item->setSellingPrice(1850);
        item->setObjectCategory("APPT");
        item->setNumberRooms(4.5);
        item->setPropertyStreet("Lindenweg 3");
        item->setPropertyZIP("8001");
        item->setPropertyCityname("Belasco");
        item->setSurfaceLiving(81);
        item->setAvailableFrom(localNoon(2024, 12, 30));
        item->setYearBuilt(1998);
        return item;
    }

    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<RecordingVelmarSDK> sdk;
    std::shared_ptr<TrackingRemoteConfigStub> remoteConfig;
};

TEST_F(VelmarTrackingTest, ARentalListingGivesTheDetailPagePayloadInOrder) {
    QMAVelmarTracking tracker(sdk, remoteConfig);
    tracker.velmarTrackingTrackDetailpageForItem(listing());

    ASSERT_EQ(sdk->events.size(), 1u);
    EXPECT_EQ(sdk->events[0].topic, "pdp");
    const auto& payload = sdk->events[0].payload;
    const std::vector<std::pair<std::string, std::string>> expected{
        {"kvressourceId", "4711"},   {"kvpagetype", "pdp"},
        {"kvnav1", "rent"},          {"kvrentalprice", "1850"},
        {"kvpurchaseprice", ""},     {"kvnav2", "search"},
        {"kvobjecttype", "APPT,"},   {"kvroom", "4.5"},
        {"kvstreet", "Lindenweg 3"}, {"kvzip", "8001"},
        {"kvplace", "Belasco"},      {"kvcanton", ""},
        {"kvsurfaceliving", "81"},   {"kvavailablefrom", "30.12.2024"},
        {"kvyearbuilt", "1998"}};
    ASSERT_EQ(payload.size(), expected.size() + 16);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(payload.entryAt(i).key, expected[i].first) << i;
        EXPECT_EQ(payload.entryAt(i).value.stringOr("?"), expected[i].second) << expected[i].first;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(payload.entryAt(expected.size() + i).key, quelmoapp::kVelmarTrackingEquipmentDetailpageArray[i]);
        EXPECT_EQ(payload.entryAt(expected.size() + i).value.stringOr(""), "false");
    }
}

TEST_F(VelmarTrackingTest, ASaleMovesThePriceAndMissingFieldsLeaveTheirKeysEmptyOrOut) {
    auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*store->managedObjectContext());
    item->setOfferTypeValue("BUY");
    item->setSellingPrice(1850);
    item->setNumberRooms(0.5);
    item->setAvailableFrom(localNoon(2025, 1, 31));
    const auto payload = QMAVelmarTracking::detailpageMappingWithItem(*item);

    EXPECT_EQ(payload["kvnav1"].stringOr(""), "buy");
    EXPECT_EQ(payload["kvrentalprice"].stringOr("?"), "");
    EXPECT_EQ(payload["kvpurchaseprice"].stringOr(""), "1850");
    EXPECT_EQ(payload["kvroom"].stringOr("?"), "");
    EXPECT_EQ(payload["kvobjecttype"].stringOr("?"), "");
    EXPECT_EQ(payload["kvavailablefrom"].stringOr(""), "31.01.2025");
    EXPECT_EQ(payload["kvsurfaceliving"].stringOr("?"), "");
    for (auto key : {"kvressourceId", "kvstreet", "kvzip", "kvplace"}) EXPECT_FALSE(payload.contains(key)) << key;
    EXPECT_TRUE(payload.contains("kvcanton"));
    EXPECT_EQ(payload.size(), 11u + 16u);

    item->setAvailableFrom(std::nullopt);
    EXPECT_EQ(QMAVelmarTracking::detailpageMappingWithItem(*item)["kvavailablefrom"].stringOr("?"), "");
}

TEST(VelmarTrackingNumberText, EmptyAtZeroOrLessElseTheShortestDecimalText) {
    const std::vector<std::pair<std::optional<double>, std::string>> cases{
        {std::nullopt, ""}, {0.0, ""},    {0.5, ""},        {-3.0, ""},
        {1.0, "1"},         {3.5, "3.5"}, {2500.0, "2500"}, {12500000.0, "12500000"}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(QMAVelmarTracking::velmarTrackingNumberAsString(number), text) << number.value_or(-1);
    EXPECT_EQ(QMAVelmarTracking::velmarTrackingString(std::nullopt), "");
    EXPECT_EQ(QMAVelmarTracking::velmarTrackingString("x"), "x");
}

TEST_F(VelmarTrackingTest, TheStartTurnsLocationOffAndOptsOutWhenTheRemoteConfigurationAsks) {
    QMAVelmarTracking first(sdk, remoteConfig);
    EXPECT_EQ(sdk->calls, (std::vector<std::string>{"initialize quelmo 0", "disableLocationTracking"}));

    sdk->calls.clear();
    remoteConfig->velmarDisabled = true;
    QMAVelmarTracking second(sdk, remoteConfig);
    EXPECT_EQ(sdk->calls, (std::vector<std::string>{"initialize quelmo 0", "disableLocationTracking", "optOut"}));
}

TEST_F(VelmarTrackingTest, TheSwitchOffFlagStartsNothingAndGatesEverySendAnew) {
    remoteConfig->values["QMAVelmarTrackingSwitchOffFlag"] = true;
    QMAVelmarTracking tracker(sdk, remoteConfig);
    tracker.velmarTrackingTrackEventWithTopic("event", {{"StartupEvent", "cold"}});
    tracker.velmarTrackingTrackDetailpageForItem(listing());
    EXPECT_TRUE(sdk->calls.empty());
    EXPECT_TRUE(sdk->events.empty());
    EXPECT_TRUE(tracker.velmarTrackingOffFlag());

    remoteConfig->values["QMAVelmarTrackingSwitchOffFlag"] = false;
    tracker.velmarTrackingTrackEventWithTopic("event", {{"StartupEvent", "warm"}});
    ASSERT_EQ(sdk->events.size(), 1u);  // the SDK itself ignores it until started
    EXPECT_TRUE(sdk->calls.empty());
}

TEST_F(VelmarTrackingTest, AThrowingStartSilencesTheRun) {
    sdk->throwOnStart = true;
    remoteConfig->velmarDisabled = true;
    QMAVelmarTracking tracker(sdk, remoteConfig);
    EXPECT_TRUE(tracker.velmarTrackingInitializationErrorFlag());
    EXPECT_EQ(sdk->calls, (std::vector<std::string>{"initialize quelmo 0"}));  // the later steps are skipped
    tracker.velmarTrackingTrackEventWithTopic("event", {});
    tracker.velmarTrackingTrackDetailpageForItem(listing());
    tracker.velmarTrackingTrackDetailpageForItem(nullptr);
    EXPECT_TRUE(sdk->events.empty());
    EXPECT_TRUE(tracker.velmarTrackingOffFlag());
}

TEST(VelmarTrackingSharedDeathTest, DependenciesAfterTheFirstUseStop) {
    EXPECT_DEATH(
        {
            quelmoapptest::useRecordingVelmarSDK();
            QMAVelmarTracking::sharedInstance();
            quelmoapptest::useRecordingVelmarSDK();
        },
        "the shared tracker already exists");
}

}  // namespace
