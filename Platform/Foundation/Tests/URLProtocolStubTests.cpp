// URL sessions over the scripted transport: session behaviour that needs no
// network (delegate decisions, invalidation, redirects, cookies, time-outs on
// the manual clock).

#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/URLProtocolStub.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;
using Answer = URLProtocolStub::Answer;

namespace {

// What a completion handler delivered, shared between the handler and the test. The handler raises
// calls last, so a test that sees a nonzero count finds the other fields already written.
struct Outcome {
    std::optional<Data> data;
    std::shared_ptr<const URLResponse> response;
    ErrorPtr error;
    std::atomic<int> calls{0};
};

URLRequest requestFor(const std::string& url) { return URLRequest(URL::create(url)); }

class StubbedSession : public ::testing::Test {
protected:
    ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<URLProtocolStub> stub = URLProtocolStub::create();

    // Gives the session the fixture's stub as its transport. Sessions made from this configuration
    // within one test therefore share the stub's answers, recorded requests and counters.
    URLSessionConfiguration configuration() {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        configuration.transport = stub;
        return configuration;
    }

    // Starts a task and returns without waiting. The handler holds its own reference to the
    // outcome, so a late callback still writes to live memory even if the test has let go of it.
    // Pass taskOut when the test needs to look at the task itself.
    std::shared_ptr<Outcome> start(const std::shared_ptr<URLSession>& session, const URLRequest& request,
                                   std::shared_ptr<URLSessionDataTask>* taskOut = nullptr) {
        auto outcome = std::make_shared<Outcome>();
        auto task = session->dataTask(
            request, [outcome](std::optional<Data> data, std::shared_ptr<const URLResponse> response, ErrorPtr error) {
                outcome->data = std::move(data);
                outcome->response = std::move(response);
                outcome->error = std::move(error);
                outcome->calls.fetch_add(1);
            });
        task->resume();
        if (taskOut) *taskOut = task;
        return outcome;
    }

    // Fits answers that are due at once: advance(0) runs the pending work without moving time, and
    // exactly one callback is expected. For held, delayed or never-ending answers use start and
    // move the clock or release the answer yourself.
    std::shared_ptr<Outcome> load(const std::shared_ptr<URLSession>& session, const URLRequest& request) {
        auto outcome = start(session, request);
        clock.advance(0);
        EXPECT_EQ(outcome->calls.load(), 1);
        return outcome;
    }
};

// The events live in an object apart from the delegate, so a test can keep the log and go on
// reading it after the delegate has been destroyed.
struct EventLog {
    std::mutex mutex;
    std::vector<std::string> events;

    void record(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    // Returns a copy made under the lock, so the caller can compare it while further events are
    // being recorded.
    std::vector<std::string> heard() {
        std::lock_guard lock(mutex);
        return events;
    }
};

// Logs what the session tells it and answers the response question in one of two ways: at once
// with decision, or by parking the handler in pendingDecision for the test to call later.
class ScriptedDelegate : public URLSessionDataDelegate {
public:
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::mutex mutex;
    UniqueFunction<void(URLSessionResponseDisposition)> pendingDecision;
    bool decideAtOnce = true;
    URLSessionResponseDisposition decision = URLSessionResponseDisposition::allow;
    std::atomic<int> completions{0};
    ErrorPtr error;

    void record(std::string event) { log->record(std::move(event)); }
    std::vector<std::string> heard() { return log->heard(); }

    void dataTaskDidReceiveResponse(const std::shared_ptr<URLSession>&, const std::shared_ptr<URLSessionDataTask>&,
                                    const std::shared_ptr<const URLResponse>&,
                                    UniqueFunction<void(URLSessionResponseDisposition)> completionHandler) override {
        record("response");
        if (decideAtOnce) {
            completionHandler(decision);
        } else {
            // The lock covers the hand-over of the handler to the test, which takes it out of
            // pendingDecision under the same mutex.
            std::lock_guard lock(mutex);
            pendingDecision = std::move(completionHandler);
        }
    }
    void dataTaskDidReceiveData(const std::shared_ptr<URLSession>&, const std::shared_ptr<URLSessionDataTask>&,
                                const Data& data) override {
        record("data " + data.toString());
    }
    void taskDidCompleteWithError(const std::shared_ptr<URLSession>&, const std::shared_ptr<URLSessionTask>&,
                                  ErrorPtr failure) override {
        error = failure;
        // A failure is logged with its code, so a cancelled task reads "complete -999" and a
        // successful one plain "complete".
        record(failure ? "complete " + std::to_string(failure->code()) : "complete");
        completions.fetch_add(1);
    }
    void didBecomeInvalidWithError(const std::shared_ptr<URLSession>&, ErrorPtr) override { record("invalid"); }
};

}  // namespace

TEST_F(StubbedSession, CannedAnswersAndRecordedRequests) {
    stub->setAnswer("https://api.test/items?page=2",
                    Answer::with(200, "[1,2]", {{"Content-Type", "application/json"}}));
    auto config = configuration();
    config.httpAdditionalHeaders = {{"X-App-Id", "123456"}};
    auto session = URLSession::create(config);

    URLRequest request = requestFor("https://api.test/items?page=2");
    request.addValue("text/plain", "Accept");
    request.addValue("application/json", "Accept");
    std::shared_ptr<URLSessionDataTask> first;
    auto answered = start(session, request, &first);
    // No answer is set for this URL. The stub then fails the request with cannotConnectToHost
    // instead of leaving it open.
    auto unknown = start(session, requestFor("https://api.test/other"));
    clock.advance(0);

    ASSERT_EQ(answered->calls.load(), 1);
    EXPECT_EQ(answered->data->toString(), "[1,2]");
    EXPECT_EQ(answered->response->mimeType(), "application/json");
    EXPECT_TRUE(URLError::matches(unknown->error, URLError::Code::cannotConnectToHost));

    auto recorded = stub->recordedRequests();
    // The unanswered request is recorded too, hence two entries, in the order in which the tasks
    // were started.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].valueForHTTPHeaderField("Accept"), "text/plain, application/json");
    EXPECT_EQ(recorded[0].valueForHTTPHeaderField("X-App-Id"), "123456");
    // The session's X-App-Id goes on the request that reaches the transport, while the task's
    // original request still equals the one the caller passed in.
    EXPECT_EQ(first->originalRequest(), request);
    EXPECT_EQ(first->state(), URLSessionTask::State::completed);
    EXPECT_EQ(stub->pendingCount(), 0u);
}

TEST_F(StubbedSession, HeldAnswerWaitsUntilReleased) {
    Answer held = Answer::with(200, "late");
    // A held answer stays in the stub until it is released by hand; moving the clock doesn't
    // deliver it.
    held.hold = true;
    stub->setAnswer("https://api.test/held", held);
    auto session = URLSession::create(configuration());
    auto outcome = start(session, requestFor("https://api.test/held"));
    clock.advance(0);
    EXPECT_EQ(stub->heldCount(), 1u);
    EXPECT_EQ(outcome->calls.load(), 0);

    // The first call releases the one held answer and the second finds none left. The callback
    // still needs the advance that follows before it is seen.
    EXPECT_TRUE(stub->releaseNext());
    EXPECT_FALSE(stub->releaseNext());
    clock.advance(0);
    ASSERT_EQ(outcome->calls.load(), 1);
    EXPECT_EQ(outcome->data->toString(), "late");
}

// Timeline in seconds: quick answers at 30; slow would answer at 90 but runs into its request
// time-out at 60; the patient request outlasts that and is ended by the resource limit at 120.
TEST_F(StubbedSession, DelayedAnswersAndTimeOutsFollowTheManualClock) {
    Answer slow = Answer::with(200, "slow");
    slow.delay = 90;
    Answer quick = Answer::with(200, "quick");
    quick.delay = 30;
    Answer never;
    never.never = true;
    stub->setAnswer("https://api.test/slow", slow);
    stub->setAnswer("https://api.test/quick", quick);
    stub->setAnswer("https://api.test/never", never);
    auto config = configuration();
    // With 1000 here, the request's own default of 60 is the shorter value and decides for slow.
    // The patient request also asks for 1000, so for it the resource limit of 120 comes first.
    config.timeoutIntervalForRequest = 1000;
    config.timeoutIntervalForResource = 120;
    auto session = URLSession::create(config);

    // The shorter of the request's and the session's time-outs applies.
    auto slowOutcome = start(session, requestFor("https://api.test/slow"));
    auto quickOutcome = start(session, requestFor("https://api.test/quick"));
    URLRequest patient = requestFor("https://api.test/never");
    patient.setTimeoutInterval(1000);
    auto neverOutcome = start(session, patient);

    clock.advance(30);
    EXPECT_EQ(quickOutcome->data->toString(), "quick");
    EXPECT_EQ(slowOutcome->calls.load(), 0);
    // The clock now stands at 60, still 30 short of the slow answer.
    clock.advance(30);
    ASSERT_EQ(slowOutcome->calls.load(), 1);
    EXPECT_TRUE(URLError::matches(slowOutcome->error, URLError::Code::timedOut));
    EXPECT_EQ(neverOutcome->calls.load(), 0);
    clock.advance(60);  // the resource limit ends even a patient request
    ASSERT_EQ(neverOutcome->calls.load(), 1);
    EXPECT_TRUE(URLError::matches(neverOutcome->error, URLError::Code::timedOut));
    EXPECT_EQ(stub->pendingCount(), 0u);
    // The two timed-out requests, slow and never, were cancelled at the transport; quick had
    // already finished.
    EXPECT_EQ(stub->cancelledCount(), 2u);
}

TEST_F(StubbedSession, TransportErrorReachesTheCallerWithoutBodyOrResponse) {
    stub->setAnswer("https://api.test/offline", Answer::failure(URLError::Code::notConnectedToInternet));
    auto outcome = load(URLSession::create(configuration()), requestFor("https://api.test/offline"));
    // -1009 is the raw value of notConnectedToInternet, checked as a number because callers can
    // see the plain code.
    EXPECT_EQ(outcome->error->code(), -1009);
    EXPECT_FALSE(outcome->data);
    EXPECT_EQ(outcome->response, nullptr);
}

// While the delegate hasn't decided, the session keeps back the body and the end of the exchange.
// Allow lets both through in order; cancel drops the body and ends the task with -999.
TEST_F(StubbedSession, ResponseDispositionDecidesWhetherDataFlows) {
    stub->setAnswer("https://api.test/a", Answer::with(200, "body"));
    struct Case {
        URLSessionResponseDisposition decision;
        std::vector<std::string> expected;
    };
    for (const auto& c : {Case{URLSessionResponseDisposition::allow, {"response", "data body", "complete"}},
                          Case{URLSessionResponseDisposition::cancel, {"response", "complete -999"}}}) {
        auto delegate = std::make_shared<ScriptedDelegate>();
        delegate->decideAtOnce = false;
        auto session = URLSession::create(configuration(), delegate);
        session->dataTask(requestFor("https://api.test/a"))->resume();
        clock.advance(0);
        // Body and end of the exchange have arrived, yet wait for the decision.
        EXPECT_EQ(delegate->heard(), std::vector<std::string>{"response"});
        UniqueFunction<void(URLSessionResponseDisposition)> decide;
        {
            std::lock_guard lock(delegate->mutex);
            // The handler is moved out under the lock and called after the lock is gone, so the
            // delegate's mutex isn't held while the session reacts.
            decide = std::move(delegate->pendingDecision);
        }
        ASSERT_TRUE(decide);
        decide(c.decision);
        decide(URLSessionResponseDisposition::allow);  // a second answer changes nothing
        clock.advance(0);
        EXPECT_EQ(delegate->heard(), c.expected);
        // Ends this round's session before the next round creates its own with a fresh delegate.
        session->finishTasksAndInvalidate();
        clock.advance(0);
    }
}

TEST_F(StubbedSession, FinishTasksAndInvalidateWaitsForRunningTasksThenReleasesTheDelegate) {
    Answer held = Answer::with(200, "x");
    held.hold = true;
    stub->setAnswer("https://api.test/held", held);
    auto delegate = std::make_shared<ScriptedDelegate>();
    // Keeps the log alive on its own, since the delegate is expected to be destroyed before the
    // log is read for the last time.
    auto log = delegate->log;
    std::weak_ptr<ScriptedDelegate> watch = delegate;
    auto session = URLSession::create(configuration(), delegate);
    // From here on the test holds no strong reference, so the weak pointer shows whether the
    // session still keeps the delegate alive.
    delegate.reset();
    session->dataTask(requestFor("https://api.test/held"))->resume();
    clock.advance(0);

    session->finishTasksAndInvalidate();
    clock.advance(0);
    // The held task is still running, so invalidation has to wait: the delegate is alive and has
    // heard nothing, not even "invalid".
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(log->heard(), std::vector<std::string>{});
    stub->releaseAll();
    clock.advance(0);
    // The "invalid" event comes after the task's own completion, and after it the session lets go
    // of the delegate.
    EXPECT_EQ(log->heard(), (std::vector<std::string>{"response", "data x", "complete", "invalid"}));
    EXPECT_EQ(session->delegate(), nullptr);
    EXPECT_TRUE(watch.expired());

    // A task of an invalidated session ends at once, cancelled.
    auto late = start(session, requestFor("https://api.test/held"));
    clock.advance(0);
    EXPECT_TRUE(URLError::matches(late->error, URLError::Code::cancelled));
    // Still the one request from the first task: the late task was cancelled without ever reaching
    // the transport.
    EXPECT_EQ(stub->requestCount(), 1u);
}

// Unlike finishing, cancelling doesn't wait for the held answer. Both tasks end with -999, also
// the one that was never resumed, and "invalid" comes after both completions.
TEST_F(StubbedSession, InvalidateAndCancelEndsEveryTaskBeforeInvalidation) {
    Answer held = Answer::with(200, "x");
    held.hold = true;
    stub->setAnswer("https://api.test/held", held);
    auto delegate = std::make_shared<ScriptedDelegate>();
    auto session = URLSession::create(configuration(), delegate);
    auto running = session->dataTask(requestFor("https://api.test/held"));
    auto suspended = session->dataTask(requestFor("https://api.test/held"));
    EXPECT_NE(running->taskIdentifier(), suspended->taskIdentifier());
    running->resume();
    clock.advance(0);

    session->invalidateAndCancel();
    clock.advance(0);
    EXPECT_EQ(delegate->heard(), (std::vector<std::string>{"complete -999", "complete -999", "invalid"}));
    // The running task's held answer has gone from the stub with the cancellation, so nothing
    // could be released later.
    EXPECT_EQ(stub->heldCount(), 0u);
    EXPECT_EQ(running->state(), URLSessionTask::State::completed);
    EXPECT_EQ(suspended->state(), URLSessionTask::State::completed);
}

TEST_F(StubbedSession, RedirectsAreFollowedAndLimited) {
    // A 303 asks the client to fetch the result with GET. The Location is relative and has to be
    // resolved against the form's URL to reach the second answer.
    stub->setAnswer("https://api.test/form", Answer::with(303, "", {{"Location", "/result?id=7"}}));
    stub->setAnswer("https://api.test/result?id=7", Answer::with(200, "result"));
    // This URL redirects to itself, so the session's redirect limit is what ends the load.
    stub->setHandler("https://api.test/loop", [](const URLRequest&) {
        return Answer::with(302, "", {{"Location", "https://api.test/loop"}});
    });
    auto session = URLSession::create(configuration());

    URLRequest post = requestFor("https://api.test/form");
    post.setHTTPMethod("POST");
    post.setValue("application/json", "Content-Type");
    post.setHTTPBody(Data(std::string_view("{}")));
    std::shared_ptr<URLSessionDataTask> task;
    auto outcome = start(session, post, &task);
    clock.advance(0);
    ASSERT_EQ(outcome->calls.load(), 1);
    EXPECT_EQ(outcome->data->toString(), "result");
    auto recorded = stub->recordedRequests();
    ASSERT_EQ(recorded.size(), 2u);
    // The followed request drops the POST method, the body and the Content-Type that described it.
    // The task reports this request as its current one and keeps the POST as its original.
    EXPECT_EQ(recorded[1].httpMethod(), "GET");
    EXPECT_FALSE(recorded[1].httpBody());
    EXPECT_FALSE(recorded[1].valueForHTTPHeaderField("Content-Type"));
    EXPECT_EQ(task->currentRequest().url()->absoluteString(), "https://api.test/result?id=7");
    EXPECT_EQ(task->originalRequest().httpMethod(), "POST");

    auto looping = load(session, requestFor("https://api.test/loop"));
    EXPECT_TRUE(URLError::matches(looping->error, URLError::Code::httpTooManyRedirects));
    // Two requests come from the form and its result. The loop adds 17: the first request and 16
    // followed redirects, after which the next redirect fails the task.
    EXPECT_EQ(stub->requestCount(), 2u + 17u);
}

TEST_F(StubbedSession, CookiesAreStoredFromAnswersAndSentToMatchingRequests) {
    stub->setAnswer("https://www.api.test/login",
                    Answer::with(200, "",
                                 {{"Set-Cookie", "sid=42; Domain=api.test; Path=/; Secure; HttpOnly"},
                                  {"Set-Cookie", "pref=dark"},
                                  {"Set-Cookie", "evil=1; Domain=other.test"}}));
    // Answers the URLs without an answer of their own, so the later loads need no setup for each
    // page.
    stub->setFallbackHandler([](const URLRequest&) { return Answer::with(200, "ok"); });
    auto config = configuration();
    // The jar is held by pointer, so this copy shows what the session made from the configuration
    // stores.
    auto jar = config.httpCookieStorage;
    auto session = URLSession::create(config);
    const auto sharedBefore = HTTPCookieStorage::shared()->cookies().size();
    load(session, requestFor("https://www.api.test/login"));

    std::vector<std::string> stored;
    for (const auto& cookie : jar->cookies()) stored.push_back(cookie.name() + "@" + cookie.domain() + cookie.path());
    // The cookie with a Domain is stored with a leading dot and covers subdomains. The one without
    // belongs to the exact host, and the one for a foreign domain is refused.
    EXPECT_EQ(stored, (std::vector<std::string>{"sid@.api.test/", "pref@www.api.test/"}));
    EXPECT_EQ(HTTPCookieStorage::shared()->cookies().size(), sharedBefore) << "the session's own jar took them";

    load(session, requestFor("https://m.api.test/profile"));
    load(session, requestFor("http://m.api.test/profile"));
    load(session, requestFor("https://www.api.test/settings"));
    auto recorded = stub->recordedRequests();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[1].valueForHTTPHeaderField("Cookie"), "sid=42");
    EXPECT_FALSE(recorded[2].valueForHTTPHeaderField("Cookie"));  // a secure cookie needs https
    EXPECT_EQ(recorded[3].valueForHTTPHeaderField("Cookie"), "sid=42; pref=dark");

    auto noCookies = configuration();
    // The jar passed here holds two cookies that match this URL, so a missing Cookie field shows
    // that the switch itself stops them from being sent.
    noCookies.httpShouldSetCookies = false;
    noCookies.httpCookieStorage = jar;
    load(URLSession::create(noCookies), requestFor("https://www.api.test/settings"));
    EXPECT_FALSE(stub->recordedRequests().back().valueForHTTPHeaderField("Cookie"));
}
