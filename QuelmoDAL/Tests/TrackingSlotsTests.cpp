/*
 * Checks the static slots that hold the shared tracking and the shared remote configuration. A
 * slot starts empty, owns what is installed and releases it when set to null. The first test needs
 * both slots empty when it starts and empties them again at its end.
 */
#include <gtest/gtest.h>

#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"
#include "QuelmoDAL/Tests/RecordingTracking.hpp"

namespace {

using quelmodal::QMDFirebaseService;
using quelmodal::QMDTracking;
using quelmodaltest::RecordingTracking;

class FixedRemoteConfiguration : public quelmodal::QMDFirebaseServiceInterface {
public:
    // Only "AB_limit" and, below, "AB_on" have a value; other keys give 0 or false.
    std::uint64_t remoteConfigIntegerValue(const std::string& key) override { return key == "AB_limit" ? 7 : 0; }
    bool remoteConfigBoolValue(const std::string& key) override { return key == "AB_on"; }
    bool newStartScreenEnabled() const override { return true; }
    std::optional<std::string> HomefeedSpotlightItems() const override { return "[]"; }
    bool createAdsURLEnabled() const override { return false; }
    bool syncAlertsEnabled() const override { return true; }
    bool sneakyAlertsEnabled() const override { return false; }
    std::optional<std::string> companyName() const override { return std::nullopt; }
    std::optional<std::string> privacyPolicyUpdateNotice() const override { return std::nullopt; }
    bool sellerLeadEnabled() const override { return true; }
    bool financialAdvisoryEnabled() const override { return false; }
};

TEST(TrackingSlots, StartEmptyHoldTheInstalledImplementationAndEmptyAgain) {
    EXPECT_EQ(QMDTracking::shared(), nullptr);
    EXPECT_EQ(QMDFirebaseService::shared(), nullptr);

    // A weak pointer observes without owning. Once the inner block drops the local pointer, only
    // the slot keeps the object alive.
    std::weak_ptr<RecordingTracking> watched;
    {
        auto tracking = std::make_shared<RecordingTracking>();
        watched = tracking;
        QMDTracking::setShared(tracking);
        QMDFirebaseService::setShared(std::make_shared<FixedRemoteConfiguration>());
    }
    // The slot keeps its implementation alive while it is installed.
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(QMDTracking::shared(), watched.lock());
    QMDTracking::shared()->logToCrashlytics("mapping failed");
    QMDTracking::shared()->setSilenceTracking(true);
    // Switching the silence flag is not recorded as a call, so the log entry stands alone.
    EXPECT_EQ(watched.lock()->calls(), std::vector<std::string>{"log mapping failed"});
    EXPECT_TRUE(watched.lock()->silenceTracking());

    // This copy keeps the configuration alive beyond the emptying of its slot, so release is
    // checked for the tracking only.
    auto remote = QMDFirebaseService::shared();
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->remoteConfigIntegerValue("AB_limit"), 7u);
    EXPECT_TRUE(remote->remoteConfigBoolValue("AB_on"));

    QMDTracking::setShared(nullptr);
    QMDFirebaseService::setShared(nullptr);
    EXPECT_EQ(QMDTracking::shared(), nullptr);
    EXPECT_EQ(QMDFirebaseService::shared(), nullptr);
    EXPECT_TRUE(watched.expired());
}

TEST(TrackingSlots, HolderKeepsItsOwnSilenceFlagAndItsPlaceholdersStopTheProgram) {
    QMDTracking holder;
    EXPECT_FALSE(holder.silenceTracking());
    holder.setSilenceTracking(true);
    EXPECT_TRUE(holder.silenceTracking());
    // EXPECT_DEATH runs the call in a child process and matches its error output, so the test
    // itself continues.
    EXPECT_DEATH(holder.logToCrashlytics("never"), "Fatal error");
    EXPECT_DEATH(QMDFirebaseService().syncAlertsEnabled(), "Fatal error");
}

}  // namespace
