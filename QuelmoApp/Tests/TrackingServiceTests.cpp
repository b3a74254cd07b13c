// The tracking facade: names and parameters brought into the form the
// analytics-event client accepts, the media-group pass-throughs, and the
// crash-reporter members the data layer calls.

#include <gtest/gtest.h>

#include <string>

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"

using quelmoapp::QMATrackingService;
using quelmoapptest::sdkRecords;

namespace {

class TrackingServiceTest : public ::testing::Test {
protected:
    void SetUp() override { sdk = quelmoapptest::useRecordingVelmarSDK(); }

    /// Logs one event and answers its record: {"event": name, "parameters": {...}}.
    foundation::Value logged(const std::string& name, const foundation::ValueDictionary& parameters) {
        QMATrackingService::sharedInstance()->firebaseLogEventWithName(name, parameters);
        auto records = sdkRecords("analytics");
        EXPECT_FALSE(records.empty());
        return records.empty() ? foundation::Value() : records.back();
    }

    std::shared_ptr<quelmoapptest::RecordingVelmarSDK> sdk;
};

TEST_F(TrackingServiceTest, EventNamesKeepAsciiLettersDigitsAndUnderscoresAndAtMost39Units) {
    const std::string letters45(45, 'a');
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"two words 9!", "twowords9"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e-x_1",
         "Grex_1"},  // umlaut, sharp s and hyphen go
        {std::string(39, 'b'), std::string(39, 'b')},
        {std::string(40, 'c'), std::string(39, 'c')},
        {letters45, letters45.substr(0, 39)},
        {"!!!", ""},  // an empty name is still logged
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logged(c.name, {})["event"].stringOr("?"), c.expected) << c.name;
        EXPECT_EQ(QMATrackingService::replaceAllSpecialChars(c.name, false, true).substr(0, 39), c.expected);
    }
    EXPECT_EQ(sdkRecords("analytics").size(), std::size(cases));
}

TEST_F(TrackingServiceTest, ParametersKeepCleanedKeysCutTextsAndNumbersAndDropEverythingElse) {
    const auto sent = logged("detailpage", {{"page type", "pdp"},
                                            {"long", std::string(100, 'x')},
                                            {"short", std::string(99, 'y')},
                                            {"rooms", 3},
                                            {"price", 2.5},
                                            {"missing", nullptr},
                                            {"list", foundation::Value::array()},
                                            {std::string(45, 'k'), "key cut"}})["parameters"];
    EXPECT_EQ(sent["pagetype"].stringOr(""), "pdp");
    EXPECT_EQ(sent["long"].stringOr(""), std::string(99, 'x'));
    EXPECT_EQ(sent["short"].stringOr(""), std::string(99, 'y'));
    EXPECT_EQ(sent["rooms"].asInt64(), 3);
    EXPECT_EQ(sent["price"].asDouble(), 2.5);
    EXPECT_EQ(sent[std::string(39, 'k')].stringOr(""), "key cut");
    ASSERT_TRUE(sent.isDictionary());
    EXPECT_FALSE(sent.asDictionary()->contains("missing"));
    EXPECT_FALSE(sent.asDictionary()->contains("list"));
    EXPECT_EQ(sent.count(), 6u);
}

TEST_F(TrackingServiceTest, OfTwoKeysThatCleanAlikeTheLaterWins) {
    const auto conformed = QMATrackingService::sharedInstance()->verifyFirebaseConformance(
        {{"list-type", "first"}, {"listtype", "second"}});
    EXPECT_EQ(conformed.size(), 1u);
    EXPECT_EQ(conformed["listtype"].stringOr(""), "second");
}

TEST_F(TrackingServiceTest, LengthsCountUtf16UnitsAndNeverSplitAPair) {
    const std::string umlaut = "\xC3\xBC";        // one unit, two bytes
    const std::string face = "\xF0\x9F\x98\x80";  // two units, four bytes
    std::string umlauts99, umlauts100;
    for (int i = 0; i < 99; ++i) umlauts99 += umlaut;
    umlauts100 = umlauts99 + umlaut;
    EXPECT_EQ(QMATrackingService::checkLengthOf(umlauts99, 100), umlauts99);
    EXPECT_EQ(QMATrackingService::checkLengthOf(umlauts100, 100), umlauts99);
    EXPECT_EQ(QMATrackingService::checkLengthOf(std::string(98, 'a') + face, 100), std::string(98, 'a'));
    EXPECT_EQ(QMATrackingService::checkLengthOf(std::string(97, 'a') + face, 100), std::string(97, 'a') + face);
    EXPECT_EQ(QMATrackingService::checkLengthOf("abc", 0), "");
}

TEST_F(TrackingServiceTest, TagEventsAndMediaGroupEventsTakeTheirOwnRoads) {
    auto& service = *QMATrackingService::sharedInstance();
    service.setSilenceTracking(true);  // read by nothing here
    service.trackToGtmForEvent("phone call", {{"event_label", "x"}});
    service.velmarTrackingTrackEventWithTopic("event", {{"StartupEvent", "cold"}});
    service.velmarTrackingTrackDetailpageForItem(nullptr);

    const auto records = sdkRecords("analytics");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["event"].stringOr(""), "phonecall");
    ASSERT_EQ(sdk->events.size(), 1u);
    EXPECT_EQ(sdk->events[0].topic, "event");
    EXPECT_EQ(sdk->events[0].payload["StartupEvent"].stringOr(""), "cold");
    EXPECT_EQ(sdk->calls, (std::vector<std::string>{"initialize quelmo 0", "disableLocationTracking"}));
}

TEST_F(TrackingServiceTest, CrashReporterMembersWriteLinesAndNonFatalErrors) {
    auto& service = *QMATrackingService::sharedInstance();
    const auto httpError = qmutils::HttpError::make("Not Found", 404);
    service.logToCrashlytics("a line");
    service.logToCrashlyticsQmError(httpError);
    service.logNonFatalToCrashlyticsQmError(httpError);
    service.logNonFatalToCrashlytics(foundation::NSError::withDescription("Other", 7, "broken"));
    service.logNonFatalToCrashlyticsQmError(foundation::NSError::withDescription("Plain", 3, "not of the shape"));
    service.logNonFatalToCrashlyticsQmError(nullptr);

    const auto records = sdkRecords("crashreporting");
    std::vector<foundation::Value> written;
    for (const auto& record : records) {
        if (record["event"].stringOr("") != "previousCrash") written.push_back(record);
    }
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[0]["line"].stringOr(""), "a line");
    EXPECT_EQ(written[1]["line"].stringOr(""), "category: HttpError code: 404 message: Not Found");
    EXPECT_EQ(written[2]["domain"].stringOr(""), "HttpError");
    EXPECT_EQ(written[2]["code"].asInt64(), 404);
    EXPECT_EQ(written[2]["description"].stringOr(""), "Not Found");
    EXPECT_EQ(written[3]["domain"].stringOr(""), "Other");
    EXPECT_EQ(written[4]["domain"].stringOr(""), "Plain");
    EXPECT_EQ(written[4]["description"].stringOr(""), "not of the shape");
}

TEST_F(TrackingServiceTest, TheDataLayerSeesTheSharedFacade) {
    EXPECT_EQ(QMATrackingService::shared(), QMATrackingService::sharedInstance());
    EXPECT_EQ(QMATrackingService::sharedInstance(), QMATrackingService::sharedInstance());
}

TEST(TrackingServiceDeathTest, ReplacingTheSharedFacadeStops) {
    EXPECT_DEATH(QMATrackingService::setShared(nullptr), "Shouldn't set newValue: nil");
}

}  // namespace
