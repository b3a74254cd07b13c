/*
 * Drives location managers through the shared source and checks what their delegates hear, then
 * checks the location values on their own. A test changes the source or hands it fixes, calls
 * settle to run what was posted to the main queue, and reads the delegate's log. Much of what is
 * tested lies between posting and delivery: a delegate, a manager or an update session may end in
 * that gap, and the queued work must respect it. The source is one object for the process and
 * keeps its permission and services switch between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLError.hpp"
#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/CoreLocation/CLLocationManager.hpp"
#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using corelocation::CLAuthorizationStatus;
using corelocation::CLLocation;
using corelocation::CLLocationManager;
using corelocation::CLLocationSource;

// Writes every callback as one line, so order and form are visible.
class RecordingDelegate : public corelocation::CLLocationManagerDelegate {
public:
    // Reads the status from the manager while the callback runs, whereas the other form logs the
    // status it was handed. Equal numbers in both lines show that the two agree.
    void locationManagerDidChangeAuthorization(CLLocationManager& manager) override {
        log.push_back("authorization " + std::to_string(rawValue(manager.authorizationStatus())));
    }
    void locationManagerDidChangeAuthorizationStatus(CLLocationManager&, CLAuthorizationStatus status) override {
        log.push_back("status " + std::to_string(rawValue(status)));
    }
    void locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocation>& locations) override {
        batches.push_back(locations);
        log.push_back("locations " + std::to_string(locations.size()));
    }
    // The error is dereferenced unchecked, so a failure must come with an error object.
    void locationManagerDidFailWithError(CLLocationManager&, const foundation::ErrorPtr& error) override {
        log.push_back("failure " + std::to_string(error->code()));
    }

    std::vector<std::string> log;
    std::vector<std::vector<CLLocation>> batches;
};

// Everything but position and time is constant, and the time counts from the manual clock's start.
// The same arguments therefore give equal locations, which lets a test rebuild a fix to compare
// with.
CLLocation fix(double latitude, double longitude, double secondsAfterStart) {
    return CLLocation({latitude, longitude}, 410, 5, 3, 90, 1.5,
                      foundation::Date(foundation::ManualClock::defaultStartSinceReferenceDate + secondsAfterStart));
}

class CLLocationManagerTest : public ::testing::Test {
protected:
    void SetUp() override { clock_ = &quelmo::test::useManualClock(); }
    // Delivers everything posted to the main queue.
    void settle() { clock_->advance(0); }
    // Settling here runs the status report before the test goes on, so it cannot mix with later
    // events. Without this permission the source passes on no fixes.
    void authorize() {
        CLLocationSource::shared().setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
        settle();
    }

    foundation::ManualClock* clock_ = nullptr;
    CLLocationSource& source_ = CLLocationSource::shared();
};

// These defaults show only as long as nothing in the process has changed the shared source.
TEST_F(CLLocationManagerTest, FreshProcessIsAFreshInstallationWithPlatformDefaults) {
    auto manager = CLLocationManager::create();
    EXPECT_TRUE(CLLocationManager::locationServicesEnabled());
    EXPECT_EQ(CLLocationManager::classAuthorizationStatus(), CLAuthorizationStatus::notDetermined);
    EXPECT_EQ(manager->authorizationStatus(), CLAuthorizationStatus::notDetermined);
    EXPECT_EQ(manager->accuracyAuthorization(), corelocation::CLAccuracyAuthorization::fullAccuracy);
    EXPECT_EQ(manager->desiredAccuracy(), corelocation::kCLLocationAccuracyBest);
    EXPECT_EQ(manager->distanceFilter(), corelocation::kCLDistanceFilterNone);
    EXPECT_FALSE(manager->location().has_value());
    EXPECT_EQ(manager->delegate(), nullptr);
}

// One report makes two callbacks, the parameterless form first and then the one with the status.
// Raw value 0 is notDetermined.
TEST_F(CLLocationManagerTest, SettingADelegateReportsTheStatusInBothFormsOnTheMainQueueLater) {
    auto manager = CLLocationManager::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    EXPECT_TRUE(delegate->log.empty()) << "the report is posted, not made inside setDelegate";
    settle();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"authorization 0", "status 0"}));
}

TEST_F(CLLocationManagerTest, StatusChangesReachEveryManagerWithADelegateAndUnchangedStatusIsNoReport) {
    auto first = CLLocationManager::create();
    auto second = CLLocationManager::create();
    auto silent = CLLocationManager::create();  // no delegate: nothing to report to
    auto a = std::make_shared<RecordingDelegate>();
    auto b = std::make_shared<RecordingDelegate>();
    first->setDelegate(a);
    second->setDelegate(b);
    settle();
    // Setting the delegates has already produced a report for each; clearing the logs leaves only
    // what the change to denied causes.
    a->log.clear();
    b->log.clear();

    source_.setAuthorizationStatus(CLAuthorizationStatus::denied);
    // Repeats the current status, so each log must still hold a single pair of lines.
    source_.setAuthorizationStatus(CLAuthorizationStatus::denied);
    settle();
    EXPECT_EQ(a->log, (std::vector<std::string>{"authorization 2", "status 2"}));
    EXPECT_EQ(b->log, a->log);
    EXPECT_EQ(silent->authorizationStatus(), CLAuthorizationStatus::denied);
    EXPECT_EQ(CLLocationManager::classAuthorizationStatus(), CLAuthorizationStatus::denied);
}

// A raw value without a case, here 7, travels unchanged through source, manager and delegate. Only
// the conversion from a raw value is strict: it gives nothing for 7 or -1, but authorizedAlways
// for 3.
TEST_F(CLLocationManagerTest, AStatusOutsideTheCasesIsReportedAsItIs) {
    auto manager = CLLocationManager::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    source_.setAuthorizationStatus(static_cast<CLAuthorizationStatus>(7));
    settle();
    EXPECT_EQ(delegate->log.back(), "status 7");
    EXPECT_EQ(rawValue(manager->authorizationStatus()), 7);
    EXPECT_FALSE(corelocation::authorizationStatusFromRawValue(7).has_value());
    EXPECT_FALSE(corelocation::authorizationStatusFromRawValue(-1).has_value());
    EXPECT_EQ(corelocation::authorizationStatusFromRawValue(3), CLAuthorizationStatus::authorizedAlways);
}

// The manager does not keep its delegate alive, and a queued report looks up the delegate when it
// runs, not when it was posted. A replaced delegate therefore hears nothing, and its report goes
// to the successor.
TEST_F(CLLocationManagerTest, ADelegateReleasedOrReplacedBeforeDeliveryIsNotCalled) {
    auto manager = CLLocationManager::create();
    auto released = std::make_shared<RecordingDelegate>();
    auto replaced = std::make_shared<RecordingDelegate>();
    manager->setDelegate(released);
    released.reset();
    settle();  // must not touch the released delegate

    manager->setDelegate(replaced);
    auto current = std::make_shared<RecordingDelegate>();
    manager->setDelegate(current);
    settle();
    EXPECT_TRUE(replaced->log.empty());
    // Both reports now find the current delegate.
    EXPECT_EQ(current->log.size(), 4u);
}

// Asking twice for the same permission is recorded twice. The status stays notDetermined because
// only the source, standing for the user's answer, changes it.
TEST_F(CLLocationManagerTest, PermissionRequestsAreRecordedInOrderAndChangeNothingByThemselves) {
    auto manager = CLLocationManager::create();
    manager->requestWhenInUseAuthorization();
    manager->requestAlwaysAuthorization();
    manager->requestWhenInUseAuthorization();
    using Request = CLLocationSource::AuthorizationRequest;
    EXPECT_EQ(source_.authorizationRequests(),
              (std::vector<Request>{Request::whenInUse, Request::always, Request::whenInUse}));
    EXPECT_EQ(manager->authorizationStatus(), CLAuthorizationStatus::notDetermined);
}

TEST_F(CLLocationManagerTest, BatchesReachOnlyUpdatingManagersUnchangedAndSetTheLastLocation) {
    authorize();
    auto updating = CLLocationManager::create();
    auto idle = CLLocationManager::create();
    auto a = std::make_shared<RecordingDelegate>();
    auto b = std::make_shared<RecordingDelegate>();
    updating->setDelegate(a);
    idle->setDelegate(b);
    updating->startUpdatingLocation();

    // Ordered from oldest to newest; the manager takes the last element as its location, so the
    // order of a batch matters.
    std::vector<CLLocation> batch{fix(47.37, 8.54, -2), fix(47.38, 8.55, -1), fix(47.39, 8.56, 0)};
    source_.deliverLocations(batch);
    settle();
    ASSERT_EQ(a->batches.size(), 1u);
    EXPECT_EQ(a->batches[0], batch);
    EXPECT_EQ(updating->location(), batch.back());
    EXPECT_TRUE(b->batches.empty());
    EXPECT_FALSE(idle->location().has_value());

    updating->stopUpdatingLocation();
    source_.deliverLocations({fix(46.0, 7.0, 1)});
    settle();
    EXPECT_EQ(a->batches.size(), 1u);
    // Stopping ends delivery but keeps the last known location; the later fix at 46.0, 7.0 must
    // not replace it.
    EXPECT_EQ(updating->location(), batch.back());
}

// Whether a manager is updating counts at delivery as well: the batch was posted while updates
// ran, yet stopping before the queue runs discards it.
TEST_F(CLLocationManagerTest, ABatchQueuedBeforeStopIsNotDeliveredAfterIt) {
    authorize();
    auto manager = CLLocationManager::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    manager->startUpdatingLocation();
    source_.deliverLocations({fix(47.0, 8.0, 0)});
    manager->stopUpdatingLocation();
    settle();
    EXPECT_TRUE(delegate->batches.empty());
}

// One manager keeps updating through all cases, so each row changes only the conditions. The row
// after authorizedAlways also shows that a failure does not end continuous updates, since fixes
// still arrive there.
TEST_F(CLLocationManagerTest, FixesFlowOnlyWithServicesOnAndAlwaysOrWhenInUse) {
    struct Case {
        bool servicesEnabled;
        CLAuthorizationStatus status;
        bool delivered;
    };
    const Case cases[] = {
        {true, CLAuthorizationStatus::notDetermined, false},
        {true, CLAuthorizationStatus::restricted, false},
        {true, CLAuthorizationStatus::denied, false},
        {true, CLAuthorizationStatus::authorizedAlways, true},
        {true, CLAuthorizationStatus::authorizedWhenInUse, true},
        {false, CLAuthorizationStatus::authorizedWhenInUse, false},
    };
    auto manager = CLLocationManager::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    manager->startUpdatingLocation();
    for (const auto& c : cases) {
        source_.setLocationServicesEnabled(c.servicesEnabled);
        source_.setAuthorizationStatus(c.status);
        delegate->batches.clear();
        source_.deliverLocations({fix(47.0, 8.0, 0)});
        source_.deliverFailure(corelocation::CLError::make(corelocation::CLError::Code::locationUnknown));
        // Clearing the log after the deliveries loses nothing, because they are only posted until
        // settle runs. What goes are the lines of the previous case.
        delegate->log.clear();
        settle();
        EXPECT_EQ(delegate->batches.size(), c.delivered ? 1u : 0u) << rawValue(c.status) << " " << c.servicesEnabled;
        // Status reports land in the same log, so the failures are counted instead of comparing
        // the whole log. The 0 is the code of locationUnknown.
        EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "failure 0"), c.delivered ? 1 : 0);
    }
}

// A single request differs from continuous updates in two ways: a batch of two fixes is cut down
// to its last one, and the request is over after that, so the fix at 47.2 reaches nobody.
TEST_F(CLLocationManagerTest, OneShotRequestGetsTheNewestFixOnceThenNothing) {
    authorize();
    auto manager = CLLocationManager::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    manager->requestLocation();
    source_.deliverLocations({fix(47.0, 8.0, -1), fix(47.1, 8.1, 0)});
    settle();
    source_.deliverLocations({fix(47.2, 8.2, 1)});
    settle();
    ASSERT_EQ(delegate->batches.size(), 1u);
    EXPECT_EQ(delegate->batches[0], (std::vector<CLLocation>{fix(47.1, 8.1, 0)}));

    manager->requestLocation();
    // The failure is queued ahead of the fix and uses up the request, so the fix behind it finds
    // nobody waiting and the batch count stays at 1.
    source_.deliverFailure(corelocation::CLError::make(corelocation::CLError::Code::locationUnknown));
    source_.deliverLocations({fix(47.3, 8.3, 2)});
    settle();
    EXPECT_EQ(delegate->log.back(), "failure 0") << "the failure ended the request";
    EXPECT_EQ(delegate->batches.size(), 1u);
}

// Three pieces of work are queued when the manager goes: the report from setDelegate, the batch
// and the status change. The delegate is still alive, so its empty log shows that none of them
// reached it and that queued work does not keep the manager alive.
TEST_F(CLLocationManagerTest, AManagerReleasedWithWorkQueuedIsLeftAlone) {
    authorize();
    auto manager = CLLocationManager::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    manager->startUpdatingLocation();
    source_.deliverLocations({fix(47.0, 8.0, 0)});
    source_.setAuthorizationStatus(CLAuthorizationStatus::denied);
    manager.reset();
    settle();
    EXPECT_TRUE(delegate->log.empty());
}

// Negative values mark vertical accuracy, course and speed as unmeasured, while altitude and
// horizontal accuracy are plain zeros. Code that reads the altitude should therefore look at the
// vertical accuracy first. Moving the clock by 12 seconds proves that the timestamp is the time of
// construction.
TEST(CLLocation, PositionAloneTakesTheCurrentTimeAndMarksTheUnmeasuredFieldsInvalid) {
    auto& clock = quelmo::test::useManualClock();
    clock.advance(12);
    CLLocation location(47.3769, 8.5417);
    EXPECT_EQ(location.coordinate(), corelocation::CLLocationCoordinate2DMake(47.3769, 8.5417));
    EXPECT_EQ(location.timestamp(), foundation::Date(foundation::ManualClock::defaultStartSinceReferenceDate + 12));
    EXPECT_EQ(location.horizontalAccuracy(), 0);
    EXPECT_EQ(location.altitude(), 0);
    EXPECT_LT(location.verticalAccuracy(), 0);
    EXPECT_LT(location.course(), 0);
    EXPECT_LT(location.speed(), 0);
    EXPECT_FALSE(location.floor().has_value());
}

// Both ends of each range are valid, so 90 passes and 90.0001 does not. NaN compares false with
// everything, so a check must accept what lies inside the range; one that rejects what lies
// outside would let NaN through.
TEST(CLLocation, CoordinateValidityCoversTheRangeEndsAndRejectsNaNAndTheInvalidMarker) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double latitude, longitude;
        bool valid;
    };
    const Case cases[] = {{0, 0, true},        {90, 180, true}, {-90, -180, true}, {90.0001, 0, false},
                          {0, -180.01, false}, {nan, 8, false}, {47, nan, false}};
    for (const auto& c : cases)
        EXPECT_EQ(corelocation::CLLocationCoordinate2DIsValid({c.latitude, c.longitude}), c.valid)
            << c.latitude << "," << c.longitude;
    EXPECT_FALSE(corelocation::CLLocationCoordinate2DIsValid(corelocation::kCLLocationCoordinate2DInvalid));
}

// NaN differs from itself, so a single NaN altitude makes a location unequal to its own copy.
// Comparing locations to detect a change would then report one each time. The second location,
// with a real altitude, shows that equality otherwise holds.
TEST(CLLocation, ValuesWithANaNMeasureAreUnequalEvenToThemselves) {
    CLLocation location({47, 8}, std::numeric_limits<double>::quiet_NaN(), 5, 3, 0, 0, foundation::Date(0),
                        corelocation::CLFloor{2});
    EXPECT_FALSE(location == location);
    CLLocation other({47, 8}, 400, 5, 3, 0, 0, foundation::Date(0), corelocation::CLFloor{2});
    EXPECT_EQ(other, other);
    EXPECT_EQ(other.floor()->level, 2);
}

}  // namespace
