// The legacy web service: the error check, cancelling, the delegate relay on
// the main thread, its session configuration, and the whole client against the
// legacy routes of the local listing service.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLProtocolStub.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

using namespace foundation;
using namespace qmcore;
using Answer = URLProtocolStub::Answer;

namespace {

constexpr std::string_view kBase = "https://legacy.example.test/rs/";

using quelmo::test::url;
std::string at(std::string_view path) { return std::string(kBase) + std::string(path); }

// An absent error id becomes "-", so a log line such as "block 500 -" shows that the check ran but
// found no id.
std::string idText(const std::optional<std::string>& errorId) { return errorId ? *errorId : "-"; }

// Turns the delegate's notifications into lines of text in one log, so a test can compare content
// and order in a single vector comparison. The requester blocks and handlers of the tests write to
// the same log, which is what makes their order relative to the delegate calls visible.
class RecordingServiceDelegate : public QMCNWebServiceDelegate {
public:
    // Borrowed, so the vector must outlive the last delegate call. With null the events are
    // dropped, but the thread check in record() still runs.
    std::vector<std::string>* log = nullptr;
    HTTPHeaderFields defaultFields;
    // Sticky: one notification off the main thread sets it for good, so a test can check it once
    // at the end.
    bool calledOffMain = false;

    // The thread is checked before the log pointer, so a delegate without a log still notices a
    // call off the main thread.
    void record(std::string event) {
        calledOffMain = calledOffMain || !Thread::isMainThread();
        if (log) log->push_back(std::move(event));
    }
    void serviceLoadingDataFromURL(const std::shared_ptr<QMCNWebService>&, const URL& u) override {
        record("loading " + u.absoluteString());
    }
    void serviceDataReceivedFromURL(const std::shared_ptr<QMCNWebService>&, const URL& u, bool resultEmpty,
                                    const std::string& owner) override {
        record("received " + u.absoluteString() + (resultEmpty ? " empty " : " data ") + owner);
    }
    void serviceDataReceptionCanceledFromURL(const std::shared_ptr<QMCNWebService>&, const URL& u) override {
        record("canceled " + u.absoluteString());
    }
    void serviceDataReceptionFailedFromURL(const std::shared_ptr<QMCNWebService>&, const URL& u, long statusCode,
                                           const std::string& owner) override {
        record("failed " + u.absoluteString() + " " + std::to_string(statusCode) + " " + owner);
    }
    void serviceUntrustedCertificateEncounteredAtHost(const std::shared_ptr<QMCNWebService>&,
                                                      const std::string& host) override {
        record("untrusted " + host);
    }
    // Not recorded, so header lookups add no lines to the logs that the tests compare in full, and
    // the thread check does not cover this call.
    HTTPHeaderFields serviceDefaultHeaderFieldsForRequest(const std::shared_ptr<QMCNWebService>&,
                                                          const URLRequest&) override {
        return defaultFields;
    }
};

// What a requester of the data layer does in its completion block: the error check.
struct Requester {
    std::vector<std::string>* log;
    std::shared_ptr<QMCNFuture> future;
    // Stays empty until the error check has returned. It also stays empty when the service was
    // already gone at completion, so a missing answer differs from false.
    std::optional<bool> usable;
    // A counter rather than a flag, so that a completion delivered twice would fail the tests that
    // expect exactly 1.
    int completions = 0;
};

// Runs a real service over a stubbed transport and a manual clock. The order of the members
// matters: each initialiser below uses earlier ones (the delegate needs the log, the service needs
// the stub and the delegate), and destruction in reverse order leaves the log until last.
class StubbedService : public ::testing::Test {
protected:
    // Queued work runs when a test advances the clock. advance(0) runs what is due now without
    // moving time, so nothing is delivered between a request and the next advance.
    ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<URLProtocolStub> stub = URLProtocolStub::create();
    std::vector<std::string> log;
    // The fixture keeps the strong reference, because the service is handed just a weak pointer.
    // Without this member the notifications would have no receiver.
    std::shared_ptr<RecordingServiceDelegate> delegate = [this] {
        auto d = std::make_shared<RecordingServiceDelegate>();
        d->log = &log;
        return d;
    }();
    std::shared_ptr<QMCNWebService> service = [this] {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        configuration.transport = stub;
        return QMCNWebService::create(configuration, URLCredential("user", "pass", URLCredential::Persistence::none),
                                      url(kBase), "apple", std::weak_ptr<QMCNWebServiceDelegate>(delegate));
    }();

    // The service goes first, and the advance then runs what its destruction has queued. This has
    // to happen here, while the log and the delegate still exist, and not in the member
    // destructors.
    void TearDown() override {
        service.reset();
        clock.advance(0);
    }

    // Sends a request through the session manager and runs the error check in its completion
    // block, as a real requester would. The returned object is filled in later, so the caller must
    // advance the clock before reading it.
    std::shared_ptr<Requester> request(const std::string& target, QMCNHTTPMethod method = QMCNHTTPMethod::GET,
                                       std::string_view body = {}) {
        auto requester = std::make_shared<Requester>();
        requester->log = &log;
        auto built = service->sessionManager()->requestForURL(url(target), method);
        // An empty body is not set at all, so a plain GET really has no body. The test of
        // cancelAllRequests depends on that difference.
        if (!body.empty()) built.setHTTPBody(Data(body));
        // The block captures the service weakly. A strong capture would let a pending request keep
        // the service alive, and resetting the fixture's pointer would no longer destroy it.
        service->sessionManager()->requestDataUsingRequest(
            built,
            [requester, weak = std::weak_ptr<QMCNWebService>(service)](const std::shared_ptr<QMCNFuture>& future) {
                // Counted and stored before the service is locked, so a completion that arrives
                // after the service has gone is still visible to the test.
                ++requester->completions;
                requester->future = future;
                auto strong = weak.lock();
                if (!strong) return;
                // The inner block adds its line only when the check rejects the future: a 404 with
                // reason NOT_FOUND logs "block 404 NOT_FOUND", while a 200 adds nothing.
                requester->usable = strong->checkErrorStateForFutureWithErrors(
                    future, [requester](const std::any&, long status, const std::optional<std::string>& errorId) {
                        requester->log->push_back("block " + std::to_string(status) + " " + idText(errorId));
                    });
            },
            [requester] { requester->log->push_back("refused"); });
        return requester;
    }

    // A held answer keeps the request running until it is cancelled or the stub releases it, which
    // gives a test time to act on a request in flight.
    Answer held(int status, std::string_view body) {
        auto answer = Answer::with(status, body);
        answer.hold = true;
        return answer;
    }
};

// Stands for the object that owns a request. Its class name becomes the owner text in the relayed
// "received" line, and the counter shows whether the service passed the future on to it.
class ServiceInstance : public NSObject, public QMCNFutureDelegate {
public:
    int calls = 0;
    std::string className() const override { return "QMDObjectService"; }
    void futureDataReceivedWithError(const std::shared_ptr<QMCNFuture>&, ErrorPtr) override { ++calls; }
};

// Passes finished futures on to the service, which does the relaying to its own delegate. The weak
// pointer avoids keeping the service alive; once it is gone, futures are dropped.
class ServiceFutureDelegate : public QMCNFutureDelegate {
public:
    std::weak_ptr<QMCNWebService> service;
    void futureDataReceivedWithError(const std::shared_ptr<QMCNFuture>& future, ErrorPtr error) override {
        if (auto strong = service.lock()) strong->futureDataReceivedWithError(future, error);
    }
};

}  // namespace

TEST_F(StubbedService, TheErrorCheckReportsCancelledAndFailingStatusesInOrder) {
    int handlerRuns = 0;
    // The handler writes to the shared log, so the 401 case can check its place: before the
    // delegate's "failed" line and before the requester's block.
    service->setAuthenticationErrorHandler([&] {
        ++handlerRuns;
        log.push_back("handler");
    });
    struct Case {
        std::string path;
        Answer answer;
        bool usable;
        std::vector<std::string> heard;  // after "loading"
    };
    // Starts with a space because it is appended directly to " data", " empty" or a status number.
    const std::string owner = " QMCNWebService";
    // The less obvious rows: "broken" has an HTML body, so no reason can be read and the id is
    // "-". "offline" counts as usable, because a transport error carries no failing status and is
    // left to the requester. "created" is a success with an empty body. Failing statuses are still
    // followed by a "received" line.
    const Case cases[] = {
        {"ok", Answer::with(200, R"({"id":1})"), true, {"received " + at("ok") + " data" + owner}},
        {"unauthorized",
         Answer::with(401, R"({"reason":"UNAUTHORIZED"})"),
         false,
         {"handler", "failed " + at("unauthorized") + " 401" + owner, "block 401 UNAUTHORIZED",
          "received " + at("unauthorized") + " data" + owner}},
        {"missing",
         Answer::with(404, R"({"reason":"NOT_FOUND"})"),
         false,
         {"failed " + at("missing") + " 404" + owner, "block 404 NOT_FOUND",
          "received " + at("missing") + " data" + owner}},
        {"broken",
         Answer::with(500, "<html><body>Internal Server Error</body></html>"),
         false,
         {"failed " + at("broken") + " 500" + owner, "block 500 -", "received " + at("broken") + " data" + owner}},
        {"offline",
         Answer::failure(URLError::Code::cannotConnectToHost),
         true,
         {"received " + at("offline") + " empty" + owner}},
        {"created", Answer::with(201, ""), true, {"received " + at("created") + " empty" + owner}},
    };
    for (const auto& c : cases) {
        stub->setAnswer(at(c.path), c.answer);
        // Cleared before the request is made, so that its own "loading" line is kept and the lines
        // of the previous case are not.
        log.clear();
        auto requester = request(at(c.path));
        clock.advance(0);
        ASSERT_EQ(requester->completions, 1) << c.path;
        EXPECT_EQ(requester->usable, c.usable) << c.path;
        auto expected = c.heard;
        // The table leaves out the line that every case shares, so it is put in front here before
        // the whole log is compared.
        expected.insert(expected.begin(), "loading " + at(c.path));
        EXPECT_EQ(log, expected) << c.path;
    }
    // Counted over all six cases, so 404, 500 and the transport failure are shown not to run it.
    EXPECT_EQ(handlerRuns, 1) << "only 401 runs the handler";
    EXPECT_FALSE(delegate->calledOffMain);
}

TEST_F(StubbedService, ACancelledRequestIsReportedWithStatusZeroAndThenAsReceived) {
    stub->setAnswer(at("slow"), held(200, "{}"));
    auto requester = request(at("slow"));
    // Brings the request to its held state. Without this step the list of running requests would
    // not yet be sure to hold the future taken from it below.
    clock.advance(0);
    ASSERT_EQ(service->sessionManager()->futuresForRunningRequests().size(), 1u);
    int cancelBlocks = 0;
    service->cancelRequestForFuture(service->sessionManager()->futuresForRunningRequests().front(),
                                    [&] { log.push_back("cancel block " + std::to_string(++cancelBlocks)); });
    clock.advance(0);
    ASSERT_EQ(requester->completions, 1);
    EXPECT_EQ(requester->usable, false);
    // The order is the point: the delegate hears of the cancelling first, the requester's block
    // gets status 0 without an id, the empty result is reported, and the cancel block runs last.
    EXPECT_EQ(log, (std::vector<std::string>{"loading " + at("slow"), "canceled " + at("slow"), "block 0 -",
                                             "received " + at("slow") + " empty QMCNWebService", "cancel block 1"}));
    // The entry for the URL is removed once its block has run, so it cannot fire again for a later
    // request.
    EXPECT_TRUE(service->requestsCancelled().empty());
}

TEST_F(StubbedService, TheSimpleChecksHandOnOnlyTheResultObject) {
    stub->setAnswer(at("missing"), Answer::with(404, R"({"reason":"NOT_FOUND"})"));
    stub->setAnswer(at("ok"), Answer::with(200, "{}"));
    std::shared_ptr<QMCNFuture> failed, succeeded;
    // Sent without the request() helper, whose completion would already run the check. Here the
    // bare futures are kept so that the overloads can be tried on them one after another.
    service->sessionManager()->requestDataFromURL(
        url(at("missing")), QMCNHTTPMethod::GET, [&](const std::shared_ptr<QMCNFuture>& f) { failed = f; }, nullptr);
    service->sessionManager()->requestDataFromURL(
        url(at("ok")), QMCNHTTPMethod::GET, [&](const std::shared_ptr<QMCNFuture>& f) { succeeded = f; }, nullptr);
    clock.advance(0);
    ASSERT_TRUE(failed && succeeded);

    int calls = 0;
    // Starts with a value so that an empty std::any afterwards proves the block was handed an
    // empty result, and not that the variable was left alone.
    std::any received = std::string("untouched");
    EXPECT_FALSE(service->checkErrorStateForFuture(failed, [&](const std::any& result) {
        ++calls;
        received = result;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(received.has_value()) << "the block receives only nil";

    // With a result object given, the block receives that same object: the pointer to 7 comes back
    // through std::any and must be cast to the exact type that was put in.
    EXPECT_FALSE(service->checkErrorStateForFuture(failed, std::make_shared<int>(7),
                                                   [&](const std::any& result) { received = result; }));
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(received), 7);

    long status = -1;
    // This overload adds the status and error id. The initial -1 is no HTTP status, so 404 can
    // only have come from the block.
    EXPECT_FALSE(service->checkErrorStateForFutureWithErrors(
        failed, std::string("custom"), [&](const std::any& result, long s, const std::optional<std::string>& id) {
            received = result;
            status = s;
            EXPECT_EQ(id, "NOT_FOUND");
        }));
    EXPECT_EQ(std::any_cast<std::string>(received), "custom");
    EXPECT_EQ(status, 404);

    calls = 0;
    // For a good future the check returns true and leaves the block alone, which is why the
    // counter was set back to 0 just before.
    EXPECT_TRUE(service->checkErrorStateForFuture(succeeded, [&](const std::any&) { ++calls; }));
    EXPECT_TRUE(service->checkErrorStateForFuture(succeeded, nullptr));
    EXPECT_FALSE(service->checkErrorStateForFuture(failed, nullptr)) << "no block is fine";
    EXPECT_EQ(calls, 0);
}

TEST_F(StubbedService, CancelAllRequestsCancelsOnlyBodylessGets) {
    stub->setAnswer(at("objects"), held(200, "{}"));
    auto get = request(at("objects"));
    // Goes to the same URL as the GET, so address cannot explain why one is cancelled and the
    // other is not; the method and body make the difference.
    auto postRequest = request(at("objects"), QMCNHTTPMethod::POST, R"({"title":"new"})");
    clock.advance(0);
    ASSERT_EQ(service->sessionManager()->futuresForRunningRequests().size(), 2u);

    service->cancelAllRequests();
    clock.advance(0);
    ASSERT_EQ(get->completions, 1);
    EXPECT_TRUE(get->future->canceled());
    EXPECT_EQ(postRequest->completions, 0) << "the POST goes on";
    // Lets the held POST finish with its 200, which proves that it was still running after the
    // cancelling and was not merely slow to report.
    stub->releaseAll();
    clock.advance(0);
    ASSERT_EQ(postRequest->completions, 1);
    EXPECT_FALSE(postRequest->future->canceled());
    EXPECT_EQ(postRequest->usable, true);
}

TEST_F(StubbedService, ALaterCancelBlockForTheSameUrlReplacesTheEarlierOne) {
    stub->setAnswer(at("slow"), held(200, "{}"));
    auto requester = request(at("slow"));
    clock.advance(0);
    // Copied as a shared pointer, so the future stays valid after it has left the list of running
    // requests. It is used again below once it has finished.
    auto future = service->sessionManager()->futuresForRunningRequests().front();
    int first = 0, second = 0;
    service->cancelRequestForFuture(future, [&] { ++first; });
    service->cancelRequestForFuture(future, [&] { ++second; });
    // Blocks are kept by URL, so two calls for one URL leave one entry, and the first block is
    // lost without being run.
    EXPECT_EQ(service->requestsCancelled().size(), 1u);
    clock.advance(0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // A block for a request that is not running waits for the next request of that URL to finish.
    int waiting = 0;
    service->cancelRequestForFuture(future, [&] { ++waiting; });
    // Moving the clock on shows that time alone does not run the waiting block.
    clock.advance(2);
    EXPECT_EQ(waiting, 0);
    // Replaces the held answer, so that the next request finishes within one advance(0) and sets
    // off the waiting block.
    stub->setAnswer(at("slow"), Answer::with(200, "{}"));
    // The returned requester can be dropped, since the completion block holds its own reference to
    // it.
    request(at("slow"));
    clock.advance(0);
    EXPECT_EQ(waiting, 1);
    // Still 1: the earlier block was removed when it ran, so the second request of this URL does
    // not repeat it.
    EXPECT_EQ(second, 1);
}

TEST_F(StubbedService, RequestsStartedOffTheMainThreadAreRelayedOnTheMainThreadLater) {
    stub->setAnswer(at("background"), Answer::with(200, "{}"));
    // Atomic because the refusal block may run on the worker thread while the test reads the flag
    // on the main one.
    std::atomic<bool> refused{false};
    // Joined at once, so the start call has returned before the checks below, while the main queue
    // has not yet run.
    std::thread([&] {
        service->sessionManager()->requestDataFromURL(
            url(at("background")), QMCNHTTPMethod::GET, [](const std::shared_ptr<QMCNFuture>&) {},
            [&] { refused = true; });
    }).join();
    EXPECT_FALSE(refused);
    EXPECT_TRUE(log.empty()) << "the start is relayed through the main queue";
    clock.advance(0);
    EXPECT_EQ(log, (std::vector<std::string>{"loading " + at("background"),
                                             "received " + at("background") + " data QMCNWebService"}));
    EXPECT_FALSE(delegate->calledOffMain);
}

TEST_F(StubbedService, DelegateFuturesAreRelayedWithTheOwnerOfTheirServiceInstance) {
    auto futureDelegate = std::make_shared<ServiceFutureDelegate>();
    futureDelegate->service = service;
    stub->setAnswer(at("plain"), Answer::with(200, ""));
    stub->setAnswer(at("owned"), Answer::with(200, "{}"));
    stub->setAnswer(at("cancelled"), held(200, "{}"));

    auto plain = service->sessionManager()->requestDataFromURL(url(at("plain")), QMCNHTTPMethod::GET,
                                                               std::weak_ptr<QMCNFutureDelegate>(futureDelegate));
    auto owned = service->sessionManager()->requestDataFromURL(url(at("owned")), QMCNHTTPMethod::GET,
                                                               std::weak_ptr<QMCNFutureDelegate>(futureDelegate));
    auto instance = std::make_shared<ServiceInstance>();
    // Attaching the owner after the start is early enough, because no result is delivered before
    // the clock is advanced. The static cast picks the NSObject base, as ServiceInstance has a
    // second base class.
    owned->userInfo().set(std::string(kQMDUserInfoServiceInstance),
                          Value::object(std::static_pointer_cast<NSObject>(instance)));
    auto cancelled = service->sessionManager()->requestDataFromURL(url(at("cancelled")), QMCNHTTPMethod::GET,
                                                                   std::weak_ptr<QMCNFutureDelegate>(futureDelegate));
    // The service itself as the instance must not call itself round in circles.
    cancelled->userInfo().set(std::string(kQMDUserInfoServiceInstance),
                              Value::object(std::static_pointer_cast<NSObject>(service)));
    // Cancelled before the clock moves, so its "loading" line still comes, followed by "canceled".
    cancelled->cancelRequest();
    clock.advance(0);

    // Without an instance the owner falls back to the service's own class name; with one it is
    // "QMDObjectService". The cancelled future ends with its "canceled" line and has no "received"
    // line, unlike a cancelled request with a completion block.
    EXPECT_EQ(log, (std::vector<std::string>{"loading " + at("plain"), "loading " + at("owned"),
                                             "loading " + at("cancelled"), "canceled " + at("cancelled"),
                                             "received " + at("plain") + " empty QMCNWebService",
                                             "received " + at("owned") + " data QMDObjectService"}));
    // One call, for the future that carries this instance; the other two must not reach it.
    EXPECT_EQ(instance->calls, 1);
}

TEST_F(StubbedService, AnUntrustedServerReachesTheDelegate) {
    stub->setAnswer(at("tls"), Answer::failure(URLError::Code::serverCertificateUntrusted));
    auto requester = request(at("tls"));
    clock.advance(0);
    ASSERT_EQ(requester->completions, 1);
    // Entry 0 is the "loading" line. The delegate is given the bare host, without scheme or path.
    EXPECT_EQ(log[1], "untrusted legacy.example.test");
    // The cancelled challenge is a transport error, which the check leaves to the requester.
    EXPECT_EQ(requester->usable, true);
    ASSERT_TRUE(requester->future->error());
    EXPECT_EQ(requester->future->error()->code(), static_cast<long>(URLError::Code::cancelled));
}

TEST_F(StubbedService, GoingAwayCancelsTheRunningRequests) {
    stub->setAnswer(at("slow"), held(200, "{}"));
    ErrorPtr error;
    // The block captures the error variable and not the service, so the reset below drops the last
    // strong reference the test holds.
    service->sessionManager()->requestDataFromURL(
        url(at("slow")), QMCNHTTPMethod::GET, [&](const std::shared_ptr<QMCNFuture>& f) { error = f->error(); },
        nullptr);
    clock.advance(0);
    // The cancelling starts here, but the completion is delivered by the advance that follows,
    // when the service no longer exists.
    service.reset();
    clock.advance(0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), static_cast<long>(URLError::Code::cancelled));
    // Shows that the transport itself was stopped, and not just that the completion block was
    // given an error.
    EXPECT_EQ(stub->cancelledCount(), 1u);
}

TEST(QMCNWebService, WithoutAConfigurationItLoadsEphemerallyIgnoringLocalCaches) {
    // No configuration, credential or delegate is passed, so the checks below show the defaults of
    // the service.
    auto service =
        QMCNWebService::create(std::nullopt, std::nullopt, url("https://legacy.example.test/rs/"), "apple", {});
    const auto& configuration = service->sessionManager()->session()->configuration();
    EXPECT_TRUE(configuration.isEphemeral);
    EXPECT_EQ(configuration.requestCachePolicy, URLRequest::CachePolicy::reloadIgnoringLocalCacheData);
    // Taken from the host of the base URL, and set even though no credential was passed.
    EXPECT_EQ(service->sessionManager()->credentialHost(), "legacy.example.test");
    EXPECT_EQ(service->clientIdentifier(), "apple");
    EXPECT_EQ(service->baseURL().absoluteString(), "https://legacy.example.test/rs/");
    EXPECT_EQ(service->className(), "QMCNWebService");
    // The service makes itself the delegate of its session manager, which is how it comes to hear
    // of requests started there.
    EXPECT_EQ(service->sessionManager()->delegate(), service);
}

// Uses a real local server and the main run loop in place of the stub and the manual clock, so
// each step waits for a condition with an upper limit instead of advancing time.
TEST(QMCNWebServiceLoopback, TheErrorCheckAgainstTheLegacyRoutes) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started) << started.error()->localizedDescription();
    auto listing = started.value();
    const auto rs = listing->baseURL() + "/rs/";

    // 0 means no answer yet, -1 an answer that was not HTTP, and other values are the status. A
    // failed registration therefore ends the wait too, and the check for 204 then reports it.
    std::atomic<int> registered{0};
    URLRequest registration(url(listing->baseURL() + "/_control/legacy-accounts"));
    registration.setHTTPMethod("POST");
    registration.setHTTPBody(Data(std::string_view(R"({"user":"qm-client","password":"s3cret-pass"})")));
    // The account is created through the shared session, outside the service under test, and must
    // exist before the first request that logs in with it.
    URLSession::shared()
        ->dataTask(registration,
                   [&](std::optional<Data>, std::shared_ptr<const URLResponse> response, ErrorPtr) {
                       auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
                       registered = http ? http->statusCode() : -1;
                   })
        ->resume();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return registered.load() != 0; }, 60));
    ASSERT_EQ(registered.load(), 204);

    std::vector<std::string> log;
    auto delegate = std::make_shared<RecordingServiceDelegate>();
    delegate->log = &log;
    delegate->defaultFields = {{"X-App-Version", "Quelmo/1.0/iPhone/iOS/1"}};
    // The services made here share one delegate and log and differ in their password, so a
    // different outcome comes from the credential.
    auto serviceWith = [&](const std::string& password) {
        return QMCNWebService::create(std::nullopt,
                                      URLCredential("qm-client", password, URLCredential::Persistence::none), url(rs),
                                      "apple", std::weak_ptr<QMCNWebServiceDelegate>(delegate));
    };
    // The defaults mean "not reported": a status of -1 after a request shows that the error block
    // never ran.
    struct Outcome {
        bool usable = false;
        long status = -1;
        std::optional<std::string> errorId;
        std::shared_ptr<QMCNFuture> future;
    };
    // Makes an asynchronous request look synchronous by running the main loop until it is done. A
    // refused request also sets the flag, so the wait ends early and the outcome keeps its
    // defaults, with a null future.
    auto check = [&](const std::shared_ptr<QMCNWebService>& service, const std::string& path) {
        auto outcome = std::make_shared<Outcome>();
        bool done = false;
        service->sessionManager()->requestDataFromURL(
            url(rs + path), QMCNHTTPMethod::GET,
            [&, outcome](const std::shared_ptr<QMCNFuture>& future) {
                outcome->future = future;
                outcome->usable = service->checkErrorStateForFutureWithErrors(
                    future, [outcome](const std::any&, long status, const std::optional<std::string>& errorId) {
                        outcome->status = status;
                        outcome->errorId = errorId;
                    });
                done = true;
            },
            [&] { done = true; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 60)) << path;
        return outcome;
    };

    auto service = serviceWith("s3cret-pass");
    auto echoed = check(service, "echo");
    // Must hold before the next line, which reads the data of the future without checking it.
    ASSERT_TRUE(echoed->usable);
    auto echo = JSONSerialization::jsonObject(*echoed->future->data());
    ASSERT_TRUE(echo);
    // The server sends back what it received, so this proves that the credential reached it and,
    // below, that the delegate's default header fields were added to the request.
    EXPECT_EQ(echo.value()["user"].stringOr(""), "qm-client");
    EXPECT_EQ(echo.value()["headers"]["X-App-Version"].stringOr(""), "Quelmo/1.0/iPhone/iOS/1");

    auto missing = check(service, "echo/real-estate-99");
    EXPECT_FALSE(missing->usable);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->errorId, "NOT_FOUND");

    auto page = check(service, "error-page");
    EXPECT_FALSE(page->usable);
    EXPECT_EQ(page->status, 500);
    // The error page yields a status but no id, the same result as the HTML body in the stubbed
    // test.
    EXPECT_EQ(page->errorId, std::nullopt);

    auto wrong = serviceWith("not-the-password");
    int handlerRuns = 0;
    wrong->setAuthenticationErrorHandler([&] { ++handlerRuns; });
    auto unauthorized = check(wrong, "echo");
    EXPECT_FALSE(unauthorized->usable);
    EXPECT_EQ(unauthorized->status, 401);
    EXPECT_EQ(unauthorized->errorId, "UNAUTHORIZED");
    EXPECT_EQ(handlerRuns, 1);
    // Searched for rather than compared in full, because the log also holds the lines of the
    // earlier requests.
    EXPECT_NE(std::find(log.begin(), log.end(), "failed " + rs + "echo 401 QMCNWebService"), log.end());
    EXPECT_FALSE(delegate->calledOffMain);

    // Both services are released before the server stops, so neither still has a session open to
    // it.
    service.reset();
    wrong.reset();
    EXPECT_TRUE(listing->stop());
}
