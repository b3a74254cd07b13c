/*
 * Checks the geocoder's promises about its completion: it runs once, on the main thread, with
 * either placemarks or an error. A fake source holds the replies, so each test decides when and
 * how a request is answered, or lets the reply die unanswered. Completions are queued rather than
 * run at once, so a test acts, calls settle, and only then looks at the answer. The source is
 * installed for the whole class of geocoders, which is why the fixture sets it before each test
 * and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/CoreLocation/CLError.hpp"
#include "Platform/CoreLocation/CLGeocoder.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using corelocation::CLError;
using corelocation::CLGeocoder;
using corelocation::CLGeocodeResult;
using corelocation::CLGeocodingSource;
using corelocation::CLLocation;
using corelocation::CLPlacemark;

// Keeps every reply until the test answers it; records what was asked.
class HeldSource : public CLGeocodingSource {
public:
    // The reply is moved into the list and stays alive there, so clearing the list is how a test
    // drops a request without answering it.
    void reverseGeocodeLocation(const CLLocation& location, Reply reply) override {
        asked.push_back("reverse " + std::to_string(location.coordinate().latitude));
        replies.push_back(std::move(reply));
    }
    void geocodeAddressString(const std::string& address, Reply reply) override {
        asked.push_back("forward " + address);
        replies.push_back(std::move(reply));
    }
    std::vector<std::string> asked;
    std::vector<Reply> replies;
};

// The fixed timestamp makes two calls produce equal placemarks. The constructor that takes only a
// position would stamp the current time instead.
CLPlacemark zurich() {
    CLPlacemark placemark;
    placemark.location = CLLocation({47.3769, 8.5417}, 408, 10, 10, -1, -1, foundation::Date(0));
    placemark.postalCode = "8001";
    placemark.locality = "Zürich";
    placemark.subAdministrativeArea = "Bezirk Zürich";
    return placemark;
}

class CLGeocoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = &quelmo::test::useManualClock();
        CLGeocoder::setGeocodingSource(source_);
    }
    void TearDown() override { CLGeocoder::setGeocodingSource(nullptr); }
    // Advancing by zero runs the queued work without moving the clock's time.
    void settle() { clock_->advance(0); }

    // Collects one answer and whether it arrived on the main thread.
    struct Answer {
        std::optional<CLGeocodeResult> result;
        bool onMain = false;
    };
    // The handler writes through a reference, so the Answer must outlive the request. A second
    // call would overwrite the first result unnoticed; a test that cares about the number of calls
    // has to count them itself.
    corelocation::CLGeocodeCompletionHandler collect(Answer& answer) {
        return [&answer](CLGeocodeResult result) {
            answer.onMain = foundation::Thread::isMainThread();
            answer.result.emplace(std::move(result));
        };
    }

    foundation::ManualClock* clock_ = nullptr;
    std::shared_ptr<HeldSource> source_ = std::make_shared<HeldSource>();
};

TEST_F(CLGeocoderTest, GeocodesUntilJustBeforeTheCompletionWhichRunsOnTheMainThread) {
    auto geocoder = CLGeocoder::create();
    Answer answer;
    // Starts as true so that the final check for false also proves that the completion ran and saw
    // the geocoder already idle.
    bool geocodingInCompletion = true;
    geocoder->reverseGeocodeLocation(CLLocation(47.3769, 8.5417), [&](CLGeocodeResult result) {
        geocodingInCompletion = geocoder->isGeocoding();
        answer.onMain = foundation::Thread::isMainThread();
        answer.result.emplace(std::move(result));
    });
    EXPECT_TRUE(geocoder->isGeocoding());
    ASSERT_EQ(source_->replies.size(), 1u);

    // The source answers from a background thread; the answer waits for the main queue.
    foundation::DispatchQueue::global()->async(
        [reply = std::move(source_->replies[0])]() mutable { reply(std::vector<CLPlacemark>{zurich()}); });
    // This has to run the background block first and then the answer that it queues for the main
    // thread.
    settle();
    ASSERT_TRUE(answer.result && answer.result->ok());
    EXPECT_EQ(answer.result->value(), std::vector<CLPlacemark>{zurich()});
    EXPECT_TRUE(answer.onMain);
    EXPECT_FALSE(geocodingInCompletion);
    EXPECT_FALSE(geocoder->isGeocoding());
}

// The second request is refused by the geocoder itself: the source's record holds only the forward
// request. The refusal arrives as a network error through the queue, while the first request stays
// open and can still be answered.
TEST_F(CLGeocoderTest, ARequestWhileOneRunsFailsAtOnceAndLeavesTheRunningOneAlone) {
    auto geocoder = CLGeocoder::create();
    Answer first, second;
    geocoder->geocodeAddressString("8001 Zürich", collect(first));
    geocoder->reverseGeocodeLocation(CLLocation(46.0, 7.0), collect(second));
    settle();
    ASSERT_TRUE(second.result);
    EXPECT_TRUE(CLError::matches(second.result->error(), CLError::Code::network));
    EXPECT_FALSE(first.result);
    EXPECT_TRUE(geocoder->isGeocoding());
    EXPECT_EQ(source_->asked, std::vector<std::string>{"forward 8001 Zürich"});

    // An empty list passes through as a success. Turning "nothing found" into an error is left to
    // the source, as the service source does before it replies.
    source_->replies[0](std::vector<CLPlacemark>{});
    settle();
    ASSERT_TRUE(first.result && first.result->ok());
    EXPECT_TRUE(first.result->value().empty());
}

// Cancelling wins even over an answer that the source has already given but the main queue has not
// yet delivered. The counter shows that the late placemarks do not cause a second call after the
// canceled error.
TEST_F(CLGeocoderTest, CancelEndsTheRequestWithCanceledAndDropsTheLateAnswer) {
    auto geocoder = CLGeocoder::create();
    Answer answer;
    int calls = 0;
    geocoder->geocodeAddressString("Bern", [&](CLGeocodeResult result) {
        ++calls;
        answer.result.emplace(std::move(result));
    });
    source_->replies[0](std::vector<CLPlacemark>{zurich()});  // already on its way
    geocoder->cancelGeocode();
    EXPECT_FALSE(geocoder->isGeocoding());
    settle();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(answer.result);
    EXPECT_TRUE(CLError::matches(answer.result->error(), CLError::Code::geocodeCanceled));
}

TEST_F(CLGeocoderTest, ErrorsDroppedRepliesAndAMissingSourceAllAnswerExactlyOnce) {
    auto geocoder = CLGeocoder::create();
    Answer failed, dropped, unsourced;
    geocoder->geocodeAddressString("nowhere", collect(failed));
    source_->replies[0](CLError::make(CLError::Code::geocodeFoundNoResult));
    settle();
    ASSERT_TRUE(failed.result);
    EXPECT_TRUE(CLError::matches(failed.result->error(), CLError::Code::geocodeFoundNoResult));

    geocoder->geocodeAddressString("dropped", collect(dropped));
    // Destroys the held reply without calling it. The geocoder must notice this and report a
    // network error, or the caller would wait forever.
    source_->replies.clear();
    settle();
    ASSERT_TRUE(dropped.result);
    EXPECT_TRUE(CLError::matches(dropped.result->error(), CLError::Code::network));

    // With no source installed there is nobody to ask, and the request still completes, with the
    // same network error as a dropped reply.
    CLGeocoder::setGeocodingSource(nullptr);
    geocoder->reverseGeocodeLocation(CLLocation(47, 8), collect(unsourced));
    settle();
    ASSERT_TRUE(unsourced.result);
    EXPECT_TRUE(CLError::matches(unsourced.result->error(), CLError::Code::network));
    EXPECT_EQ(unsourced.result->error()->domain(), "kCLErrorDomain");
    EXPECT_FALSE(geocoder->isGeocoding());
}

// The test gives up its only strong reference while the request is open, so whatever keeps the
// geocoder alive belongs to the request. Once the answer is delivered, that hold must be gone too,
// or each request would leak its geocoder.
TEST_F(CLGeocoderTest, ARequestKeepsItsGeocoderAliveUntilItCompletes) {
    Answer answer;
    std::weak_ptr<CLGeocoder> weak;
    {
        auto geocoder = CLGeocoder::create();
        weak = geocoder;
        geocoder->reverseGeocodeLocation(CLLocation(47, 8), collect(answer));
    }
    EXPECT_FALSE(weak.expired());
    source_->replies[0](std::vector<CLPlacemark>{zurich()});
    // The fake source would otherwise still hold the used reply, and with it anything the reply
    // owns, when the weak pointer is checked.
    source_->replies.clear();
    settle();
    ASSERT_TRUE(answer.result && answer.result->ok());
    EXPECT_TRUE(weak.expired());
}

}  // namespace
