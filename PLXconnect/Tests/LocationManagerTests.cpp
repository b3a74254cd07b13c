// Location scanning and upload on the manual clock: which fixes are used, the
// duplicate test, custom coordinates, the retry chain, the re-send timer, the
// two keyword fetches and what they store, pausing in the background.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PLXconnect/LocationManager.hpp"
#include "PLXconnect/NetworkManager.hpp"
#include "PLXconnect/PLXDefaults.hpp"
#include "PLXconnect/PLXSDKManager.hpp"
#include "PLXconnect/Tests/PLXTestSupport.hpp"
#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/UIKit/UIApplication.hpp"

using corelocation::CLAuthorizationStatus;
using corelocation::CLLocation;
using corelocation::CLLocationSource;
using plxconnect::LocationManager;
using plxconnect::NetworkManager;
using plxconnect::PLXDefaults;
using plxconnect::PLXSDKManager;

namespace {

// The paths under which the test server counts requests and takes scripted answers.
constexpr const char* gpsPath = "/sdk/v1/event/gps/";
constexpr const char* keywordsPath = "/sdk/v1/keywords/";

// Drives scanning by hand: a test delivers fixes, moves the clock itself and then counts what
// reached the server. Nothing that waits for a delay happens until the clock is advanced, so each
// delay can be checked just before and exactly at its end.
class LocationManagerTest : public plxtest::PLXTest {
protected:
    plxtest::Recorder recorder{{std::string(LocationManager::didUpdateLocationsNotification)}};
    std::vector<std::vector<CLLocation>> batches;
    // Declared after the list it fills, so it is destroyed before it. A notification without the
    // expected value is recorded as an empty batch, which keeps the number of batches equal to the
    // number of posts.
    std::shared_ptr<foundation::NotificationObserverToken> batchObserver =
        foundation::NotificationCenter::defaultCenter()->addObserver(
            std::string(LocationManager::didUpdateLocationsNotification), nullptr, nullptr,
            [this](const foundation::Notification& n) {
                const auto* batch = n.userInfoValue<std::vector<CLLocation>>("location");
                batches.push_back(batch ? *batch : std::vector<CLLocation>{});
            });

    void TearDown() override {
        // Pauses scanning, then lets the scheduled keyword fetches run out.
        foundation::NotificationCenter::defaultCenter()->post(
            std::string(uikit::UIApplicationDidEnterBackgroundNotification));
        // Each round covers 2.5 s, enough for both fetches after an upload; the second round
        // catches fetches that only an answer drained in the first one scheduled.
        for (int i = 0; i < 2; ++i) {
            drainNetwork();
            clock.advance(LocationManager::firstKeywordsDelay + LocationManager::secondKeywordsDelay);
        }
        drainNetwork();
    }

    static const std::shared_ptr<LocationManager>& locations() { return LocationManager::shared(); }

    static void authorize(CLAuthorizationStatus status = CLAuthorizationStatus::authorizedWhenInUse) {
        CLLocationSource::shared().setAuthorizationStatus(status);
    }
    /// Permission, setup and its answer: scanning runs and the gate is open.
    void start(std::optional<plxconnect::OptoutMethod> method = plxconnect::OptoutMethod::system) {
        // Permission comes first, because the answer to setup triggers scanning, which does not
        // start without it.
        authorize();
        PLXSDKManager::shared()->setup("token", "de", method);
        // A failed ASSERT leaves only this helper, not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor([] { return NetworkManager::shared()->initialRequestCompleted(); }));
        drainNetwork();
    }

    CLLocation fix(double age, double accuracy, double latitude = 47.3769, double longitude = 8.5417) {
        // The age counts back from the clock at the moment of the call, and a negative age gives a
        // time in the future. The other measures are fixed, so two fixes with the same accuracy
        // and position are duplicates whatever their age.
        return CLLocation({latitude, longitude}, 408, accuracy, 4, 90, 1.5, clock.now().addingTimeInterval(-age));
    }
    /// Delivers a batch and waits for the uploads it causes.
    void deliver(std::vector<CLLocation> batch) {
        CLLocationSource::shared().deliverLocations(std::move(batch));
        settle();
        drainNetwork();
    }
    std::size_t uploads() const { return server->seen(gpsPath).size(); }
    std::size_t keywordRequests() const { return server->seen(keywordsPath).size(); }
    float uploadedLatitude(std::size_t index) const {
        // The value is cast back to the precision it was sent in, so tests can compare it exactly
        // with a literal such as 47.4f.
        return static_cast<float>(*server->seen(gpsPath).at(index).json()["payload"]["latitude"].asDouble());
    }
    /// Runs the two keyword fetches that follow a successful upload.
    void runKeywordFetches() {
        // The steps are separate, with the first answer handled before the second fetch falls due.
        clock.advance(LocationManager::firstKeywordsDelay);
        drainNetwork();
        clock.advance(LocationManager::secondKeywordsDelay);
        drainNetwork();
    }
};

}  // namespace

TEST_F(LocationManagerTest, OnlyFreshPreciseFixesAreUploaded) {
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        const char* name;
        double age;
        double accuracy;
        bool uploaded;
    };
    // Together the cases fix the limits: an age below 4 s and an accuracy from 0 to 75 m, with 75
    // itself accepted and 4 s itself refused. A future fix passes because its age is negative, and
    // NaN fails like an invalid accuracy.
    const Case cases[] = {
        {"3 s old, 50 m", 3, 50, true},
        {"3 s old, 75 m", 3, 75, true},
        {"3 s old, 80 m", 3, 80, false},
        {"3 s old, invalid", 3, -1, false},
        {"3 s old, unknown accuracy", 3, std::numeric_limits<double>::quiet_NaN(), false},
        {"5 s old, 50 m (within the filter time, but not live)", 5, 50, false},
        {"61 s old, 50 m", 61, 50, false},
        {"taken in the future, 50 m", -10, 50, true},
        {"exactly 4 s old, 50 m", 4, 50, false},
    };
    double latitude = 47.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        latitude += 0.01;  // a position of its own, so the duplicate test keeps out of the way
        // The server's count grows through the whole loop, so each case is judged by the
        // difference.
        auto before = uploads();
        deliver({fix(c.age, c.accuracy, latitude)});
        EXPECT_EQ(uploads() - before, c.uploaded ? 1u : 0u);
        if (c.uploaded) {
            EXPECT_EQ(uploadedLatitude(uploads() - 1), static_cast<float>(latitude));
            ASSERT_TRUE(locations()->lastKnownLocation());
            // The last known location keeps the full double value, while the upload above is
            // compared after narrowing.
            EXPECT_EQ(locations()->lastKnownLocation()->coordinate().latitude, latitude);
        }
        // This also moves the clock by 2.5 s. Nine cases make 22.5 s, well short of the 300 s
        // timer that would add an upload of its own.
        runKeywordFetches();
    }
    EXPECT_EQ(locations()->lastUploadedLocation(), std::nullopt) << "the SDK never sets it";
}

TEST_F(LocationManagerTest, OnlyTheLastFixOfABatchCountsWhileTheNotificationCarriesAll) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The precise fix comes first and the 500 m fix last, so the batch uploads nothing: an earlier
    // good fix is not searched for.
    deliver({fix(1, 10, 47.1), fix(1, 500, 47.2)});
    EXPECT_EQ(uploads(), 0u);
    // The reverse order uploads once, with the position of the last fix.
    deliver({fix(1, 500, 47.3), fix(1, 10, 47.4)});
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(uploadedLatitude(0), 47.4f);
    // An empty batch uploads nothing but is still announced, which makes the third recorded batch.
    deliver({});
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 2u);
    EXPECT_EQ(batches[0][1].horizontalAccuracy(), 500);
    EXPECT_EQ(batches[1].size(), 2u);
    EXPECT_TRUE(batches[2].empty());
}

TEST_F(LocationManagerTest, AnUnchangedPositionIsSkippedUntilTheTimerSendsItAgain) {
    ASSERT_NO_FATAL_FAILURE(start());
    const CLLocation first = fix(1, 20);
    deliver({first});
    runKeywordFetches();
    // Taken 2.5 s after the first delivery, it differs from the first fix in its timestamp alone,
    // which the payload comparison leaves out.
    const CLLocation second = fix(0, 20);  // the same values, taken later
    deliver({second});
    EXPECT_EQ(uploads(), 1u);

    // The keyword fetches have already used 2.5 s of the 300 s period, so this step stops at
    // 299.999 s and the next one reaches 300 s.
    clock.advance(locations()->minutesInterval() - 2.5 - 0.001);
    drainNetwork();
    EXPECT_EQ(uploads(), 1u);
    clock.advance(0.001);
    drainNetwork();
    ASSERT_EQ(uploads(), 2u) << "the timer fires 300 s after scanning started";
    const auto resent = server->seen(gpsPath).at(1).json()["payload"];
    EXPECT_EQ(resent["latitude"], server->seen(gpsPath).at(0).json()["payload"]["latitude"]);
    // The two fixes were taken 3.5 s apart, so their timestamps differ even in whole seconds and
    // the check can tell them apart.
    EXPECT_EQ(resent["timestamp"].stringOr(""), plxconnect::makePayloadModel(second).timestamp)
        << "the last known fix, the later of the two, with the time it was taken";
}

TEST_F(LocationManagerTest, CustomCoordinatesReplaceTheDevicePositionOnlyWhenBothAreSet) {
    ASSERT_NO_FATAL_FAILURE(start());
    PLXSDKManager::shared()->setCoordinates(46.948, std::nullopt);
    deliver({fix(1, 20, 47.5)});
    ASSERT_EQ(uploads(), 1u);
    EXPECT_EQ(uploadedLatitude(0), 47.5f) << "one coordinate alone is not used";
    runKeywordFetches();

    PLXSDKManager::shared()->setCoordinates(46.948, 7.4474);
    deliver({fix(1, 20, 47.6)});
    ASSERT_EQ(uploads(), 2u);
    EXPECT_EQ(uploadedLatitude(1), 46.948f);
    const auto payload = server->seen(gpsPath).at(1).json()["payload"];
    // Accuracy 0 and speed -1 in place of the fix's 20 and 1.5 show that the whole location is
    // replaced, not just its coordinates.
    EXPECT_EQ(payload["horizontal_accuracy"], foundation::Value(0.0));
    EXPECT_EQ(payload["speed"], foundation::Value(-1.0));
    runKeywordFetches();

    // The device has moved from 47.6 to 47.7, but the comparison sees the custom position, which
    // is the same as before.
    deliver({fix(1, 20, 47.7)});
    EXPECT_EQ(uploads(), 2u) << "unchanged custom coordinates are a duplicate";
    settle();
    // The second and third deliveries each write the line; the first, with one coordinate missing,
    // does not.
    EXPECT_EQ(recorder.count("Custom location used"), 2u) << "written by every attempt, the skipped one included";
}

TEST_F(LocationManagerTest, UploadsRetryEveryTwoSecondsUntilInitializedThenSendOnce) {
    authorize();
    // Called for its effect: first use makes the location manager, with no setup done yet.
    locations();  // scanning starts on the permission alone
    settle();
    ASSERT_TRUE(locations()->locationSendTimer()->isValid());
    deliver({fix(1, 20)});
    deliver({fix(1, 20, 47.38)});  // a second attempt while a retry waits starts no chain of its own
    const std::string waiting = "Not initialized, will retry after delay";
    // Both deliveries find the SDK not initialised, and each writes the line once.
    EXPECT_EQ(recorder.count(waiting), 2u);
    for (int i = 1; i <= 3; ++i) {
        clock.advance(LocationManager::retryDelay);
        // The count goes 3, 4, 5. With a chain for each delivery it would grow by two per
        // interval.
        EXPECT_EQ(recorder.count(waiting), 2u + i) << "one retry per interval";
    }
    EXPECT_EQ(uploads(), 0u);

    PLXSDKManager::shared()->setup("token", "de", plxconnect::OptoutMethod::system);
    ASSERT_TRUE(waitFor([] { return NetworkManager::shared()->initialRequestCompleted(); }));
    drainNetwork();
    // Initialisation alone does not send the waiting position; the next retry does, so the clock
    // has to move one more interval.
    clock.advance(LocationManager::retryDelay);
    drainNetwork();
    ASSERT_EQ(uploads(), 1u);
    EXPECT_EQ(uploadedLatitude(0), 47.38f) << "the newest position";
    EXPECT_EQ(recorder.count("GPS request sent [RETRY]"), 1u);
    runKeywordFetches();
    clock.advance(10);
    // Two lines from the deliveries and three from the retries make 5; the 10 s just passed would
    // have added more had the chain gone on.
    EXPECT_EQ(recorder.count(waiting), 5u) << "the chain ended";
    EXPECT_EQ(uploads(), 1u);
}

TEST_F(LocationManagerTest, KeywordsAreFetchedHalfASecondAndTwoAndAHalfSecondsAfterAnUpload) {
    ASSERT_NO_FATAL_FAILURE(start());
    server->setKeywords({"wohnung", "zuerich"});
    deliver({fix(1, 20)});
    ASSERT_EQ(uploads(), 1u);
    const auto keywordsURL = plxconnect::Networking::productionBaseAddress() + "keywords/";

    clock.advance(0.499);
    // The most recent request is looked at without draining the network, so the check depends on
    // when the fetch is made and not on when its answer arrives.
    EXPECT_NE(networking()->request()->url()->absoluteString(), keywordsURL);
    clock.advance(0.001);
    EXPECT_EQ(networking()->request()->url()->absoluteString(), keywordsURL);
    drainNetwork();
    EXPECT_EQ(keywordRequests(), 1u);
    EXPECT_EQ(PLXDefaults::keywords(), (std::vector<std::string>{"wohnung", "zuerich"}));

    // The second fetch comes 2 s after the first, 2.5 s after the upload; this stops one
    // millisecond short of it.
    clock.advance(1.999);
    drainNetwork();
    EXPECT_EQ(keywordRequests(), 1u);
    clock.advance(0.001);
    drainNetwork();
    EXPECT_EQ(keywordRequests(), 2u);
    clock.advance(30);
    drainNetwork();
    EXPECT_EQ(keywordRequests(), 2u) << "two fetches per upload, no more";
}

TEST_F(LocationManagerTest, AFailedUploadFetchesNoKeywords) {
    ASSERT_NO_FATAL_FAILURE(start());
    server->script(gpsPath, {500, "{}"});
    deliver({fix(1, 20)});
    // The refused upload counts, since the server did see it.
    ASSERT_EQ(uploads(), 1u);
    // Far enough to pass both fetch times, 0.5 s and 2.5 s, had any fetch been scheduled.
    clock.advance(5);
    drainNetwork();
    EXPECT_EQ(keywordRequests(), 0u);
    EXPECT_EQ(recorder.count("URL - gps\nERROR - {}\nRESPONSE CODE - 500"), 1u);
}

TEST_F(LocationManagerTest, AnAnswerWithoutKeywordsKeepsTheStoredListAndAnEmptyListEmptiesIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    server->script(gpsPath, {200, R"({"keywords":["from-the-upload"]})"});
    deliver({fix(1, 20, 47.1)});
    EXPECT_EQ(PLXDefaults::keywords(), std::vector<std::string>{}) << "keywords of an upload answer are not kept";
    server->setKeywords({"a", "b"});
    // The scripted answers are used up in order, one per request: the first fetch stores the list
    // and the second, without keywords, must leave it alone.
    server->script(keywordsPath, {200, R"({"keywords":["a","b"]})"});
    server->script(keywordsPath, {200, "{}"});
    runKeywordFetches();
    EXPECT_EQ(PLXDefaults::keywords(), (std::vector<std::string>{"a", "b"})) << "{} keeps what was stored";

    // The error answer carries a readable list on purpose, to show that the status alone keeps "x"
    // from being stored.
    server->script(keywordsPath, {503, R"({"keywords":["x"]})"});
    server->script(keywordsPath, {200, R"({"keywords":[]})"});
    // A new latitude, as the old one would be skipped as a duplicate and start no fetches.
    deliver({fix(1, 20, 47.2)});
    // The fetches are run one at a time here, so that the stored list can be checked between them.
    clock.advance(LocationManager::firstKeywordsDelay);
    drainNetwork();
    EXPECT_EQ(PLXDefaults::keywords(), (std::vector<std::string>{"a", "b"})) << "an error answer keeps it too";
    clock.advance(LocationManager::secondKeywordsDelay);
    drainNetwork();
    EXPECT_EQ(PLXDefaults::keywords(), std::vector<std::string>{}) << "[] empties it";
}

TEST_F(LocationManagerTest, TheBackgroundStopsScanningAndTheForegroundRestartsWithAFullPeriod) {
    uikit::UIApplicationDriver driver;
    ASSERT_TRUE(driver.launch());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(locations()->locationSendTimer()->isValid());
    // Uses up 100 s of the timer's period, so that a resumed timer and a restarted one would have
    // different fire dates.
    clock.advance(100);
    ASSERT_TRUE(driver.enterBackground());
    EXPECT_FALSE(locations()->locationSendTimer()->isValid());
    deliver({fix(1, 20)});
    // Not only the upload is missing: no notification is posted for the fix either.
    EXPECT_TRUE(batches.empty()) << "updates are stopped";

    ASSERT_TRUE(driver.enterForeground());
    settle();
    ASSERT_TRUE(locations()->locationSendTimer()->isValid());
    // The fire date lies a full 300 s ahead, not the 200 s that were left before the background.
    EXPECT_DOUBLE_EQ(locations()->locationSendTimer()->fireDate().timeIntervalSinceReferenceDate,
                     clock.now().addingTimeInterval(300).timeIntervalSinceReferenceDate);
    deliver({fix(1, 20)});
    EXPECT_EQ(uploads(), 1u);
}

TEST_F(LocationManagerTest, TheManualOptoutRefusalKeepsThePositionFromBeingOfferedAgain) {
    ASSERT_NO_FATAL_FAILURE(start(plxconnect::OptoutMethod::manual));
    // Set after start, because setup clears the flag.
    PLXSDKManager::shared()->setManualOptout(true);
    deliver({fix(1, 20)});
    // Only the time differs from the first fix. The refused payload was remembered as if uploaded,
    // so this one is dropped as a duplicate and adds no second failure line.
    deliver({fix(0, 20)});
    settle();
    EXPECT_EQ(recorder.count("GPS Failed"), 1u);
    EXPECT_EQ(uploads(), 0u);
    ASSERT_TRUE(locations()->lastUploadedPayload());
    // The clock has not moved since scanning started, so this reaches the timer exactly.
    clock.advance(300);
    settle();
    EXPECT_EQ(recorder.count("GPS Failed"), 2u) << "the timer forgets the payload and offers it again";
    EXPECT_EQ(keywordRequests(), 0u);
}

TEST_F(LocationManagerTest, ScanningNeedsServicesAndAnAuthorisationTheApplicationHolds) {
    struct Case {
        bool services;
        std::int32_t status;
        bool enabled;
        const char* printed;
    };
    // Disabled services win over a granted status of 4. Only 3 and 4 count as authorised, and a
    // number outside the known statuses, such as 7, is refused without printing anything.
    const Case cases[] = {
        {false, 4, false, "Location services are not enabled\n"},
        {true, 0, false, "Not authorized to use location\n"},
        {true, 1, false, "Not authorized to use location\n"},
        {true, 2, false, "Not authorized to use location\n"},
        {true, 3, true, "Authorized to use location\n"},
        {true, 4, true, "Authorized to use location\n"},
        {true, 7, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        CLLocationSource::shared().setLocationServicesEnabled(c.services);
        authorize(static_cast<CLAuthorizationStatus>(c.status));
        settle();
        // Capturing starts after the status change has settled, so only the output of the call
        // below is compared.
        testing::internal::CaptureStdout();
        EXPECT_EQ(locations()->isLocationEnabled(), c.enabled);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
    // The loop ends with services on and status 7, so observing starts no timer here.
    locations()->observeLocations();
    EXPECT_FALSE(locations()->locationSendTimer()->isValid());
    EXPECT_TRUE(CLLocationSource::shared().authorizationRequests().empty()) << "the SDK never asks by itself";
    // Only this explicit call produces a permission request, and it asks for use at all times.
    locations()->requestLocationPermissions();
    EXPECT_EQ(CLLocationSource::shared().authorizationRequests(),
              std::vector<CLLocationSource::AuthorizationRequest>{CLLocationSource::AuthorizationRequest::always});
    EXPECT_EQ(locations()->locationManager()->desiredAccuracy(), corelocation::kCLLocationAccuracyBest);
    EXPECT_EQ(locations()->locationManager()->distanceFilter(), 75);
}
