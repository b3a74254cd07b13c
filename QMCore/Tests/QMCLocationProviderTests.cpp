#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLError.hpp"
#include "Platform/CoreLocation/CLGeocoder.hpp"
#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QMCore/Classes/QMCLocationProvider.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using corelocation::CLAuthorizationStatus;
using corelocation::CLError;
using corelocation::CLGeocodeResult;
using corelocation::CLLocation;
using corelocation::CLLocationSource;
using corelocation::CLPlacemark;
using qmcore::QMCLocationProvider;

constexpr const char* kStoredStatusKey = "LocationAuthorizationSettingChangeInteger";

CLAuthorizationStatus status(int raw) { return static_cast<CLAuthorizationStatus>(raw); }

CLLocation fix(double latitude, double longitude) {
    return CLLocation({latitude, longitude}, 430, 6, 4, -1, -1,
                      foundation::Date(foundation::ManualClock::defaultStartSinceReferenceDate));
}

CLPlacemark place(std::string postalCode, std::string locality) {
    CLPlacemark placemark;
    placemark.location = fix(47.0, 8.0);
    placemark.postalCode = std::move(postalCode);
    placemark.locality = std::move(locality);
    return placemark;
}

// Keeps every reply until the test answers it.
class HeldGeocoding : public corelocation::CLGeocodingSource {
public:
    void reverseGeocodeLocation(const CLLocation& location, Reply reply) override {
        reversed.push_back(location);
        replies.push_back(std::move(reply));
    }
    void geocodeAddressString(const std::string& address, Reply reply) override {
        addresses.push_back(address);
        replies.push_back(std::move(reply));
    }
    std::vector<CLLocation> reversed;
    std::vector<std::string> addresses;
    std::vector<Reply> replies;
};

// What the application's handlers and tracking block saw.
struct Calls {
    int action = 0;
    int serviceHandler = 0;
    int authorizationHandler = 0;
    std::vector<std::string> categories;
};

// One answer of a geocoding call; `answered` tells a nil answer from none yet.
struct PlacemarkAnswer {
    bool answered = false;
    std::optional<CLPlacemark> placemark;
    QMCLocationProvider::PlacemarkCompletion completion() {
        return [this](std::optional<CLPlacemark> p) {
            answered = true;
            placemark = std::move(p);
        };
    }
};

class QMCLocationProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = &quelmo::test::useManualClock();
        corelocation::CLGeocoder::setGeocodingSource(geocoding_);
    }
    void TearDown() override { corelocation::CLGeocoder::setGeocodingSource(nullptr); }

    void settle() { clock_->advance(0); }

    // The shared instance with the application's handlers, after the report made
    // when it became the manager's delegate.
    QMCLocationProvider& provider() {
        auto& provider = *QMCLocationProvider::sharedInstance();
        provider.setNoLocationServiceHandler([this] { ++calls_.serviceHandler; });
        provider.setNoLocationAuthorizationHandler([this] { ++calls_.authorizationHandler; });
        provider.setLocationAuthorizationStatusTracking(
            [this](const std::string& category) { calls_.categories.push_back(category); });
        settle();
        return provider;
    }
    QMCLocationProvider::ActionBlock action() {
        return [this] { ++calls_.action; };
    }
    std::optional<std::int64_t> stored() const {
        auto value = defaults().objectForKey(kStoredStatusKey);
        if (value.isNull()) return std::nullopt;
        return defaults().integerForKey(kStoredStatusKey);
    }
    static foundation::UserDefaults& defaults() { return *foundation::UserDefaults::standardUserDefaults(); }
    // Whether the manager receives fixes now (services on and permission granted).
    bool receivesFixes(QMCLocationProvider& provider, double latitude) {
        source_.deliverLocations({fix(latitude, 8.0)});
        settle();
        return provider.currentLocation() == fix(latitude, 8.0);
    }

    foundation::ManualClock* clock_ = nullptr;
    CLLocationSource& source_ = CLLocationSource::shared();
    std::shared_ptr<HeldGeocoding> geocoding_ = std::make_shared<HeldGeocoding>();
    Calls calls_;
};

TEST_F(QMCLocationProviderTest, FreshInstallWhereTheUserAllowsTracksAcceptInitialAndRunsTheActionOnce) {
    auto& p = provider();
    EXPECT_TRUE(p.initialLocationAuthorizationStatusTracking());
    EXPECT_FALSE(stored().has_value()) << "status 0 is not stored";

    p.locationMonitoringWithCompletion(action());
    using Request = CLLocationSource::AuthorizationRequest;
    EXPECT_EQ(source_.authorizationRequests(), std::vector<Request>{Request::whenInUse});
    EXPECT_EQ(calls_.action, 0);

    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    settle();
    EXPECT_EQ(calls_.categories, std::vector<std::string>{"AcceptInitial"});
    EXPECT_EQ(calls_.action, 1);
    EXPECT_EQ(stored(), 4);
    EXPECT_FALSE(p.initialLocationAuthorizationStatusTracking());
    EXPECT_FALSE(p.locationProviderLocateActionBlock());
    EXPECT_TRUE(receivesFixes(p, 47.1)) << "updates start with the acceptance";
}

TEST_F(QMCLocationProviderTest, FreshInstallRefusalWithAlertsDropsTheActionAndTheNextRequestShowsTheAlert) {
    auto& p = provider();
    p.locationMonitoringWithCompletion(action());
    source_.setAuthorizationStatus(CLAuthorizationStatus::denied);
    settle();
    EXPECT_EQ(calls_.categories, std::vector<std::string>{"DeclineInitial"});
    EXPECT_EQ(calls_.action, 0);
    EXPECT_FALSE(p.locationProviderLocateActionBlock());
    EXPECT_EQ(stored(), 2);

    p.locationMonitoringWithCompletion(action());
    EXPECT_EQ(calls_.authorizationHandler, 1);
    EXPECT_EQ(calls_.action, 0);
}

TEST_F(QMCLocationProviderTest, FreshInstallRefusalWithoutAlertsStillRunsTheAction) {
    auto& p = provider();
    p.locationMonitoringWithAlert(false, action());
    source_.setAuthorizationStatus(CLAuthorizationStatus::restricted);
    settle();
    EXPECT_EQ(calls_.categories, std::vector<std::string>{"DeclineInitial"});
    EXPECT_EQ(calls_.action, 1);
    EXPECT_EQ(calls_.authorizationHandler, 0);
}

TEST_F(QMCLocationProviderTest, LaterLaunchWithUnchangedStatusTracksNothingAndStartsUpdatesAtCreation) {
    defaults().setInteger(4, kStoredStatusKey);
    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    auto& p = provider();
    EXPECT_TRUE(calls_.categories.empty());
    EXPECT_EQ(stored(), 4);
    EXPECT_FALSE(p.initialLocationAuthorizationStatusTracking());
    EXPECT_EQ(p.locationManager()->desiredAccuracy(), corelocation::kCLLocationAccuracyBestForNavigation);
    EXPECT_EQ(p.locationManager()->delegate().get(), &p);
    EXPECT_TRUE(receivesFixes(p, 47.2));
}

TEST_F(QMCLocationProviderTest, AlwaysAtCreationStartsUpdatesAndCountsAsAccepted) {
    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedAlways);
    auto& p = provider();
    EXPECT_TRUE(p.checkIfLocationAuthorizationAccepted());
    EXPECT_TRUE(receivesFixes(p, 47.3));
}

TEST_F(QMCLocationProviderTest, PermissionSwitchedOffInTheSettingsBetweenLaunchesTracksDeclineSettingChange) {
    defaults().setInteger(4, kStoredStatusKey);
    source_.setAuthorizationStatus(CLAuthorizationStatus::denied);
    provider();
    EXPECT_EQ(calls_.categories, std::vector<std::string>{"DeclineSettingChange"});
    EXPECT_EQ(stored(), 2);
}

TEST_F(QMCLocationProviderTest, EachReportIsTrackedAgainstTheFirstDecisionFlagAndTheStoredStatus) {
    struct Case {
        bool initial;
        std::optional<int> stored;
        int reported;
        bool alerts;
        const char* category;  // null: nothing tracked
        bool actionRuns;
    };
    const Case cases[] = {
        {true, std::nullopt, 4, true, "AcceptInitial", true},
        {true, std::nullopt, 3, true, "AcceptInitial", true},
        {true, 4, 1, true, "DeclineInitial", false},  // the first decision wins over the stored status
        {true, std::nullopt, 2, false, "DeclineInitial", true},
        {false, 4, 4, true, nullptr, true},
        {false, 2, 2, true, nullptr, true},  // unchanged refusal: the action runs
        {false, 4, 2, true, "DeclineSettingChange", false},
        {false, 3, 1, false, "DeclineSettingChange", true},
        {false, 2, 3, true, "AcceptSettingChange", true},
        {false, std::nullopt, 4, true, "AcceptSettingChange", true},
        {false, 3, 7, true, nullptr, false},  // a status this provider does not know
    };
    auto& p = provider();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "initial " << c.initial << " stored " << c.stored.value_or(-1)
                                        << " reported " << c.reported);
        p.setInitialLocationAuthorizationStatusTracking(c.initial);
        if (c.stored)
            defaults().setInteger(*c.stored, kStoredStatusKey);
        else
            defaults().removeObject(kStoredStatusKey);
        p.setShowAlertFlag(c.alerts);
        p.setLocationProviderLocateActionBlock(action());
        calls_ = Calls{};

        p.locationManagerDidChangeAuthorizationStatus(*p.locationManager(), status(c.reported));
        EXPECT_EQ(calls_.categories, c.category ? std::vector<std::string>{c.category} : std::vector<std::string>{});
        EXPECT_EQ(calls_.action, c.actionRuns ? 1 : 0);
        EXPECT_FALSE(p.locationProviderLocateActionBlock());
        EXPECT_FALSE(p.initialLocationAuthorizationStatusTracking());
        EXPECT_EQ(stored(), c.reported);
    }
}

TEST_F(QMCLocationProviderTest, ANotDeterminedReportOnlyMarksTheNextDecisionAsTheFirst) {
    auto& p = provider();
    defaults().setInteger(4, kStoredStatusKey);
    p.setInitialLocationAuthorizationStatusTracking(false);
    p.setLocationProviderLocateActionBlock(action());
    p.locationManagerDidChangeAuthorizationStatus(*p.locationManager(), CLAuthorizationStatus::notDetermined);
    EXPECT_TRUE(p.initialLocationAuthorizationStatusTracking());
    EXPECT_EQ(stored(), 4);
    EXPECT_TRUE(p.locationProviderLocateActionBlock()) << "the action keeps waiting";
    EXPECT_EQ(calls_.action, 0);
}

TEST_F(QMCLocationProviderTest, MonitoringRunsWaitsOrReportsByServicesStatusAndAlerts) {
    struct Case {
        bool servicesEnabled;
        int status;
        bool alerts;
        int action, serviceHandler, authorizationHandler;
    };
    const Case cases[] = {
        {true, 4, true, 1, 0, 0},  {true, 3, true, 1, 0, 0},  {true, 2, true, 0, 0, 1},   {true, 1, false, 1, 0, 0},
        {false, 2, true, 0, 1, 0}, {false, 4, true, 1, 1, 0}, {false, 4, false, 1, 0, 0},
    };
    auto& p = provider();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "services " << c.servicesEnabled << " status " << c.status << " alerts "
                                        << c.alerts);
        source_.setLocationServicesEnabled(c.servicesEnabled);
        source_.setAuthorizationStatus(status(c.status));
        settle();
        calls_ = Calls{};
        p.locationMonitoringWithAlert(c.alerts, action());
        EXPECT_EQ(calls_.action, c.action);
        EXPECT_EQ(calls_.serviceHandler, c.serviceHandler);
        EXPECT_EQ(calls_.authorizationHandler, c.authorizationHandler);
        EXPECT_FALSE(p.locationProviderLocateActionBlock());
        EXPECT_EQ(p.showAlertFlag(), c.alerts);
    }
}

TEST_F(QMCLocationProviderTest, AuthorizationChecksCountAlwaysAndWhenInUseAsAccepted) {
    auto& p = provider();
    const bool accepted[] = {false, false, false, true, true, false};
    const bool alreadySet[] = {false, true, true, true, true, true};
    for (int raw = 0; raw <= 5; ++raw) {
        source_.setAuthorizationStatus(status(raw));
        EXPECT_EQ(p.checkIfLocationAuthorizationAccepted(), accepted[raw]) << raw;
        EXPECT_EQ(p.checkIfLocationAuthorizationIsAlreadySet(), alreadySet[raw]) << raw;
    }
    settle();
}

TEST_F(QMCLocationProviderTest, StopLocationMonitoringStopsUpdatesOnlyWhileServicesAreOn) {
    defaults().setInteger(4, kStoredStatusKey);
    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    auto& p = provider();
    source_.setLocationServicesEnabled(false);
    p.stopLocationMonitoring();
    source_.setLocationServicesEnabled(true);
    EXPECT_TRUE(receivesFixes(p, 46.1));
    p.stopLocationMonitoring();
    EXPECT_FALSE(receivesFixes(p, 46.2));
}

TEST_F(QMCLocationProviderTest, ReverseGeocodingWithoutServicesOrPermissionRunsTheHandlerAndAnswersNil) {
    auto& p = provider();
    source_.setLocationServicesEnabled(false);
    PlacemarkAnswer noServices;
    p.reverseGeoCodeLocationWithCompletionHandler(noServices.completion());
    EXPECT_TRUE(noServices.answered);
    EXPECT_FALSE(noServices.placemark);
    EXPECT_EQ(calls_.serviceHandler, 1);

    source_.setLocationServicesEnabled(true);
    for (auto refused : {CLAuthorizationStatus::restricted, CLAuthorizationStatus::denied}) {
        source_.setAuthorizationStatus(refused);
        PlacemarkAnswer answer;
        p.reverseGeoCodeLocationWithCompletionHandler(answer.completion());
        EXPECT_TRUE(answer.answered);
        EXPECT_FALSE(answer.placemark);
    }
    EXPECT_EQ(calls_.authorizationHandler, 2);
    EXPECT_TRUE(geocoding_->reversed.empty());
    settle();
}

TEST_F(QMCLocationProviderTest, ReverseGeocodingWithoutALocationStartsUpdatesAndAnswersNil) {
    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    defaults().setInteger(4, kStoredStatusKey);
    auto& p = provider();
    p.stopLocationMonitoring();
    PlacemarkAnswer answer;
    p.reverseGeoCodeLocationWithCompletionHandler(answer.completion());
    EXPECT_TRUE(answer.answered);
    EXPECT_FALSE(answer.placemark);
    EXPECT_TRUE(p.geoCoder()) << "the geocoder stays stored";
    EXPECT_TRUE(receivesFixes(p, 47.4));
}

TEST_F(QMCLocationProviderTest, ReverseGeocodingAnswersTheLastPlacemarkAndASecondCallWhileItRunsGetsNilAtOnce) {
    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    auto& p = provider();
    ASSERT_TRUE(receivesFixes(p, 47.37));

    PlacemarkAnswer first, second;
    p.reverseGeoCodeLocationWithCompletionHandler(first.completion());
    ASSERT_EQ(geocoding_->reversed, std::vector<CLLocation>{fix(47.37, 8.0)});
    p.reverseGeoCodeLocationWithCompletionHandler(second.completion());
    EXPECT_TRUE(second.answered);
    EXPECT_FALSE(second.placemark);
    EXPECT_EQ(geocoding_->reversed.size(), 1u);
    EXPECT_FALSE(first.answered);

    geocoding_->replies[0](std::vector<CLPlacemark>{place("8001", "Zürich"), place("8004", "Zürich")});
    settle();
    ASSERT_TRUE(first.answered);
    EXPECT_EQ(first.placemark, place("8004", "Zürich"));
    EXPECT_FALSE(p.geoCoder());
}

TEST_F(QMCLocationProviderTest, AFailedReverseGeocodingAnswersNilWithoutTheAuthorizationHandler) {
    source_.setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    auto& p = provider();
    ASSERT_TRUE(receivesFixes(p, 47.0));
    PlacemarkAnswer answer;
    p.reverseGeoCodeLocationWithCompletionHandler(answer.completion());
    geocoding_->replies[0](CLError::make(CLError::Code::network));
    settle();
    EXPECT_TRUE(answer.answered);
    EXPECT_FALSE(answer.placemark);
    EXPECT_EQ(calls_.authorizationHandler, 0);
    EXPECT_FALSE(p.geoCoder());
}

TEST_F(QMCLocationProviderTest, ForwardGeocodingAnswersTheFirstPlacemarkOrNil) {
    auto& p = provider();
    PlacemarkAnswer two, failed, none;
    p.geoCodeAddress("8001 Zürich", two.completion());
    p.geoCodeAddress("Atlantis", failed.completion());
    p.geoCodeAddress("8000", none.completion());
    p.geoCodeAddress("3000 Bern", nullptr);  // a missing block is allowed
    EXPECT_EQ(geocoding_->addresses, (std::vector<std::string>{"8001 Zürich", "Atlantis", "8000", "3000 Bern"}));
    geocoding_->replies[0](std::vector<CLPlacemark>{place("8001", "Zürich"), place("8001", "Zurich")});
    geocoding_->replies[1](CLError::make(CLError::Code::geocodeFoundNoResult));
    geocoding_->replies[2](std::vector<CLPlacemark>{});
    geocoding_->replies[3](std::vector<CLPlacemark>{place("3000", "Bern")});
    settle();
    EXPECT_EQ(two.placemark, place("8001", "Zürich"));
    EXPECT_TRUE(failed.answered);
    EXPECT_FALSE(failed.placemark);
    EXPECT_TRUE(none.answered);
    EXPECT_FALSE(none.placemark);
    EXPECT_EQ(calls_.authorizationHandler, 0);
}

}  // namespace
