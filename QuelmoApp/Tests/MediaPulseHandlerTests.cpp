// The audience measurement: the publisher with its labels, the consent label
// per authorisation status, and the hidden and view events.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/SDKs/AudienceMeasurement/AudienceMeasurement.hpp"
#include "QuelmoApp/Classes/Core/Tracking/MediaPulseHandler.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"

using quelmoapp::MediaPulseHandler;
using Status = apptrackingtransparency::ATTrackingManager::AuthorizationStatus;
using quelmoapptest::sdkRecords;

namespace {

TEST(MediaPulseHandler, SetupRegistersThePublisherWithItsLabelsAndStartsTheClient) {
    MediaPulseHandler handler;
    handler.setup();
    handler.notifyViewEvent();
    const auto records = sdkRecords("audiencemeasurement");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["event"].stringOr(""), "start");
    const auto& publisher = records[1]["publishers"][0];
    EXPECT_EQ(records[1]["event"].stringOr(""), "view");
    EXPECT_EQ(publisher["publisherId"].stringOr(""), MediaPulseHandler::publisherId());
    EXPECT_EQ(MediaPulseHandler::publisherId().size(), 8u);
    const auto brand = publisher["labels"]["mp_brand"].stringOr("");
    EXPECT_FALSE(brand.empty());
    EXPECT_EQ(publisher["labels"]["ns_ap_an"].stringOr(""), brand + " | App");
    EXPECT_EQ(publisher["labels"]["mp_v"].stringOr(""), "10.12.0");
    EXPECT_EQ(publisher["labels"]["mp_tax"].stringOr(""), "441");
    EXPECT_EQ(MediaPulseHandler::persistentLabels("b").size(), 4u);

    handler.setup();  // every activation registers and starts again; the publisher is replaced
    EXPECT_EQ(audiencemeasurement::Analytics::shared().configuration()->publishers().size(), 1u);
}

TEST(MediaPulseHandler, TheConsentLabelFollowsTheStatusAndAnUnknownStatusDoesNothing) {
    MediaPulseHandler handler;
    handler.setup();
    const std::vector<std::pair<std::uint64_t, std::string>> cases{{0, ""}, {1, ""}, {2, "0"}, {3, "1"}};
    for (const auto& [raw, label] : cases) {
        handler.updateUserConsent(static_cast<Status>(raw));
        const auto records = sdkRecords("audiencemeasurement");
        EXPECT_EQ(records.back()["event"].stringOr(""), "hidden") << raw;
        EXPECT_EQ(records.back()["publishers"][0]["labels"]["cs_ucfr"].stringOr("?"), label) << raw;
    }
    const auto before = sdkRecords("audiencemeasurement").size();
    handler.updateUserConsent(static_cast<Status>(7));
    EXPECT_EQ(sdkRecords("audiencemeasurement").size(), before);
    EXPECT_EQ(audiencemeasurement::Analytics::shared()
                  .configuration()
                  ->publisherConfiguration(MediaPulseHandler::publisherId())
                  ->persistentLabels()
                  .at("cs_ucfr"),
              "1");
    EXPECT_EQ(MediaPulseHandler::consentLabelValue(static_cast<Status>(4)), std::nullopt);
}

TEST(MediaPulseHandler, AConsentBeforeSetupWritesNoLabelYetSendsTheHiddenEvent) {
    MediaPulseHandler handler;
    handler.updateUserConsent(Status::denied);
    const auto records = sdkRecords("audiencemeasurement");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["event"].stringOr(""), "hidden");
    EXPECT_EQ(records[0]["publishers"].count(), 0u);
}

}  // namespace
