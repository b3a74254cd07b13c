// The service's answers and faults as the platform's URL loading sees them.

#include <gtest/gtest.h>

#include <future>

#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using namespace foundation;
using quelmo::test::ListingService;
using quelmo::test::ListingServiceFault;

// What a data task hands its completion handler, kept so that the test thread can examine it. The
// response is null when none came or when it was not an HTTP response.
struct Loaded {
    std::optional<Data> data;
    std::shared_ptr<const HTTPURLResponse> response;
    ErrorPtr error;
};

class ListingServiceOverURLSession : public ServiceTest {
protected:
    // The session is cancelled before the service stops, so no task is still loading from a
    // service that is going away.
    void TearDown() override {
        session->invalidateAndCancel();
        ServiceTest::TearDown();
    }

    // The URL of a call as the system builds it: the mock root from "apiBaseUrl" and the path below it.
    URL endpoint(const std::string& path, std::vector<URLQueryItem> query) {
        // The root is read from the environment on each call, and setPath then supplies the path
        // with its leading slash: "geo/locations" becomes "/geo/locations". The checks here are
        // EXPECT because ASSERT macros need a function that returns void.
        auto base = ProcessInfo::processInfo().environmentValue("apiBaseUrl");
        EXPECT_TRUE(base);
        auto components = URLComponents::create(base.value_or(""));
        EXPECT_TRUE(components);
        components->setPath("/" + path);
        components->setQueryItems(std::move(query));
        return components->url().value();
    }

    // Starts a load without waiting for it. The promise is shared because the handler outlives
    // this call and must be copyable; the future is taken before the handler can run. Tasks are
    // created suspended, so without resume() the future would never become ready.
    std::future<Loaded> start(const URL& url) {
        auto done = std::make_shared<std::promise<Loaded>>();
        auto loaded = done->get_future();
        session
            ->dataTask(URLRequest(url),
                       [done](std::optional<Data> data, std::shared_ptr<const URLResponse> response, ErrorPtr error) {
                           done->set_value(
                               {std::move(data), std::dynamic_pointer_cast<const HTTPURLResponse>(response), error});
                       })
            ->resume();
        return loaded;
    }

    // Waits at most 60 seconds. On a timeout it records a failure and returns an empty Loaded,
    // whose error is null just as after a success, so callers must check the response too before
    // using it.
    Loaded load(const URL& url) {
        auto loaded = start(url);
        if (loaded.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "no completion for " << url.absoluteString();
            return {};
        }
        return loaded.get();
    }

    // A failed ASSERT leaves only this helper, not the test that called it, which is why the calls
    // are wrapped in ASSERT_NO_FATAL_FAILURE.
    void fault(const ListingServiceFault& fault) {
        auto set = service->setFault(fault);
        ASSERT_TRUE(set) << set.error()->localizedDescription();
    }

    // Created with the fixture object rather than in SetUp, so TearDown can use it even when
    // starting the service failed. The ephemeral configuration keeps no cache on disk.
    std::shared_ptr<URLSession> session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
};

// The name holds a non-ASCII letter, so it has to survive percent-encoding on the way out ("â"
// travels as %C3%A2 in UTF-8) and decoding in the service for the expected city to come first.
TEST_F(ListingServiceOverURLSession, SearchAnswersDecodableLocationsAtTheMockRoot) {
    auto loaded = load(endpoint("geo/locations", {{"lang", "fr"}, {"name", "Châtel"}}));
    ASSERT_FALSE(loaded.error) << loaded.error->localizedDescription();
    ASSERT_TRUE(loaded.response);
    EXPECT_EQ(loaded.response->statusCode(), 200);
    auto json = JSONSerialization::jsonObject(loaded.data.value_or(Data()));
    ASSERT_TRUE(json) << json.error()->localizedDescription();
    EXPECT_GE(json.value()["total"].asInt64().value_or(0), 2);
    EXPECT_EQ(json.value()["results"][0]["geoLocation"]["id"].stringOr(""), "geo-city-chatel-joux");
}

// Each fault is set for one use and spent by the load right after it, so the steps do not mix
// although they share one URL.
TEST_F(ListingServiceOverURLSession, EachFaultReachesTheSessionAsItsError) {
    const auto search = endpoint("geo/locations", {{"lang", "de"}, {"name", "Lindmatt"}});

    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations", .status = 503, .times = 1}));
    auto unavailable = load(search);
    // An HTTP error status is not a loading error: the session completes normally and 503 shows in
    // the response alone.
    EXPECT_FALSE(unavailable.error);
    ASSERT_TRUE(unavailable.response);
    EXPECT_EQ(unavailable.response->statusCode(), 503);

    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations", .body = std::string(ListingService::malformedBody), .times = 1}));
    auto malformed = load(search);
    // The malformed body arrives whole, so the load succeeds and the failure appears only when the
    // text is parsed. 3840 is the Cocoa code for data that cannot be read as JSON.
    ASSERT_FALSE(malformed.error) << malformed.error->localizedDescription();
    EXPECT_EQ(malformed.response->statusCode(), 200);
    auto decoded = JSONSerialization::jsonObject(malformed.data.value_or(Data()));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error()->code(), 3840);

    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations", .body = std::string(ListingService::truncatedBody), .times = 1}));
    auto truncated = load(search);
    // Unlike the malformed body, a truncated one fails in the transport: the session reports a
    // lost connection and passes on no partial data.
    ASSERT_TRUE(truncated.error);
    EXPECT_TRUE(URLError::matches(truncated.error, URLError::Code::networkConnectionLost))
        << truncated.error->code() << " " << truncated.error->localizedDescription();
    EXPECT_FALSE(truncated.data);

    // A dropped connection must surface with the same error code as the truncated answer.
    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations", .drop = true, .times = 1}));
    auto dropped = load(search);
    ASSERT_TRUE(dropped.error);
    EXPECT_TRUE(URLError::matches(dropped.error, URLError::Code::networkConnectionLost))
        << dropped.error->code() << " " << dropped.error->localizedDescription();

    // With the faults used up, the same session and URL must work again, so the lost connections
    // leave no lasting effect on later loads.
    auto healthy = load(search);
    EXPECT_FALSE(healthy.error);
    EXPECT_EQ(healthy.response ? healthy.response->statusCode() : 0, 200);
}

// Uses start() because load() would block this thread, which still has to release the answer.
TEST_F(ListingServiceOverURLSession, HeldAnswerCompletesOnlyAfterRelease) {
    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations-by-id", .delayUntilReleased = true, .times = 1}));
    auto held = start(endpoint("geo/locations-by-id", {{"ids", "geo-city-lindmatt"}}));
    // Waiting until the service holds the request gives the next check its meaning; without it, a
    // pending future could just mean that the request had not arrived yet.
    ASSERT_TRUE(service->waitUntilHeld(1));
    // A wait of zero seconds only polls the future: timeout means that the handler has not run.
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    ASSERT_TRUE(service->release());
    // Readiness is asserted before get(), which would otherwise block without limit.
    ASSERT_EQ(held.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    auto loaded = held.get();
    ASSERT_FALSE(loaded.error) << loaded.error->localizedDescription();
    auto json = JSONSerialization::jsonObject(loaded.data.value_or(Data()));
    ASSERT_TRUE(json);
    EXPECT_EQ(json.value()["geo-city-lindmatt"]["type"].stringOr(""), "place");
}

}  // namespace
}  // namespace listingservice::test
