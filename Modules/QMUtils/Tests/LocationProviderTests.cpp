#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Modules/QMUtils/Sources/QMUtils/LocationProvider/LocationProvider.hpp"
#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using corelocation::CLAuthorizationStatus;
using corelocation::CLLocation;
using corelocation::CLLocationSource;
using qmutils::LocationProvider;
using qmutils::LocationProviderAuthStatus;
using qmutils::LocationProviding;

class RecordingDelegate : public qmutils::LocationProviderDelegate {
public:
    void locationProviderDidChangeAuthorization(LocationProviderAuthStatus status) override {
        statuses.push_back(status);
    }
    void locationProvider(LocationProviding& provider, const std::vector<CLLocation>& didUpdateLocations) override {
        providers.push_back(&provider);
        batches.push_back(didUpdateLocations);
    }
    std::vector<LocationProviderAuthStatus> statuses;
    std::vector<LocationProviding*> providers;
    std::vector<std::vector<CLLocation>> batches;
    std::shared_ptr<LocationProvider> ownedProvider;  // a picker keeps its provider
};

CLLocation fix(double latitude, double longitude, double seconds) {
    return CLLocation({latitude, longitude}, 420, 8, 4, 180, 0.5,
                      foundation::Date(foundation::ManualClock::defaultStartSinceReferenceDate + seconds));
}

class LocationProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = &quelmo::test::useManualClock();
        foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{17, 4, 0});
    }
    void settle() { clock_->advance(0); }

    foundation::ManualClock* clock_ = nullptr;
    CLLocationSource& source_ = CLLocationSource::shared();
};

TEST_F(LocationProviderTest, FivePlatformStatesAndUnknownCodesMapToThree) {
    struct Case {
        std::int32_t raw;
        LocationProviderAuthStatus expected;
    };
    // Consecutive codes differ, so each one is a change the platform reports.
    const Case cases[] = {
        {1, LocationProviderAuthStatus::denied},  {3, LocationProviderAuthStatus::granted},
        {2, LocationProviderAuthStatus::denied},  {4, LocationProviderAuthStatus::granted},
        {0, LocationProviderAuthStatus::pending}, {5, LocationProviderAuthStatus::pending},
        {4, LocationProviderAuthStatus::granted}, {-1, LocationProviderAuthStatus::pending},
    };
    auto provider = LocationProvider::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    provider->setDelegate(delegate);
    settle();
    for (const auto& c : cases) {
        source_.setAuthorizationStatus(static_cast<CLAuthorizationStatus>(c.raw));
        // A provider made now reads the same mapping during construction.
        EXPECT_EQ(LocationProvider::create()->authorizationStatus(), c.expected) << "code " << c.raw;
        delegate->statuses.clear();
        settle();
        EXPECT_EQ(provider->authorizationStatus(), c.expected) << "code " << c.raw;
        EXPECT_EQ(delegate->statuses, std::vector<LocationProviderAuthStatus>{c.expected}) << "code " << c.raw;
    }
}

TEST_F(LocationProviderTest, BeforeVersion14EveryStatusReadsGranted) {
    foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{13, 7, 0});
    source_.setAuthorizationStatus(CLAuthorizationStatus::denied);
    auto provider = LocationProvider::create();
    EXPECT_EQ(provider->authorizationStatus(), LocationProviderAuthStatus::granted);
    auto delegate = std::make_shared<RecordingDelegate>();
    provider->setDelegate(delegate);
    source_.setAuthorizationStatus(CLAuthorizationStatus::restricted);
    settle();
    EXPECT_EQ(provider->authorizationStatus(), LocationProviderAuthStatus::granted);
    EXPECT_EQ(delegate->statuses, (std::vector<LocationProviderAuthStatus>(2, LocationProviderAuthStatus::granted)));
}

TEST_F(LocationProviderTest, ANewProviderIsPendingAndTheDelegateHearsEveryCallbackEvenUnchanged) {
    auto provider = LocationProvider::create();
    EXPECT_EQ(provider->authorizationStatus(), LocationProviderAuthStatus::pending);
    auto delegate = std::make_shared<RecordingDelegate>();
    provider->setDelegate(delegate);
    settle();  // the report made when the provider became the manager's delegate
    EXPECT_EQ(delegate->statuses, std::vector<LocationProviderAuthStatus>{LocationProviderAuthStatus::pending});

    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    settle();
    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedAlways);  // still granted
    settle();
    EXPECT_EQ(delegate->statuses, (std::vector<LocationProviderAuthStatus>{LocationProviderAuthStatus::pending,
                                                                           LocationProviderAuthStatus::granted,
                                                                           LocationProviderAuthStatus::granted}));
    EXPECT_EQ(provider->authorizationStatus(), LocationProviderAuthStatus::granted);
}

TEST_F(LocationProviderTest, AWrittenStatusStaysUntilTheNextCallback) {
    auto provider = LocationProvider::create();
    provider->setAuthorizationStatus(LocationProviderAuthStatus::denied);
    EXPECT_EQ(provider->authorizationStatus(), LocationProviderAuthStatus::denied);
    settle();
    EXPECT_EQ(provider->authorizationStatus(), LocationProviderAuthStatus::pending);
}

TEST_F(LocationProviderTest, BatchesReachTheDelegateUnchangedWhileUpdatesRun) {
    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    auto provider = LocationProvider::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    provider->setDelegate(delegate);
    provider->startUpdating();
    const std::vector<CLLocation> batch{fix(47.37, 8.54, -3), fix(46.95, 7.44, -2), fix(46.2, 6.14, -1)};
    source_.deliverLocations(batch);
    settle();
    ASSERT_EQ(delegate->batches.size(), 1u);
    EXPECT_EQ(delegate->batches[0], batch);
    EXPECT_EQ(delegate->providers[0], static_cast<LocationProviding*>(provider.get()));

    provider->stopUpdating();
    source_.deliverLocations({fix(45.0, 9.0, 0)});
    settle();
    EXPECT_EQ(delegate->batches.size(), 1u);
}

TEST_F(LocationProviderTest, WithoutADelegateTheStatusStillUpdatesAndBatchesAreDropped) {
    auto provider = LocationProvider::create();
    provider->startUpdating();
    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    source_.deliverLocations({fix(47.0, 8.0, 0)});
    settle();
    EXPECT_EQ(provider->authorizationStatus(), LocationProviderAuthStatus::granted);

    // Set afterwards, the delegate hears only what comes next.
    auto delegate = std::make_shared<RecordingDelegate>();
    provider->setDelegate(delegate);
    settle();
    EXPECT_TRUE(delegate->batches.empty());
    EXPECT_TRUE(delegate->statuses.empty());
}

TEST_F(LocationProviderTest, RequestAuthorizationAsksForWhenInUseOnly) {
    auto provider = LocationProvider::create();
    provider->requestAuthorization();
    provider->requestAuthorization();
    using Request = CLLocationSource::AuthorizationRequest;
    EXPECT_EQ(source_.authorizationRequests(), (std::vector<Request>{Request::whenInUse, Request::whenInUse}));
}

TEST_F(LocationProviderTest, ADelegateThatOwnsItsProviderLeavesNoCycle) {
    std::weak_ptr<LocationProvider> weakProvider;
    std::weak_ptr<RecordingDelegate> weakDelegate;
    {
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->ownedProvider = LocationProvider::create();
        delegate->ownedProvider->setDelegate(delegate);
        weakProvider = delegate->ownedProvider;
        weakDelegate = delegate;
        settle();
        EXPECT_EQ(delegate->statuses.size(), 1u);
    }
    EXPECT_TRUE(weakDelegate.expired());
    EXPECT_TRUE(weakProvider.expired());
    // Reports still on their way find neither.
    source_.setAuthorizationStatus(CLAuthorizationStatus::denied);
    settle();
}

}  // namespace
