/*
 * Follows loads from a resource through a session to the completion, checking the result, the
 * error log and the queue. loadOutcome decides the result from body, response and transport error;
 * it is tested alone with a table, then through a session over a scripted transport, and last
 * against a local HTTP service. An adopter supplies loadAny, and the typed load and the load of
 * several resources work on top of it. Completions run on other threads, so tests hand results
 * back through a promise and wait in await. The error logger is shared, so one LoggerProbe at a
 * time may be alive.
 */
#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"

#include <any>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/URLProtocolStub.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using foundation::Data;
using foundation::ErrorPtr;
using foundation::Result;
using foundation::URL;
using foundation::URLProtocolStub;
using qmnetwork::DataParsingError;
using qmnetwork::HttpResource;
using qmnetwork::NoAnswer;
using qmutils::HttpError;
using Answer = URLProtocolStub::Answer;

// The answer type of most loads here; a body decodes when it is an object with a text under id.
struct Item {
    std::string id;
    static constexpr auto codingFields() { return std::make_tuple(foundation::field("id", &Item::id)); }
};

// Carries an infinite value into a request body to make the encoder fail.
struct SessionRatio {
    double value = 0;
    static constexpr auto codingFields() { return std::make_tuple(foundation::field("value", &SessionRatio::value)); }
};

using quelmo::test::url;

// Records every call of the error logger, and where completions stand relative to it.
class LoggerProbe {
public:
    LoggerProbe() {
        // The callback holds a plain pointer to this probe, so the probe has to outlive every load
        // that may still log. The lock is needed because a load can log from another thread while
        // the test reads.
        qmnetwork::setErrorLogger([this](const ErrorPtr& error) {
            std::lock_guard lock(mutex_);
            logged_.push_back(error);
            events_.push_back("logged");
        });
    }
    // Takes the callback away before the members it writes to are destroyed.
    ~LoggerProbe() { qmnetwork::setErrorLogger(std::nullopt); }
    void completed() {
        std::lock_guard lock(mutex_);
        events_.push_back("completed");
    }
    // Returns a copy made under the lock, so the caller can go through it while logging continues.
    std::vector<ErrorPtr> logged() const {
        std::lock_guard lock(mutex_);
        return logged_;
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<ErrorPtr> logged_;
    std::vector<std::string> events_;
};

// Waits for a completion and hands over its result. On a timeout it aborts: there is no T to
// return, and leaving the test would destroy the promise that the late completion still refers to.
template <class T>
T await(std::future<T>& future) {
    // A generous bound: a hang fails the test instead of blocking the run.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the load did not complete";
        std::abort();
    }
    return future.get();
}

// Builds an HTTP response for a fixed URL, so that two calls with the same status and no fields
// describe the same response.
std::shared_ptr<const foundation::HTTPURLResponse> http(int status, foundation::HTTPHeaderFields fields = {}) {
    return foundation::HTTPURLResponse::create(url("https://h.test/items"), status, "HTTP/1.1", std::move(fields));
}

// The table fixes the order of the decisions. Without an HTTP response the result is an HttpError
// with status -1, which is not logged. Then the status counts: outside 200 to 299 it is the error,
// even if the body would decode or a transport error came along. Within that range a body is
// parsed, and a transport error matters only when there is no body. Errors from the last two
// stages are logged.
TEST(LoadOutcome, FollowsTheResponseStatusBodyAndErrorTable) {
    const auto decoded = qmnetwork::eraseResource(HttpResource<Item>::get(url("https://h.test/items"), std::nullopt));
    // The same 204 with an empty body succeeds with this resource and fails with the decodable
    // one, so the resource's parse decides and not the status.
    const auto noAnswer = qmnetwork::eraseResource(
        HttpResource<NoAnswer>::delete_(qmnetwork::HttpEndpoint::alert("1"), foundation::JSONEncoder(), std::nullopt));
    const ErrorPtr transport = foundation::URLError::make(foundation::URLError::Code::networkConnectionLost);
    const std::string noHttp = "Network Error: No HTTPURLResponse";
    // A response that exists but is not an HTTP one, for the row that must be treated like no
    // response.
    const auto plainResponse =
        std::make_shared<const foundation::URLResponse>(url("file:///tmp/x"), std::nullopt, 0, std::nullopt);

    enum class Outcome { value, httpError, parsingError, transportError };
    const struct {
        const char* situation;
        const qmnetwork::AnyHttpResource* resource;
        std::optional<Data> body;
        std::shared_ptr<const foundation::URLResponse> response;
        ErrorPtr error;
        Outcome outcome;
        // Compared only in the httpError rows, where -1 stands for a load without an HTTP
        // response; the other rows carry 0.
        long status;
        bool logged;
    } cases[] = {
        {"no response, no error", &decoded, std::nullopt, nullptr, nullptr, Outcome::httpError, -1, false},
        {"no response, transport error", &decoded, std::nullopt, nullptr, transport, Outcome::httpError, -1, false},
        {"not an HTTP response", &decoded, Data("{}"), plainResponse, nullptr, Outcome::httpError, -1, false},
        {"404 with a body", &decoded, Data(R"({"id":"x"})"), http(404), nullptr, Outcome::httpError, 404, true},
        {"500 with a transport error", &decoded, std::nullopt, http(500), transport, Outcome::httpError, 500, true},
        {"199", &decoded, Data(R"({"id":"x"})"), http(199), nullptr, Outcome::httpError, 199, true},
        {"300", &decoded, Data(R"({"id":"x"})"), http(300), nullptr, Outcome::httpError, 300, true},
        {"200 decodable", &decoded, Data(R"({"id":"x"})"), http(200), nullptr, Outcome::value, 0, false},
        {"299 decodable", &decoded, Data(R"({"id":"x"})"), http(299), nullptr, Outcome::value, 0, false},
        {"200 not decodable", &decoded, Data("<html>"), http(200), nullptr, Outcome::parsingError, 0, true},
        {"204 empty, decodable resource", &decoded, Data(), http(204), nullptr, Outcome::parsingError, 0, true},
        {"204 empty, no-answer resource", &noAnswer, Data(), http(204), nullptr, Outcome::value, 0, false},
        {"201 body and transport error", &decoded, Data(R"({"id":"x"})"), http(201), transport, Outcome::value, 0,
         false},
        {"2xx no body, transport error", &decoded, std::nullopt, http(200), transport, Outcome::transportError, 0,
         true},
        {"2xx no body, no error, no-answer", &noAnswer, std::nullopt, http(200), nullptr, Outcome::value, 0, false},
        {"2xx no body, no error, decodable", &decoded, std::nullopt, http(200), nullptr, Outcome::parsingError, 0,
         true},
    };
    for (const auto& c : cases) {
        // A new probe for each row, so that calls logged for one row are not counted for the next.
        LoggerProbe probe;
        auto result = qmnetwork::loadOutcome(*c.resource, c.body, c.response, c.error);
        switch (c.outcome) {
            case Outcome::value:
                EXPECT_TRUE(result.ok()) << c.situation;
                break;
            case Outcome::httpError: {
                const auto* error = result.errorAs<HttpError>();
                ASSERT_NE(error, nullptr) << c.situation;
                EXPECT_EQ(error->statusCode(), c.status) << c.situation;
                // Without a response the message is a set text, and a transport error, if there is
                // one, is described after it. With a response the message is that response's
                // description.
                if (c.status == -1) {
                    EXPECT_EQ(
                        error->message(),
                        c.error ? noHttp + ", with service error " + qmnetwork::errorDescription(*c.error) : noHttp)
                        << c.situation;
                } else {
                    EXPECT_EQ(error->message(), http(c.status)->description()) << c.situation;
                }
                break;
            }
            case Outcome::parsingError:
                EXPECT_NE(result.errorAs<DataParsingError>(), nullptr) << c.situation;
                break;
            case Outcome::transportError:
                ASSERT_FALSE(result.ok()) << c.situation;
                // The transport error comes back as the very same object, not wrapped in another
                // error.
                EXPECT_EQ(result.error(), c.error) << c.situation;
                break;
        }
        const auto logged = probe.logged();
        // Stops here on a wrong count, because front below needs an element.
        ASSERT_EQ(logged.size(), c.logged ? 1u : 0u) << c.situation;
        if (c.logged) {
            // The logger and the caller get the same error object.
            EXPECT_EQ(logged.front(), result.error()) << c.situation;
        }
    }
}

// The message of an HttpError comes from the response's description, which ends up in the log. It
// must therefore leave out header values such as cookies; the test looks for both values in the
// message and expects neither.
TEST(LoadOutcome, StatusMessageCarriesNoHeaderValues) {
    auto response = http(401, {{"Set-Cookie", "session=SECRET-COOKIE"}, {"WWW-Authenticate", "Bearer realm=hidden"}});
    const auto resource = qmnetwork::eraseResource(HttpResource<Item>::get(url("https://h.test/items"), std::nullopt));
    auto result = qmnetwork::loadOutcome(resource, Data(), response, nullptr);
    const auto* error = result.errorAs<HttpError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(error->message().find("SECRET-COOKIE"), std::string::npos) << error->message();
    EXPECT_EQ(error->message().find("hidden"), std::string::npos) << error->message();
}

// A URL session over the scripted transport.
class StubSession : public ::testing::Test {
protected:
    void SetUp() override {
        // The stub has to be in the configuration before the URL session is created from it, and
        // the QMSession then wraps that URL session. Requests end at the stub and do not reach a
        // network.
        stub = URLProtocolStub::create();
        auto configuration = foundation::URLSessionConfiguration::ephemeralConfiguration();
        configuration.transport = stub;
        urlSession = foundation::URLSession::create(configuration);
        session = std::make_shared<qmnetwork::URLSessionQMSession>(urlSession);
    }
    // Cancels whatever is still open, such as a load whose answer has not come.
    void TearDown() override { urlSession->invalidateAndCancel(); }

    static std::string itemURL(const std::string& id) { return "https://h.test/items/" + id; }
    static HttpResource<Item> itemResource(const std::string& id) {
        return HttpResource<Item>::get(url(itemURL(id)), std::nullopt);
    }
    // Scripts the answer for one item's URL. The body is valid for an Item whatever the status, so
    // answer(\"gone\", 404) sends {\"id\":\"gone\"}, and the load fails because of the status and
    // not the body.
    void answer(const std::string& id, int status, foundation::TimeInterval delay = 0) {
        Answer a = Answer::with(status, R"({"id":")" + id + R"("})");
        a.delay = delay;
        stub->setAnswer(itemURL(id), a);
    }

    std::shared_ptr<URLProtocolStub> stub;
    std::shared_ptr<foundation::URLSession> urlSession;
    std::shared_ptr<qmnetwork::URLSessionQMSession> session;
};

// The completion runs on a background thread, so a caller that touches the user interface has to
// switch to the main queue itself.
TEST_F(StubSession, SuccessIsDecodedOffTheMainThreadWithTheRequestAsBuilt) {
    answer("a", 200);
    std::promise<std::pair<Result<Item>, bool>> done;
    auto future = done.get_future();
    const auto task = session->load<Item>(itemResource("a"), [&done](Result<Item> result) {
        // The queue is checked inside the completion, since after await the code is back on the
        // test's thread.
        done.set_value({std::move(result), foundation::DispatchQueue::main()->isCurrent()});
    });
    ASSERT_NE(task, nullptr);
    auto [result, onMain] = await(future);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().id, "a");
    EXPECT_FALSE(onMain);
    ASSERT_EQ(stub->requestCount(), 1u);
    EXPECT_EQ(stub->recordedRequests().front().url(), url(itemURL("a")));
}

// Adapters hand the URL session erased resources; those loads keep the typed loads' outcomes.
TEST_F(StubSession, ErasedLoadsGiveTheTypedLoadsOutcomes) {
    answer("a", 200);
    answer("gone", 404);
    // One id that succeeds and one that fails, each loaded twice over the same scripted answer.
    // The two loads may finish in either order, and each has its own promise.
    for (const char* id : {"a", "gone"}) {
        std::promise<Result<std::any>> erased;
        std::promise<Result<Item>> typed;
        auto erasedFuture = erased.get_future();
        auto typedFuture = typed.get_future();
        (void)session->loadAny(qmnetwork::eraseResource(itemResource(id)),
                               [&erased](Result<std::any> result) { erased.set_value(std::move(result)); });
        (void)session->load<Item>(itemResource(id), [&typed](Result<Item> result) { typed.set_value(std::move(result)); });
        auto a = await(erasedFuture);
        auto b = await(typedFuture);
        ASSERT_EQ(a.ok(), b.ok()) << id;
        if (b.ok()) {
            // The any holds the Item itself, so the cast must name exactly the resource's type;
            // another type would throw.
            EXPECT_EQ(std::any_cast<Item>(a.value()).id, b.value().id);
        } else {
            // The two loads build separate error objects, so they are compared by text and status
            // and not by pointer.
            EXPECT_EQ(a.error()->localizedDescription(), b.error()->localizedDescription()) << id;
            EXPECT_EQ(a.errorAs<HttpError>()->statusCode(), b.errorAs<HttpError>()->statusCode()) << id;
        }
    }
}

TEST_F(StubSession, NotFoundIsLoggedOnceBeforeTheCompletion) {
    answer("gone", 404);
    LoggerProbe probe;
    std::promise<Result<Item>> done;
    auto future = done.get_future();
    (void)session->load<Item>(itemResource("gone"), [&](Result<Item> result) {
        // Recorded before the promise is set. The other way round, the test could wake and read
        // the events while \"completed\" is still missing.
        probe.completed();
        done.set_value(std::move(result));
    });
    auto result = await(future);
    const auto* error = result.errorAs<HttpError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->statusCode(), 404);
    // One entry of each kind, in this order: the error is logged once, and the caller hears of it
    // after that.
    EXPECT_EQ(probe.events(), (std::vector<std::string>{"logged", "completed"}));
    EXPECT_EQ(probe.logged().front(), result.error());
}

// Cancelling still calls the completion, once no answer can come any more. No response was
// received, so the result follows the table's row for a transport error without a response: status
// -1, with the cause in the message, and no log entry.
TEST_F(StubSession, CancelledTaskIsANetworkErrorAndNotLogged) {
    Answer never;
    // The stub leaves this request open, so only the cancel can end it and the test does not race
    // against an answer.
    never.never = true;
    stub->setAnswer(itemURL("slow"), never);
    LoggerProbe probe;
    std::promise<Result<Item>> done;
    auto future = done.get_future();
    auto task =
        session->load<Item>(itemResource("slow"), [&](Result<Item> result) { done.set_value(std::move(result)); });
    task->cancel();
    auto result = await(future);
    const auto* error = result.errorAs<HttpError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->statusCode(), -1);
    EXPECT_TRUE(error->message().starts_with("Network Error: No HTTPURLResponse, with service error "))
        << error->message();
    EXPECT_TRUE(probe.logged().empty());
}

// The encoding error stored in the resource ends the load before a request is made. There is no
// task to return, so callers must expect null, but the completion is still called, with the same
// error object.
TEST_F(StubSession, BodyThatFailsToEncodeFailsTheLoadAndSendsNothing) {
    const HttpResource<Item> resource(
        url(itemURL("x")),
        qmnetwork::HttpMethod<SessionRatio>::post(SessionRatio{std::numeric_limits<double>::infinity()}),
        foundation::JSONEncoder(), qmnetwork::ContentType::json, std::nullopt);
    std::promise<Result<Item>> done;
    auto future = done.get_future();
    const auto task = session->load<Item>(resource, [&](Result<Item> result) { done.set_value(std::move(result)); });
    EXPECT_EQ(task, nullptr);
    auto result = await(future);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), resource.bodyEncodingError());
    // The stub saw no request, so a request lacking its body does not go out.
    EXPECT_EQ(stub->requestCount(), 0u);
}

// With nothing to wait for, the completion is called with an empty list, which counts as success.
// It comes through the default global queue, as a completion of a real load also comes from
// another thread than the caller's.
TEST_F(StubSession, SeveralResourcesOfNoneSucceedAtOnceOnTheGlobalQueue) {
    std::promise<std::pair<Result<std::vector<Item>>, bool>> done;
    auto future = done.get_future();
    const auto tasks = session->load<Item>(std::vector<HttpResource<Item>>{}, [&](Result<std::vector<Item>> result) {
        done.set_value({std::move(result),
                        foundation::DispatchQueue::global(foundation::QualityOfService::default_)->isCurrent()});
    });
    EXPECT_TRUE(tasks.empty());
    auto [result, onGlobal] = await(future);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value().empty());
    EXPECT_TRUE(onGlobal);
}

// Answers come when the manual clock reaches their delay, so the finishing order is the test's.
class StubSessionOnManualClock : public StubSession {
protected:
    void SetUp() override {
        // The manual clock comes first, so the stub and the session are set up with it already in
        // place.
        clock = &quelmo::test::useManualClock();
        StubSession::SetUp();
    }
    foundation::ManualClock* clock = nullptr;
};

// The delays make the finishing order second (404 at 0), third (at 5), first (at 10). Values are
// collected in that order, giving third and first, and the 404 is left out of the result because
// at least one load succeeded.
TEST_F(StubSessionOnManualClock, OneSuccessHidesTheErrorsAndValuesComeInFinishingOrder) {
    answer("first", 200, /*delay=*/10);
    answer("second", 404);
    answer("third", 200, /*delay=*/5);
    std::promise<Result<std::vector<Item>>> done;
    auto future = done.get_future();
    const auto tasks =
        session->load<Item>({itemResource("first"), itemResource("second"), itemResource("third")},
                            [&](Result<std::vector<Item>> result) { done.set_value(std::move(result)); });
    ASSERT_EQ(tasks.size(), 3u);
    // Tasks keep the order of the resources, unlike the values, so index 0 of the tasks and index
    // 0 of the values can belong to different items.
    EXPECT_EQ(tasks[0]->originalRequest().url(), url(itemURL("first")));
    EXPECT_EQ(tasks[1]->originalRequest().url(), url(itemURL("second")));
    EXPECT_EQ(tasks[2]->originalRequest().url(), url(itemURL("third")));
    // One move of 10 seconds covers both delays; the answer due at 5 must still be delivered
    // before the one due at 10.
    clock->advance(10);
    auto result = await(future);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().size(), 2u);
    EXPECT_EQ(result.value()[0].id, "third");
    EXPECT_EQ(result.value()[1].id, "first");
}

// The errors arrive as b (404 at 0), c (401 at 5) and a (500 at 10). The last to arrive is
// reported, so the result is 500 although a is the first resource in the list.
TEST_F(StubSessionOnManualClock, AllFailingGivesTheErrorThatArrivedLast) {
    answer("a", 500, /*delay=*/10);
    answer("b", 404);
    answer("c", 401, /*delay=*/5);
    std::promise<Result<std::vector<Item>>> done;
    auto future = done.get_future();
    (void)session->load<Item>({itemResource("a"), itemResource("b"), itemResource("c")},
                              [&](Result<std::vector<Item>> result) { done.set_value(std::move(result)); });
    clock->advance(10);
    auto result = await(future);
    const auto* error = result.errorAs<HttpError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->statusCode(), 500);
}

// An adopter of its own: canned bodies through the resource's parse, delivered on another thread.
class CannedSession final : public qmnetwork::QMSession {
public:
    // Bodies by absolute URL. Asking for a URL that is not in the map throws from at, so each
    // resource a test loads needs an entry.
    std::map<std::string, std::string> bodies;
    qmnetwork::DataTask loadAny(const qmnetwork::AnyHttpResource& resource,
                                foundation::UniqueFunction<void(Result<std::any>)> completion) override {
        // The body is copied on the caller's thread, so the queued work does not touch the map.
        const std::string body = bodies.at(resource.urlRequest().url()->absoluteString());
        // The resource is captured by copy and the completion is moved in, because loadAny returns
        // before the block runs. The lambda is mutable so that it can call the completion it owns.
        foundation::DispatchQueue::global()->async([resource, body, completion = std::move(completion)]() mutable {
            completion(resource.parse()(Data(body)));
        });
        // An adopter without tasks may return null.
        return nullptr;
    }
};

// The typed load and the load of several resources come from the base class and need only loadAny.
// The body \"broken\" fails in parse, the other one decodes, and the single success makes the
// whole load succeed.
TEST(QMSessionAdopter, TypedAndSeveralLoadsWorkOverAnyAdopter) {
    CannedSession canned;
    canned.bodies = {{"https://h.test/1", R"({"id":"1"})"}, {"https://h.test/2", "broken"}};
    std::promise<Result<std::vector<Item>>> done;
    auto future = done.get_future();
    const auto tasks = canned.load<Item>({HttpResource<Item>::get(url("https://h.test/1"), std::nullopt),
                                          HttpResource<Item>::get(url("https://h.test/2"), std::nullopt)},
                                         [&](Result<std::vector<Item>> result) { done.set_value(std::move(result)); });
    // Two loads were started, but both gave a null task, and null tasks are not put into the list.
    EXPECT_TRUE(tasks.empty());
    auto result = await(future);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().size(), 1u);
    EXPECT_EQ(result.value()[0].id, "1");
}

// The local listing service, over loopback.
struct GeoLocation {
    std::string id;
    std::string type;
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("id", &GeoLocation::id),
                               foundation::field("type", &GeoLocation::type));
    }
};
using LocationsById = std::map<std::string, GeoLocation>;

// Runs each test against a service of its own, started before the test and stopped after it, so
// real connections and real HTTP answers take part.
class ListingServiceLoad : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = quelmo::test::ListingService::start();
        // If the start fails, service stays null and the test body is skipped, but TearDown still
        // runs; hence its null check.
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
    }
    void TearDown() override {
        if (service) {
            EXPECT_TRUE(service->stop().ok());
        }
    }
    // Loads through the shared session and waits, so the caller gets the result as a plain return
    // value. The references captured by the completion stay valid because await does not return
    // before the completion has delivered.
    Result<LocationsById> loadLocations(const std::string& ids) {
        std::promise<Result<LocationsById>> done;
        auto future = done.get_future();
        const auto resource = HttpResource<LocationsById>::get(qmnetwork::HttpEndpoint::location(ids), std::nullopt);
        // Checks before loading that the endpoint's URL points at the port of the service this
        // test started, and not at another host.
        EXPECT_EQ(resource.urlRequest().url()->port(), service->port());
        (void)qmnetwork::URLSessionQMSession::shared()->load<LocationsById>(
            resource, [&](Result<LocationsById> result) { done.set_value(std::move(result)); });
        return await(future);
    }
    std::shared_ptr<quelmo::test::ListingService> service;
};

// Three ids are asked for and two come back: an id the service does not know is left out of the
// answer and is not an error.
TEST_F(ListingServiceLoad, LoadsAndDecodesLocationsById) {
    LoggerProbe probe;
    auto result = loadLocations("geo-country-montavia,geo-canton-lindmatt,geo-unknown");
    ASSERT_TRUE(result.ok()) << result.error()->localizedDescription();
    ASSERT_EQ(result.value().size(), 2u);
    EXPECT_EQ(result.value().at("geo-country-montavia").type, "country");
    EXPECT_EQ(result.value().at("geo-canton-lindmatt").type, "canton");
    EXPECT_TRUE(probe.logged().empty());
}

// Three failures at different stages: a bad status, a body that does not parse, and a connection
// closed without a response. The first two are logged and the third is not, as in the table of
// loadOutcome.
TEST_F(ListingServiceLoad, ServiceFailuresReachTheLoggerAndTheCaller) {
    LoggerProbe probe;
    // Each fault is set for one request, so it is used up by the load that follows and does not
    // affect the next one.
    ASSERT_TRUE(service->setFault({.route = "geo/locations-by-id", .status = 503, .times = 1}).ok());
    auto unavailable = loadLocations("geo-country-montavia");
    ASSERT_NE(unavailable.errorAs<HttpError>(), nullptr);
    EXPECT_EQ(unavailable.errorAs<HttpError>()->statusCode(), 503);

    ASSERT_TRUE(service
                    ->setFault({.route = "geo/locations-by-id",
                                .body = std::string(quelmo::test::ListingService::malformedBody),
                                .times = 1})
                    .ok());
    auto malformed = loadLocations("geo-country-montavia");
    // No status is set for this fault, and the result is a parsing error: the answer passed the
    // status check and failed only in decoding.
    EXPECT_NE(malformed.errorAs<DataParsingError>(), nullptr);

    ASSERT_TRUE(service->setFault({.route = "geo/locations-by-id", .drop = true, .times = 1}).ok());
    auto dropped = loadLocations("geo-country-montavia");
    ASSERT_NE(dropped.errorAs<HttpError>(), nullptr);
    // Nothing that could carry a status arrived, so the error has -1, the same as for a cancelled
    // load.
    EXPECT_EQ(dropped.errorAs<HttpError>()->statusCode(), -1);

    // The dropped connection is no response: only the first two were logged.
    EXPECT_EQ(probe.logged().size(), 2u);
}

}  // namespace
