/*
 * Drives the location tracker with made-up fixes, permission changes, app notifications and a
 * controlled clock, and checks when its timer runs and which events come out. Fixes enter through
 * the shared location source or straight through trackLocation, and leave as topic and payload
 * pairs in the fixture's event sink; log lines land in a second sink. The location source, the
 * user defaults, the system version and the tracker instance are shared state, so the order of
 * steps matters. Permission changes and delivered fixes take effect only once the clock runs,
 * which is why clock.advance(0) stands between many steps and their checks.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/CoreLocation/CLError.hpp"
#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Timer.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "TervoNativeSDK/Source/Location/TervoNativeLocationTracker.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEventQueue.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;
using corelocation::CLAuthorizationStatus;
using corelocation::CLLocation;
using corelocation::CLLocationSource;
using foundation::Value;

namespace {

using tervotest::LineSink;

// The accuracy of 65 metres is the horizontal one and shows up in the event payload. Core Location
// marks a position as invalid by a negative horizontal accuracy, so tests pass -1 to get an
// unusable fix with a normal coordinate.
CLLocation fix(double latitude, double longitude, double accuracy = 65) {
    return CLLocation({latitude, longitude}, 400, accuracy, 10, -1, -1, foundation::Date::now());
}

class TervoNativeLocationTrackerTest : public tervotest::ClockedTest {
protected:
    void SetUp() override {
        dispatcher->addLogger(sink);
        TervoNativeLogger::defaultLogger()->setDdlog(dispatcher);
        TervoNativeLogger::defaultLogger()->setIsEnabled(true);
        // The sink and takeEvents lock the same mutex, so the list is not swapped out while an
        // event is being added.
        TervoNativeLocationTracker::setEventSink([this](const std::string& topic, const Value::Dictionary& payload) {
            std::lock_guard lock(mutex);
            events.emplace_back(topic, payload);
        });
        // Permission is in place before each test body runs; a test that needs a refusal or an
        // open decision sets it itself.
        source().setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    }
    void TearDown() override {
        // The instance goes first, then advancing by zero runs work that is already queued while
        // the fixture's members still exist.
        TervoNativeLocationTracker::destroy();
        clock.advance(0);
    }

    static CLLocationSource& source() { return CLLocationSource::shared(); }
    static void setSwitch(bool on) {
        foundation::UserDefaults::standardUserDefaults()->setBool(on, TervoNativeLocationTrackingEnabledKey);
    }
    static std::shared_ptr<TervoNativeLocationTracker> tracker() {
        return TervoNativeLocationTracker::sharedInstance();
    }
    // Sampling is read off the timer: the tracker counts as running exactly when it holds one.
    static bool sampling() { return tracker()->trackTimer() != nullptr; }

    /// A prepared tracker with the switch on and the first settings fetch behind it.
    void startSampling() {
        // The order matters because only the first attempt acts. If the attempt came before the
        // switch was on, it would be used up without starting a timer. The assertion at the end
        // leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
        // well.
        TervoNativeLocationTracker::prepare();
        clock.advance(0);
        setSwitch(true);
        TervoNativeLocationTracker::attemptStartTracking();
        ASSERT_TRUE(sampling());
    }

    // Handing over the fix only queues it for the tracker; advancing by zero lets it arrive before
    // the caller looks at the events.
    void deliver(const CLLocation& location) {
        source().deliverLocations({location});
        clock.advance(0);
    }

    std::vector<std::pair<std::string, Value::Dictionary>> takeEvents() {
        std::lock_guard lock(mutex);
        // Taking the events also empties the list, so each check sees only what came since the
        // previous call.
        return std::exchange(events, {});
    }

    std::vector<std::string> lines() {
        // Entries may still be waiting in the dispatcher, so they are flushed before the sink is
        // read. Without this, a check that a line is absent could pass too early.
        dispatcher->flushLog();
        return sink->lines();
    }
    bool logged(const std::string& line) {
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    std::shared_ptr<LineSink> sink = std::make_shared<LineSink>();
    std::shared_ptr<TervoNativeLogDispatcher> dispatcher = TervoNativeLogDispatcher::create();
    std::mutex mutex;
    std::vector<std::pair<std::string, Value::Dictionary>> events;
};

}  // namespace

// The trait is false when a default constructor is missing and also when it is not accessible, so
// making one public again would fail here.
TEST(TervoNativeSharedOwnership, TheLocationTrackerAndEventQueuesExistOnlyBehindSharedPointers) {
    // Both hand out weak or shared references to themselves, which a plain object cannot give.
    EXPECT_FALSE(std::is_default_constructible_v<TervoNativeLocationTracker>);
    EXPECT_FALSE(std::is_default_constructible_v<TervoNativeEventQueue>);
}

TEST_F(TervoNativeLocationTrackerTest, SamplingNeedsSwitchConsentPermissionAndTheFirstAttempt) {
    // The low four bits pick the conditions. For example, 13 is 8 + 4 + 1: attempted, permission
    // and switch on, but no consent, so nothing may start. Only 15 starts sampling through the
    // grant alone.
    for (int combination = 0; combination < 16; ++combination) {
        const bool switchOn = combination & 1, consent = combination & 2, permission = combination & 4,
                   attempted = combination & 8;
        SCOPED_TRACE(::testing::Message() << "switch " << switchOn << " consent " << consent << " permission "
                                          << permission << " attempted " << attempted);
        // A new instance clears the timer, the consent and the used-up attempt of the round
        // before. The switch lives in the user defaults and survives this, so every round writes
        // it again.
        TervoNativeLocationTracker::destroy();
        // Starting from a refusal makes the later authorizedAlways a real change, which is what
        // the tracker has to react to.
        source().setAuthorizationStatus(CLAuthorizationStatus::denied);
        TervoNativeLocationTracker::prepare();
        clock.advance(0);
        setSwitch(switchOn);
        TervoNativeLocationTracker::setTrackingEnabledByCMP(consent);
        if (attempted) TervoNativeLocationTracker::attemptStartTracking();
        EXPECT_FALSE(sampling()) << "no permission yet";

        // A grant starts sampling only after the first settings fetch and with switch and consent.
        if (permission) source().setAuthorizationStatus(CLAuthorizationStatus::authorizedAlways);
        clock.advance(0);
        EXPECT_EQ(sampling(), switchOn && consent && permission && attempted);

        // Stopping first removes a timer that the grant may have started, so the next checks
        // measure maybeStartTracking alone. It does not ask for an earlier attempt: combination 7
        // (switch, consent, permission) stays stopped above but starts here.
        TervoNativeLocationTracker::stopTracking();
        EXPECT_EQ(TervoNativeLocationTracker::maybeStartTracking(), switchOn && consent && permission);
        EXPECT_EQ(sampling(), switchOn && consent && permission);
    }
    // The log covers all sixteen rounds, so each reason must have been written at least once among
    // them.
    EXPECT_TRUE(logged("not tracking location: disabled"));
    EXPECT_TRUE(logged("not tracking location: unauthorized"));
}

TEST_F(TervoNativeLocationTrackerTest, OnlyTheFirstAttemptActsAndPermissionLossStopsSampling) {
    TervoNativeLocationTracker::prepare();
    clock.advance(0);
    setSwitch(true);
    // With the decision still open, the first attempt is used up without starting anything.
    source().setAuthorizationStatus(CLAuthorizationStatus::notDetermined);
    TervoNativeLocationTracker::attemptStartTracking();
    EXPECT_FALSE(sampling());
    source().setAuthorizationStatus(CLAuthorizationStatus::authorizedWhenInUse);
    // Permission is already granted here but its callback is still queued. The second attempt
    // therefore has everything it needs except being the first, and still must not start the
    // timer.
    TervoNativeLocationTracker::attemptStartTracking();
    EXPECT_FALSE(sampling()) << "a second attempt does nothing";
    clock.advance(0);
    EXPECT_TRUE(sampling()) << "the grant after the attempt starts it";
    // This line belongs to an attempt that starts sampling directly, so its absence shows that the
    // grant did it.
    EXPECT_FALSE(logged("start location tracking on start"));

    // Losing permission is also reported through a queued callback, so the timer is checked after
    // the clock has run.
    source().setAuthorizationStatus(CLAuthorizationStatus::restricted);
    clock.advance(0);
    EXPECT_FALSE(sampling());
}

TEST_F(TervoNativeLocationTrackerTest, PrepareSetsTheDefaultsOnceAndConfigurationTunesThem) {
    // The shared instance exists without prepare, but it has no location manager yet that could
    // take accuracy or distance settings.
    TervoNativeLocationTracker::setupWithConfigDictionary(Value::Dictionary{{"intervalForSending", 30}});
    EXPECT_EQ(tracker()->trackingFrequency(), 30) << "before prepare only the period is kept";
    EXPECT_FALSE(tracker()->locationManager());

    TervoNativeLocationTracker::prepare();
    auto manager = tracker()->locationManager();
    ASSERT_TRUE(manager);
    // The defaults of prepare replace the 30 stored above, so a period configured before prepare
    // does not last beyond it.
    EXPECT_EQ(tracker()->trackingFrequency(), 60);
    EXPECT_EQ(manager->desiredAccuracy(), 2000);
    EXPECT_EQ(manager->distanceFilter(), 100);
    // The invalid coordinate stands for "nothing sent yet".
    EXPECT_EQ(tracker()->lastTrackedCoordinate(), corelocation::kCLLocationCoordinate2DInvalid);
    EXPECT_EQ(manager->delegate(), tracker());

    // The manager is changed in place: the pointer taken after prepare sees the new accuracy and
    // distance.
    TervoNativeLocationTracker::setupWithConfigDictionary(
        Value::Dictionary{{"accuracyTolerance", "500"}, {"smallestDisplacement", 25.5}, {"intervalForSending", "90"}});
    EXPECT_EQ(manager->desiredAccuracy(), 500) << "numeric texts count";
    EXPECT_EQ(manager->distanceFilter(), 25.5);
    EXPECT_EQ(tracker()->trackingFrequency(), 90);

    // Three kinds of unusable value are tried: a text without a number, an array and a boolean.
    // The boolean matters because reading true as 1 would set a period of one second. A missing
    // dictionary must leave the settings alone too.
    TervoNativeLocationTracker::setupWithConfigDictionary(Value::Dictionary{
        {"accuracyTolerance", "high"}, {"smallestDisplacement", Value::Array{1}}, {"intervalForSending", true}});
    TervoNativeLocationTracker::setupWithConfigDictionary(std::nullopt);
    EXPECT_EQ(manager->desiredAccuracy(), 500) << "other values count as absent";
    EXPECT_EQ(manager->distanceFilter(), 25.5);
    EXPECT_EQ(tracker()->trackingFrequency(), 90);

    // If prepare ran in full again, the period would fall back from 90 to 60 and the manager would
    // be replaced.
    TervoNativeLocationTracker::prepare();
    EXPECT_EQ(tracker()->locationManager(), manager) << "a second prepare does nothing";
    EXPECT_EQ(tracker()->trackingFrequency(), 90);
}

TEST_F(TervoNativeLocationTrackerTest, PeriodChangeRestartsTheTimerOnlyWhileItRuns) {
    TervoNativeLocationTracker::prepare();
    // The period is set before any timer exists, so nothing restarts; the timer created further
    // down picks up the stored 45.
    tracker()->setTrackingFrequency(45);
    EXPECT_FALSE(sampling()) << "stopped: only stored";
    EXPECT_EQ(tracker()->trackingFrequency(), 45);
    EXPECT_FALSE(logged("restart location timer"));

    clock.advance(0);
    setSwitch(true);
    TervoNativeLocationTracker::attemptStartTracking();
    auto first = tracker()->trackTimer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->timeInterval(), 45);
    // The tolerance is a tenth of the period: 4.5 for 45 here, and 3 for 30 after the change
    // below.
    EXPECT_DOUBLE_EQ(first->tolerance(), 4.5);
    EXPECT_TRUE(first->repeats());

    // Comparing the timer pointers shows that an unchanged period keeps the running timer, so a
    // repeated configuration does not delay the next tick.
    TervoNativeLocationTracker::setupWithConfigDictionary(Value::Dictionary{{"intervalForSending", 45}});
    EXPECT_EQ(tracker()->trackTimer(), first) << "the same period changes nothing";
    EXPECT_FALSE(logged("restart location timer"));

    TervoNativeLocationTracker::setupWithConfigDictionary(Value::Dictionary{{"intervalForSending", 30}});
    auto second = tracker()->trackTimer();
    ASSERT_TRUE(second);
    // The old timer must be invalidated as well as replaced, otherwise both would go on asking for
    // positions.
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(second->timeInterval(), 30);
    EXPECT_DOUBLE_EQ(second->tolerance(), 3);
    EXPECT_TRUE(logged("restart location timer"));

    // Starting while a timer is held keeps that timer and only writes a line.
    TervoNativeLocationTracker::startTracking();
    EXPECT_EQ(tracker()->trackTimer(), second);
    EXPECT_TRUE(logged("not starting location tracking: already started"));
}

TEST_F(TervoNativeLocationTrackerTest, EachTickAsksForOnePositionAndNewPositionsBecomeEvents) {
    // Under version 15 the isFullAccuracy field follows the accuracy authorization; the end of the
    // test goes back to 13 to show the other case.
    foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{15, 0, 0});
    ASSERT_NO_FATAL_FAILURE(startSampling());
    EXPECT_TRUE(logged("start location tracking on start"));
    deliver(fix(47.3769, 8.5417));
    auto events = takeEvents();
    ASSERT_EQ(events.size(), 1u) << "the start asks for a position at once";
    EXPECT_EQ(events[0].first, "location");
    EXPECT_EQ(events[0].second,
              (Value::Dictionary{{"lat", 47.3769}, {"lon", 8.5417}, {"accuracy", 65.0}, {"isFullAccuracy", true}}));

    // The fix before this one answered the request made at the start. No tick has come since, so
    // this one is unrequested and is not turned into an event.
    deliver(fix(47.0, 8.0));
    EXPECT_TRUE(takeEvents().empty()) << "no request outstanding between ticks";

    // Sixty seconds is one default period, so a tick asks for a position. That way the repeated
    // coordinate is what stops the event, not a missing request.
    clock.advance(60);
    deliver(fix(47.3769, 8.5417));
    EXPECT_TRUE(takeEvents().empty()) << "the same coordinate again is skipped";

    clock.advance(60);
    source().setAccuracyAuthorization(corelocation::CLAccuracyAuthorization::reducedAccuracy);
    // std::nextafter gives the smallest double above 8.5417. The event that follows shows that
    // coordinates are compared exactly, without a minimum distance.
    deliver(fix(47.3769, std::nextafter(8.5417, 9.0)));
    events = takeEvents();
    ASSERT_EQ(events.size(), 1u) << "a change in the last digit is a new position";
    EXPECT_EQ(events[0].second["isFullAccuracy"], Value(false));

    foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{13, 0, 0});
    // A direct call needs no outstanding request. The authorization is still reduced from above,
    // so the true in the payload comes from the system version alone.
    tracker()->trackLocation(fix(46.0, 7.0));
    EXPECT_EQ(takeEvents().at(0).second["isFullAccuracy"], Value(true)) << "before 14 always full accuracy";
}

TEST_F(TervoNativeLocationTrackerTest, InvalidAndMissingPositionsSendNothing) {
    TervoNativeLocationTracker::prepare();
    // The count is taken after prepare, so lines written during preparation do not disturb the
    // comparison.
    auto before = lines().size();
    // Each fix breaks one rule: a negative accuracy, a latitude beyond 90 and a longitude beyond
    // 180.
    tracker()->trackLocation(fix(47.0, 8.0, -1));
    tracker()->trackLocation(fix(91.0, 8.0));
    tracker()->trackLocation(fix(47.0, 181.0));
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(lines().size(), before) << "dropped silently";
    // A dropped fix must not be remembered as sent, since the last coordinate decides which later
    // positions are skipped as repeats.
    EXPECT_EQ(tracker()->lastTrackedCoordinate(), corelocation::kCLLocationCoordinate2DInvalid);

    // A missing position differs from an invalid one: it sends nothing either, but it leaves a
    // line in the log.
    tracker()->trackLocation(std::nullopt);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_TRUE(logged("location unavailable"));
}

TEST_F(TervoNativeLocationTrackerTest, AFailureSendsTheLastKnownPosition) {
    ASSERT_NO_FATAL_FAILURE(startSampling());
    deliver(fix(47.0, 8.0));
    // This call bypasses the manager, which keeps 47/8 while the tracker remembers 46/7. The
    // failure below can then only yield 47 by asking the manager, and the position is not skipped
    // as a repeat.
    tracker()->trackLocation(fix(46.0, 7.0));
    ASSERT_EQ(takeEvents().size(), 2u);

    // One period passes so that a request is outstanding when the failure is delivered.
    clock.advance(60);
    source().deliverFailure(corelocation::CLError::make(corelocation::CLError::Code::locationUnknown));
    clock.advance(0);
    auto events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second["lat"], Value(47.0)) << "the manager's newest fix";
    auto all = lines();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& line) {
        return line.starts_with("tracking last available location due to error: ");
    }));
}

TEST_F(TervoNativeLocationTrackerTest, LeavingTheForegroundSendsTheLastPositionAndReturningRestarts) {
    ASSERT_NO_FATAL_FAILURE(startSampling());
    // The manager now holds 47/8 with an accuracy of -1, while the direct call below makes 46/7
    // the last position sent.
    source().deliverLocations({fix(47.0, 8.0, -1)});  // reaches the manager, is not sent
    clock.advance(0);
    tracker()->trackLocation(fix(46.0, 7.0));
    // The event for 46/7 is thrown away so that only events caused by the notification are
    // counted.
    takeEvents();

    foundation::NotificationCenter::defaultCenter()->post(
        std::string(uikit::UIApplicationDidEnterBackgroundNotification));
    EXPECT_FALSE(sampling());
    EXPECT_TRUE(takeEvents().empty()) << "the manager's last fix has an invalid accuracy";

    foundation::NotificationCenter::defaultCenter()->post(
        std::string(uikit::UIApplicationWillEnterForegroundNotification));
    EXPECT_TRUE(sampling());
    EXPECT_TRUE(logged("start location tracking on resume"));
    // This fix is both sent and kept by the manager. On termination the manager's position equals
    // the last one sent, so it is skipped as a repeat.
    deliver(fix(45.0, 6.0));
    ASSERT_EQ(takeEvents().size(), 1u);

    foundation::NotificationCenter::defaultCenter()->post(std::string(uikit::UIApplicationWillTerminateNotification));
    EXPECT_FALSE(sampling());
    EXPECT_TRUE(takeEvents().empty()) << "the last fix was sent already";
}

TEST_F(TervoNativeLocationTrackerTest, WithoutConsentNothingStartsAndClosingSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(startSampling());
    deliver(fix(47.0, 8.0));
    takeEvents();
    TervoNativeLocationTracker::setTrackingEnabledByCMP(false);
    EXPECT_FALSE(sampling()) << "withdrawn consent stops at once";

    // A refusal followed by a grant gives the tracker a new permission change to react to.
    // Advancing in between lets each of the two be handled on its own.
    source().setAuthorizationStatus(CLAuthorizationStatus::denied);
    clock.advance(0);
    source().setAuthorizationStatus(CLAuthorizationStatus::authorizedAlways);
    clock.advance(0);
    EXPECT_FALSE(sampling()) << "a grant";
    // With consent withdrawn, the handler for a return to the foreground is called directly and
    // must leave the timer off.
    tracker()->appResumed();
    EXPECT_FALSE(sampling()) << "a return to the foreground";
    tracker()->trackLocation(fix(1.0, 2.0));  // the manager keeps 47/8, tracked is 1/2
    // The position differs from the manager's 47/8, so a repeat cannot be the reason why closing
    // stays silent; the missing consent is.
    takeEvents();
    tracker()->appClosed();
    EXPECT_TRUE(takeEvents().empty()) << "closing";

    TervoNativeLocationTracker::disableLocationTracking();
    // The refused call writes no line of its own, whereas disabling does, even without consent.
    TervoNativeLocationTracker::enableLocationTracking();
    EXPECT_FALSE(TervoNativeLocationTracker::isLocationTrackingEnabled()) << "enabling needs consent";
    EXPECT_FALSE(logged("+[TervoNativeLocationTracker enableLocationTracking]"));
    EXPECT_TRUE(logged("+[TervoNativeLocationTracker disableLocationTracking]"));
}

TEST_F(TervoNativeLocationTrackerTest, TheSwitchIsPersistedAndIgnoredAfterOptOut) {
    TervoNativeLocationTracker::prepare();
    clock.advance(0);
    TervoNativeLocationTracker::enableLocationTracking();
    EXPECT_TRUE(TervoNativeLocationTracker::isLocationTrackingEnabled());
    EXPECT_TRUE(sampling()) << "enabling starts at once";
    TervoNativeLocationTracker::disableLocationTracking();
    EXPECT_FALSE(sampling());
    // The stored object is compared rather than read as a boolean, because a missing key would
    // also read as false.
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults()->objectForKey(TervoNativeLocationTrackingEnabledKey),
              Value(false));

    // After an opt-out both directions are ignored: enabling leaves the switch off, and once it is
    // set to on directly, disabling leaves it on.
    foundation::UserDefaults::standardUserDefaults()->setBool(true, TervoNativeOptOutKey);
    TervoNativeLocationTracker::enableLocationTracking();
    EXPECT_FALSE(TervoNativeLocationTracker::isLocationTrackingEnabled());
    setSwitch(true);
    TervoNativeLocationTracker::disableLocationTracking();
    EXPECT_TRUE(TervoNativeLocationTracker::isLocationTrackingEnabled());

    // Holding the old instance keeps its address in use, so the new one cannot get the same
    // address and the comparison below stays meaningful.
    auto old = tracker();
    TervoNativeLocationTracker::destroy();
    EXPECT_TRUE(TervoNativeLocationTracker::isLocationTrackingEnabled()) << "the switch outlives the instance";
    EXPECT_NE(tracker(), old);
    // The replacement starts unprepared: it has no manager, its one attempt is unused and consent
    // is back to its default of true.
    EXPECT_FALSE(tracker()->locationManager());
    EXPECT_FALSE(tracker()->trackingAttempted());
    EXPECT_TRUE(tracker()->isTrackingEnabledByCMP());
}

TEST_F(TervoNativeLocationTrackerTest, TheFacadeForwardsWithoutACoreAndDeInitDiscardsTheTracker) {
    TervoNativeLocationTracker::prepare();
    clock.advance(0);
    TervoNative::enableLocationTracking();
    EXPECT_TRUE(TervoNative::isLocationTrackingEnabled());
    EXPECT_TRUE(sampling());
    TervoNative::disableLocationTracking();
    EXPECT_FALSE(TervoNative::isLocationTrackingEnabled());
    EXPECT_FALSE(sampling());

    // Removing the fixture's sink sends the event along the facade's own path. The coordinate is
    // recorded all the same, so remembering a position does not depend on its delivery.
    TervoNativeLocationTracker::setEventSink(nullptr);
    tracker()->trackLocation(fix(47.0, 8.0));
    EXPECT_EQ(tracker()->lastTrackedCoordinate(), corelocation::CLLocationCoordinate2DMake(47.0, 8.0))
        << "the facade's event path without a core drops the event quietly";

    // As the facade's deInit discards the instance, the old pointer is held here so that the two
    // addresses must differ.
    auto old = tracker();
    TervoNative::deInit();
    EXPECT_NE(tracker(), old);
    EXPECT_FALSE(tracker()->locationManager());

    // The flag shows that the callback ran at all; without it, the check inside the callback could
    // be skipped unnoticed.
    bool answered = false;
    TervoNative::getAudiencesForGroup("sport", [&](std::optional<Value> audiences) {
        answered = true;
        EXPECT_FALSE(audiences);
    });
    EXPECT_TRUE(answered) << "no core means no endpoint: answered at once";
}
