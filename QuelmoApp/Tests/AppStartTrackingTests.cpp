// Tracking through the lifecycle, driven in the order the platform calls the
// service, observed through the recording stand-ins: the analytics events,
// the audience-measurement and monitoring records, and the crash reporter.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/AppTrackingTransparency/ATTrackingManager.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/SDKs/Monitoring/Monitoring.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/Tracking/MediaPulseHandler.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAAppStartTrackingService.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"
#include "TestSupport/ListingService.hpp"

using apptrackingtransparency::ATTrackingManager;
using Status = ATTrackingManager::AuthorizationStatus;
using quelmoapp::QMAAppStartTrackingService;
using quelmoapptest::sdkRecords;

namespace {

struct Locations {
    std::string id;
    static constexpr auto codingFields() { return std::make_tuple(foundation::field("id", &Locations::id)); }
};

class AppStartTrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useRecordingVelmarSDK();
        application = uikit::UIApplication::create();
        sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
        quelmoapp::AnalyticsEvent::setSink(sink);
        service = std::make_unique<QMAAppStartTrackingService>();
    }
    void TearDown() override { quelmoapp::AnalyticsEvent::setSink(nullptr); }

    void launch() {
        EXPECT_TRUE(service->applicationWillFinishLaunchingWithOptions(*application, foundation::Value()));
        EXPECT_TRUE(service->applicationDidFinishLaunchingWithOptions(*application, foundation::Value()));
    }

    /// Runs the main queue until what was queued on it before this call has run.
    void drainMainQueue() {
        bool ran = false;
        foundation::DispatchQueue::main()->async([&ran] { ran = true; });
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&ran] { return ran; }));
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : sink->events()) names.push_back(event.name());
        return names;
    }

    /// The audience-measurement records of one kind ("start", "hidden", "view").
    static std::vector<foundation::Value> audience(const std::string& kind) {
        std::vector<foundation::Value> found;
        for (const auto& record : sdkRecords("audiencemeasurement")) {
            if (record["event"].stringOr("") == kind) found.push_back(record);
        }
        return found;
    }

    static std::string consentLabel(const foundation::Value& record) {
        return record["publishers"][0]["labels"]["cs_ucfr"].stringOr("<none>");
    }

    std::shared_ptr<uikit::UIApplication> application;
    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink;
    std::unique_ptr<QMAAppStartTrackingService> service;
};

TEST_F(AppStartTrackingTest, WillFinishLaunchingFillsBothDataLayerSlots) {
    EXPECT_EQ(quelmodal::QMDTracking::shared(), nullptr);
    launch();
    EXPECT_EQ(quelmodal::QMDTracking::shared(), quelmoapp::QMATrackingService::shared());
    EXPECT_EQ(quelmodal::QMDFirebaseService::shared(), quelmoapp::QMAFirebase::sharedInstance());
    EXPECT_EQ(quelmoapp::qmaFirebaseShared(), quelmoapp::QMAFirebase::sharedInstance());
    EXPECT_TRUE(qmnetwork::errorLogger().has_value());
    EXPECT_TRUE(audience("view").empty());  // not authorised: no view event after launch
}

TEST_F(AppStartTrackingTest, TheFirstActivationOfAFreshInstallAsksAndHandsTheAnswerToBothTrackers) {
    ATTrackingManager::setUserDecision(Status::authorized);
    launch();
    service->applicationDidBecomeActive(*application);

    // The app-open event goes at once; the answer comes later on the main queue.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"app_open"}));
    EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(), Status::authorized);  // the prompt was shown
    EXPECT_TRUE(audience("hidden").empty());
    EXPECT_EQ(monitoring::Monitoring::shared().trackingConsent(), monitoring::TrackingConsent::pending);

    std::size_t hiddenAtConsentEvent = 99;
    sink->onSend = [&](const quelmoapp::AnalyticsEvent&) { hiddenAtConsentEvent = audience("hidden").size(); };
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return sink->events().size() == 2; }));
    EXPECT_EQ(sink->events()[1].name(), "ads");
    EXPECT_EQ(sink->events()[1].metadata()["interaction_detail"].stringOr(""), "allowed");
    EXPECT_EQ(hiddenAtConsentEvent, 0u);  // the event first, then the trackers
    ASSERT_EQ(audience("hidden").size(), 1u);
    EXPECT_EQ(consentLabel(audience("hidden")[0]), "1");
    EXPECT_EQ(monitoring::Monitoring::shared().trackingConsent(), monitoring::TrackingConsent::granted);
    EXPECT_EQ(audience("start").size(), 1u);
}

TEST_F(AppStartTrackingTest, ADeniedStatusIsAppliedOnEveryActivationWithoutAPrompt) {
    ATTrackingManager::setTrackingAuthorizationStatus(Status::denied);
    launch();
    for (int activation = 0; activation < 2; ++activation) {
        service->applicationDidBecomeActive(*application);
        service->applicationWillResignActive(*application);
    }
    drainMainQueue();
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"app_open", "app_open"}));
    const auto hidden = audience("hidden");
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(consentLabel(hidden[0]), "0");
    EXPECT_EQ(consentLabel(hidden[1]), "0");
    EXPECT_EQ(monitoring::Monitoring::shared().trackingConsent(), monitoring::TrackingConsent::notGranted);
}

TEST_F(AppStartTrackingTest, AUiTestRunNeverAsksAndAppliesTheUndeterminedStatus) {
    foundation::ProcessInfo::processInfo().setArguments({"QuelmoApp", "isUITestRunning"});
    ATTrackingManager::setUserDecision(Status::authorized);
    launch();
    service->applicationDidBecomeActive(*application);
    drainMainQueue();
    EXPECT_EQ(ATTrackingManager::trackingAuthorizationStatus(), Status::notDetermined);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"app_open"}));
    ASSERT_EQ(audience("hidden").size(), 1u);
    EXPECT_EQ(consentLabel(audience("hidden")[0]), "");
    EXPECT_EQ(monitoring::Monitoring::shared().trackingConsent(), monitoring::TrackingConsent::notGranted);
}

TEST_F(AppStartTrackingTest, ALinkOrAQuickActionSuppressesOneAppOpen) {
    ATTrackingManager::setTrackingAuthorizationStatus(Status::authorized);
    launch();
    EXPECT_EQ(audience("view").size(), 1u);  // authorised: the view event after launch

    QMAAppStartTrackingService::RestorationHandler restoration;
    EXPECT_FALSE(service->applicationContinueUserActivity(*application, nullptr, restoration));
    service->applicationDidBecomeActive(*application);
    EXPECT_TRUE(eventNames().empty());
    service->applicationDidBecomeActive(*application);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"app_open"}));

    bool completed = false;
    QMAAppStartTrackingService::ShortcutCompletionHandler completion = [&completed](bool) { completed = true; };
    service->applicationPerformActionForShortcutItem(*application, {"search", "Search", {}}, completion);
    service->applicationDidBecomeActive(*application);
    EXPECT_EQ(eventNames().size(), 1u);
    EXPECT_FALSE(completed);  // the quick action is completed elsewhere

    service->applicationContinueUserActivity(*application, nullptr, restoration);
    service->applicationWillEnterForeground(*application);  // a return switches tracking on again
    EXPECT_EQ(audience("view").size(), 2u);
    service->applicationDidBecomeActive(*application);
    EXPECT_EQ(eventNames().size(), 2u);
}

TEST_F(AppStartTrackingTest, ResignStoresTheLocalTimeTheNextAppOpenMeasuresFrom) {
    launch();
    const double before = quelmoapp::UserAccountStore::currentLocalEpochTime();
    service->applicationWillResignActive(*application);
    const double stored = quelmoapp::UserAccountStore().epochTimeIntervalAtLastLaunch();
    EXPECT_GE(stored, before);
    EXPECT_LE(stored, quelmoapp::UserAccountStore::currentLocalEpochTime());
}

TEST_F(AppStartTrackingTest, AFailedRestRequestReachesTheCrashReporterWithItsCategoryAndCode) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto listingService = started.value();
    ASSERT_TRUE(listingService->setFault({.route = "geo/locations-by-id", .status = 503, .times = 1}).ok());
    launch();

    std::promise<bool> done;
    auto future = done.get_future();
    const auto resource = qmnetwork::HttpResource<Locations>::get(
        qmnetwork::HttpEndpoint::location("geo-country-montavia"), std::nullopt);
    (void)qmnetwork::URLSessionQMSession::shared()->load<Locations>(
        resource, [&done](foundation::Result<Locations> result) { done.set_value(result.ok()); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(future.get());

    std::vector<foundation::Value> nonFatal;
    for (const auto& record : sdkRecords("crashreporting")) {
        if (record["event"].stringOr("") == "nonFatal") nonFatal.push_back(record);
    }
    ASSERT_EQ(nonFatal.size(), 1u);
    EXPECT_EQ(nonFatal[0]["domain"].stringOr(""), "HttpError");
    EXPECT_EQ(nonFatal[0]["code"].asInt64(), 503);
    EXPECT_TRUE(listingService->stop().ok());
}

TEST(AppStartTrackingDeathTest, ReplacingTheRemoteConfigurationSlotStops) {
    EXPECT_DEATH(quelmoapp::setQMAFirebaseShared(nullptr), "Shouldn't set newValue: nil");
}

}  // namespace
