// URL sessions over libcurl against servers on 127.0.0.1.

#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/HTTPCookieStorage.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Tests/URLSessionTestServers.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/URLSessionCurlTransport.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;
using urltest::LoopbackServer;
using urltest::RawServer;

namespace {

// Filled in by the completion handler, which raises calls last. Tests wait on that counter from
// another thread, so once it is nonzero the other fields can be read.
struct Outcome {
    std::optional<Data> data;
    std::shared_ptr<const URLResponse> response;
    ErrorPtr error;
    bool onMainThread = false;
    std::atomic<int> calls{0};

    // Gives null both when no response came and when it isn't an HTTP one, so check the result
    // before using it.
    std::shared_ptr<const HTTPURLResponse> http() const {
        return std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    }
};

URLRequest requestFor(const std::string& url) { return URLRequest(URL::create(url)); }

class URLSessionLoopback : public ::testing::Test {
protected:
    ManualClock& clock = quelmo::test::useManualClock();

    // Runs the clock until the predicate holds or the limit of 20 is reached, and returns whether
    // it held. Real sockets and other threads are at work here, so a test has to wait for a
    // condition and can't just advance the clock.
    bool waitFor(const std::function<bool()>& predicate) { return clock.runUntil(predicate, 20); }

    // Starts the task and returns at once, for tests that act while the exchange is under way. The
    // handler shares ownership of the outcome, so a callback after the end of the test body still
    // has somewhere to write.
    std::shared_ptr<Outcome> start(const std::shared_ptr<URLSession>& session, const URLRequest& request,
                                   std::shared_ptr<URLSessionDataTask>* taskOut = nullptr) {
        auto outcome = std::make_shared<Outcome>();
        auto task = session->dataTask(
            request, [outcome](std::optional<Data> data, std::shared_ptr<const URLResponse> response, ErrorPtr error) {
                outcome->data = std::move(data);
                outcome->response = std::move(response);
                outcome->error = std::move(error);
                // Noted inside the callback itself, as the thread that runs it is what the
                // delegate queue test asks about.
                outcome->onMainThread = Thread::isMainThread();
                outcome->calls.fetch_add(1);
            });
        task->resume();
        if (taskOut) *taskOut = task;
        return outcome;
    }

    // Returns after the first callback, or after the wait has run out with a test failure
    // recorded. In that second case the outcome is still empty.
    std::shared_ptr<Outcome> load(const std::shared_ptr<URLSession>& session, const URLRequest& request) {
        auto outcome = start(session, request);
        EXPECT_TRUE(waitFor([&] { return outcome->calls.load() > 0; }));
        return outcome;
    }
};

// Records what a delegate hears, in order.
class RecordingDelegate : public URLSessionDataDelegate {
public:
    // Guards events, challenge, trustPassed and the write to error, because callbacks can arrive
    // on the session's queue while the test reads on its own thread.
    std::mutex mutex;
    std::vector<std::string> events;
    std::atomic<int> completions{0};
    ErrorPtr error;
    std::optional<URLAuthenticationChallenge> challenge;
    // Starts as true so that a check for false can pass only after a challenge has really been
    // received and judged.
    bool trustPassed = true;
    URLSessionAuthChallengeDisposition answer = URLSessionAuthChallengeDisposition::performDefaultHandling;

    // An event equal to the one before it is dropped. A body can arrive in any number of pieces,
    // and this way they show up as a single "data" whatever the network does.
    void record(std::string event) {
        std::lock_guard lock(mutex);
        if (events.empty() || events.back() != event) events.push_back(std::move(event));
    }
    std::vector<std::string> heard() {
        std::lock_guard lock(mutex);
        return events;
    }

    void taskDidReceiveChallenge(const std::shared_ptr<URLSession>&, const std::shared_ptr<URLSessionTask>&,
                                 const URLAuthenticationChallenge& received,
                                 URLSessionChallengeCompletion completionHandler) override {
        {
            // The block ends before record is called, because record locks the same mutex and
            // std::mutex can't be locked twice by one thread.
            std::lock_guard lock(mutex);
            challenge = received;
            const auto& trust = received.protectionSpace().serverTrust();
            // A challenge without a server trust counts as not passed, the same as a trust that
            // fails its evaluation.
            trustPassed = trust && trust->isTrusted();
        }
        record("challenge");
        // The disposition comes from the test and no credential is ever supplied, which matters
        // for the useCredential case.
        completionHandler(answer, std::nullopt);
    }
    void taskDidSendBodyData(const std::shared_ptr<URLSession>&, const std::shared_ptr<URLSessionTask>&, std::int64_t,
                             std::int64_t total, std::int64_t expected) override {
        // Progress can be reported in any number of steps, so only the report that reaches the
        // expected total is logged.
        if (total == expected) record("sent " + std::to_string(total));
    }
    void dataTaskDidReceiveResponse(const std::shared_ptr<URLSession>&, const std::shared_ptr<URLSessionDataTask>&,
                                    const std::shared_ptr<const URLResponse>& response,
                                    UniqueFunction<void(URLSessionResponseDisposition)> completionHandler) override {
        auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
        // Status 0 stands for a response that isn't HTTP.
        record("response " + std::to_string(http ? http->statusCode() : 0));
        completionHandler(URLSessionResponseDisposition::allow);
    }
    void dataTaskDidReceiveData(const std::shared_ptr<URLSession>&, const std::shared_ptr<URLSessionDataTask>&,
                                const Data&) override {
        record("data");
    }
    void taskDidCompleteWithError(const std::shared_ptr<URLSession>&, const std::shared_ptr<URLSessionTask>&,
                                  ErrorPtr failure) override {
        {
            std::lock_guard lock(mutex);
            error = failure;
        }
        record("complete");
        // Raised after the error and the event are stored, so a test that waits for it can then
        // read both.
        completions.fetch_add(1);
    }
};

}  // namespace

TEST_F(URLSessionLoopback, SendsHeadersAndBodyOnTheWireAndHandsBackTheAnswer) {
    LoopbackServer server;
    server.on("/items", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.status = 201;
        response.setHeader("X-Reply", "yes");
        response.setContent("created", "text/plain; charset=utf-8");
    });
    server.start();

    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    // X-Overridden is set both here and on the request, to show that the request's own value wins.
    configuration.httpAdditionalHeaders = {{"X-App-Version", "7.1"}, {"X-Overridden", "session"}};
    auto session = URLSession::create(configuration);
    // The session took a copy of the configuration when it was created, so this later change must
    // not reach the wire.
    configuration.httpAdditionalHeaders["X-Late"] = "not copied";

    URLRequest request = requestFor(server.url("/items"));
    request.setHTTPMethod("POST");
    request.setValue("application/json", "Content-Type");
    request.addValue("a", "X-Multi");
    // The name differs from the line before in case alone, so both values must travel in one field
    // as "a, b".
    request.addValue("b", "x-multi");
    request.setValue("request", "X-Overridden");
    request.setHTTPBody(Data(std::string_view(R"({"id":1})")));
    auto outcome = load(session, request);

    ASSERT_EQ(server.seenCount(), 1u);
    auto seen = server.seen().front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, R"({"id":1})");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    // The body {"id":1} is 8 bytes long.
    EXPECT_EQ(seen.header("Content-Length"), "8");
    EXPECT_EQ(seen.header("X-Multi"), "a, b");
    EXPECT_EQ(seen.header("X-App-Version"), "7.1");
    EXPECT_EQ(seen.header("X-Overridden"), "request");
    EXPECT_FALSE(seen.has("X-Late"));
    // libcurl can add an Expect field of its own to requests with a body; here it must not show
    // up.
    EXPECT_FALSE(seen.has("Expect"));

    ASSERT_EQ(outcome->error, nullptr);
    ASSERT_TRUE(outcome->data);
    EXPECT_EQ(outcome->data->toString(), "created");
    auto http = outcome->http();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->statusCode(), 201);
    EXPECT_EQ(http->valueForHTTPHeaderField("x-reply"), "yes");
    EXPECT_EQ(http->mimeType(), "text/plain");
    EXPECT_EQ(http->textEncodingName(), "utf-8");
    EXPECT_EQ(http->url().absoluteString(), server.url("/items"));

    // The transfer is over (it leaves the count just after handing on its end) and its easy
    // handle waits for reuse.
    EXPECT_TRUE(URLSessionCurlTransport::shared()->runMainUntilNoExchanges(20));
    // At least one, not exactly one: the transport is shared by the process and may hold handles
    // from earlier transfers.
    EXPECT_GE(URLSessionCurlTransport::shared()->pooledHandleCount(), 1u);
}

// A field whose name or value would break the request's head into further lines never goes out;
// the other fields of the request still do.
TEST_F(URLSessionLoopback, FieldsThatWouldSplitTheHeadAreLeftOut) {
    LoopbackServer server;
    server.on("/plain", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setContent("ok", "text/plain");
    });
    server.start();

    URLRequest request = requestFor(server.url("/plain"));
    request.setValue("kept", "X-Kept");
    // Carriage return with line feed, a lone line feed and a lone carriage return are each tried,
    // as a server may take any of them as the end of a line.
    request.setValue("a\r\nX-Injected: 1", "X-Carriage");
    request.setValue("a\nX-Injected: 2", "X-Feed");
    request.setValue("a\rX-Injected: 3", "X-Return");
    // Sent as it stands, this name would be read as a field X-Bad whose value begins with "Name",
    // so a colon in a name rules the field out as well.
    request.setValue("yes", "X-Bad:Name");
    request.setValue("yes", "X-Bad\nName");
    auto outcome = load(URLSession::shared(), request);
    ASSERT_EQ(outcome->error, nullptr);

    ASSERT_EQ(server.seenCount(), 1u);
    auto seen = server.seen().front();
    EXPECT_EQ(seen.header("X-Kept"), "kept");
    // X-Injected would appear if one of the values had broken out into a line of its own. The
    // other names show that a bad field is dropped whole and not sent with a shortened value.
    for (const char* name : {"X-Carriage", "X-Feed", "X-Return", "X-Injected", "X-Bad"}) EXPECT_FALSE(seen.has(name)) << name;
}

// Easy handles are reused: each exchange goes out as its own request, whatever the one before it on the same
// handle sent, and a request without a body carries no body fields.
TEST_F(URLSessionLoopback, AReusedHandleSendsEachRequestAsItsOwn) {
    LoopbackServer server;
    server.on("/thing", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setContent("thing", "text/plain");
    });
    server.start();
    auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
    // Builds a fresh request for each step. The body is attached only when one is given, because
    // no body and an empty body are different things for the Content-Length check below.
    auto requestWith = [&](const char* method, std::optional<std::string> body) {
        URLRequest request = requestFor(server.url("/thing"));
        request.setHTTPMethod(method);
        if (body) request.setHTTPBody(Data(std::string_view(*body)));
        return request;
    };
    // A plain GET follows each of POST, HEAD and DELETE, so a method, body or no-body setting left
    // on the handle would show in the next request. HEAD expects an empty answer although the
    // handler sets content.
    const struct {
        const char* method;
        std::optional<std::string> body;
        const char* answer;
    } steps[] = {{"GET", std::nullopt, "thing"}, {"POST", "p=1", "thing"},  {"GET", std::nullopt, "thing"},
                 {"HEAD", std::nullopt, ""},     {"GET", std::nullopt, "thing"}, {"DELETE", std::nullopt, "thing"},
                 {"GET", std::nullopt, "thing"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.method);
        auto outcome = load(session, requestWith(step.method, step.body));
        ASSERT_EQ(outcome->error, nullptr);
        ASSERT_TRUE(outcome->data);
        EXPECT_EQ(outcome->data->toString(), step.answer);
    }
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), std::size(steps));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].method, steps[i].method);
        // A step without a body compares as the empty string, so a body left over from the POST
        // would be noticed.
        EXPECT_EQ(seen[i].body, steps[i].body.value_or(""));
        // libcurl gives a POST a form Content-Type by default. The request set none, so none may
        // go out.
        EXPECT_FALSE(seen[i].has("Content-Type"));
        EXPECT_FALSE(seen[i].has("Expect"));
        // Content-Length is present exactly when the step had a body, here for the POST alone.
        EXPECT_EQ(seen[i].has("Content-Length"), steps[i].body.has_value());
    }
    // The transport still offers its own codings on the last request, after all the changes of
    // method.
    EXPECT_EQ(seen.back().header("Accept-Encoding").empty(), false);
}

TEST_F(URLSessionLoopback, CompressedAnswersArriveDecodedAndTheRequestsOwnAcceptEncodingIsSentAlone) {
    // {"answer":"decoded"} in gzip.
    static constexpr char packed[] =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x4a\xcc\x2b\x2e\x4f\x2d\x52\xb2\x52\x4a\x49\x4d\xce\x4f"
        "\x49\x4d\x51\xaa\x05\x00\xa4\xee\xa5\x2a\x14\x00\x00\x00";
    LoopbackServer server;
    server.on("/packed", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        // The length is given explicitly because the packed bytes contain zeros, at which a plain
        // C string would end. The -1 leaves out the terminator that the literal adds.
        response.setContent(std::string(packed, sizeof packed - 1), "application/octet-stream");
        response.setHeader("Content-Encoding", "gzip");
    });
    server.start();
    auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
    // The empty entry leaves Accept-Encoding to the transport; the second sets the request's own.
    // The answer must arrive decoded in both rounds.
    for (const char* ownCodings : {"", "gzip"}) {
        SCOPED_TRACE(ownCodings);
        URLRequest request = requestFor(server.url("/packed"));
        if (*ownCodings) request.setValue(ownCodings, "Accept-Encoding");
        auto outcome = load(session, request);
        ASSERT_EQ(outcome->error, nullptr);
        ASSERT_TRUE(outcome->data);
        EXPECT_EQ(outcome->data->toString(), R"({"answer":"decoded"})");
    }
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    // Counted as well as read: a second Accept-Encoding line next to the first would pass a check
    // of the value alone.
    EXPECT_EQ(seen[0].headers.count("Accept-Encoding"), 1u);
    EXPECT_NE(seen[0].header("Accept-Encoding").find("gzip"), std::string::npos) << seen[0].header("Accept-Encoding");
    EXPECT_EQ(seen[1].headers.count("Accept-Encoding"), 1u);
    // The request's own value replaces the transport's list and isn't merged with it.
    EXPECT_EQ(seen[1].header("Accept-Encoding"), "gzip");
}

TEST_F(URLSessionLoopback, AnswerWithoutContentStillCarriesAnEmptyBody) {
    LoopbackServer server;
    server.on("/empty", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.status = 204;
    });
    server.start();
    auto outcome =
        load(URLSession::create(URLSessionConfiguration::ephemeralConfiguration()), requestFor(server.url("/empty")));
    EXPECT_EQ(outcome->error, nullptr);
    // Success without content gives data that is present and empty. Missing data is what callers
    // get with a failure, so the two can be told apart.
    ASSERT_TRUE(outcome->data);
    EXPECT_TRUE(outcome->data->isEmpty());
    ASSERT_NE(outcome->http(), nullptr);
    EXPECT_EQ(outcome->http()->statusCode(), 204);
}

TEST_F(URLSessionLoopback, CancelledTaskReportsCancellationExactlyOnce) {
    RawServer server(RawServer::Behaviour::holdAfterRequest);
    auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
    std::shared_ptr<URLSessionDataTask> task;
    auto outcome = start(session, requestFor(server.url("/slow")), &task);
    // Waits until the request has reached the server, so the cancellation hits an exchange that is
    // really under way and not one still being set up.
    ASSERT_TRUE(waitFor([&] { return server.requestsSeen() == 1; }));
    EXPECT_EQ(task->state(), URLSessionTask::State::running);

    task->cancel();
    // Cancelling again, both before and after the completion has been delivered, must not produce
    // a second callback.
    task->cancel();
    ASSERT_TRUE(waitFor([&] { return outcome->calls.load() > 0; }));
    task->cancel();
    // 120 seconds is twice the default request time-out of 60, so a timer left running would have
    // fired by now.
    clock.advance(120);  // no time-out follows a cancellation either

    EXPECT_EQ(outcome->calls.load(), 1);
    EXPECT_TRUE(URLError::matches(outcome->error, URLError::Code::cancelled));
    EXPECT_FALSE(outcome->data);
    EXPECT_EQ(task->state(), URLSessionTask::State::completed);
    EXPECT_TRUE(URLError::matches(task->error(), URLError::Code::cancelled));
}

TEST_F(URLSessionLoopback, DelegateTaskHearsCancellationOnce) {
    RawServer server(RawServer::Behaviour::holdAfterRequest);
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration(), delegate);
    auto task = session->dataTask(requestFor(server.url("/slow")));
    task->resume();
    ASSERT_TRUE(waitFor([&] { return server.requestsSeen() == 1; }));
    task->cancel();
    // The task is now cancelled twice, once by itself and once through its session, but its
    // completion may be reported a single time.
    session->invalidateAndCancel();
    ASSERT_TRUE(waitFor([&] { return delegate->completions.load() > 0; }));
    // Lets work that is already due run, so that a second completion would be counted before the
    // check.
    clock.advance(0);
    EXPECT_EQ(delegate->completions.load(), 1);
    EXPECT_TRUE(URLError::matches(delegate->error, URLError::Code::cancelled));
}

TEST_F(URLSessionLoopback, SilentServerTimesOutByTheClock) {
    RawServer server(RawServer::Behaviour::holdAfterRequest);
    auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
    URLRequest request = requestFor(server.url("/silent"));
    request.setTimeoutInterval(30);
    auto outcome = start(session, request);
    // The request must be with the server before time moves, so that what runs out is the wait for
    // an answer.
    ASSERT_TRUE(waitFor([&] { return server.requestsSeen() == 1; }));

    // One second short of the 30 set on the request: nothing may have happened yet.
    clock.advance(29);
    EXPECT_EQ(outcome->calls.load(), 0);
    clock.advance(1);
    // The limit is reached now, but the callback runs on the session's own queue, off this thread,
    // so the test has to wait for it.
    ASSERT_TRUE(waitFor([&] { return outcome->calls.load() > 0; }));
    EXPECT_TRUE(URLError::matches(outcome->error, URLError::Code::timedOut)) << outcome->error->localizedDescription();
    EXPECT_EQ(outcome->response, nullptr);
}

TEST_F(URLSessionLoopback, TransportFailuresReachTheCallerAsURLErrors) {
    // Takes the request and then drops the connection without an answer, which is a lost
    // connection and not a failed connect.
    RawServer dropping(RawServer::Behaviour::dropAfterRequest);
    struct Case {
        std::string url;
        URLError::Code expected;
    };
    // Three stages of failure: the connection breaks after the request was sent, no connection can
    // be made at all, and the scheme is refused.
    const Case cases[] = {
        {dropping.url("/dropped"), URLError::Code::networkConnectionLost},
        {"http://127.0.0.1:" + std::to_string(urltest::closedPort()) + "/", URLError::Code::cannotConnectToHost},
        {"ftp://127.0.0.1/file", URLError::Code::unsupportedURL},
    };
    auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
    for (const auto& c : cases) {
        auto outcome = load(session, requestFor(c.url));
        ASSERT_NE(outcome->error, nullptr) << c.url;
        EXPECT_EQ(outcome->error->code(), rawValue(c.expected))
            << c.url << ": " << outcome->error->localizedDescription();
        EXPECT_EQ(outcome->error->domain(), NSURLErrorDomain);
        // The error carries the failing URL as the exact string that was asked for, so a caller
        // can tell which load failed.
        EXPECT_EQ(outcome->error->userInfo().at(NSURLErrorFailingURLStringErrorKey), c.url);
        EXPECT_FALSE(outcome->data);
    }
}

TEST_F(URLSessionLoopback, CallbacksRunOnTheDelegateQueue) {
    LoopbackServer server;
    server.on("/", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setContent("x", "text/plain");
    });
    server.start();

    // Null delegate with an explicit queue: the queue then decides where the completion handler
    // runs, not just delegate methods.
    auto onMain =
        URLSession::create(URLSessionConfiguration::ephemeralConfiguration(), nullptr, OperationQueue::mainQueue());
    EXPECT_EQ(onMain->delegateQueue(), OperationQueue::mainQueue());
    EXPECT_TRUE(load(onMain, requestFor(server.url("/")))->onMainThread);

    // Without a queue the session makes a serial one of its own, off the main thread.
    auto ownQueue = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
    ASSERT_NE(ownQueue->delegateQueue(), nullptr);
    EXPECT_NE(ownQueue->delegateQueue(), OperationQueue::mainQueue());
    // One operation at a time keeps the callbacks of a session from overlapping and in their
    // order.
    EXPECT_EQ(ownQueue->delegateQueue()->maxConcurrentOperationCount(), 1);
    EXPECT_FALSE(load(ownQueue, requestFor(server.url("/")))->onMainThread);
}

TEST_F(URLSessionLoopback, DelegateHearsBodySentResponseDataAndCompletionInOrder) {
    LoopbackServer server;
    server.on("/upload", [](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
        // The answer is 200000 filler bytes followed by the size of the body the server received.
        // For 100000 bytes that size takes 6 digits, which makes 200006 in all and proves that the
        // whole upload arrived.
        response.setContent(std::string(200000, 'r') + std::to_string(request.body.size()), "text/plain");
    });
    server.start();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration(), delegate);
    URLRequest request = requestFor(server.url("/upload"));
    request.setHTTPMethod("PUT");
    request.setHTTPBody(Data(std::string(100000, 'u')));
    auto task = session->dataTask(request);
    // A new task does nothing until it is resumed.
    EXPECT_EQ(task->state(), URLSessionTask::State::suspended);
    task->resume();
    ASSERT_TRUE(waitFor([&] { return delegate->completions.load() > 0; }));
    // The large body may come in many pieces. The recorder folds them into one "data", so the list
    // shows the order of the stages and not their number.
    EXPECT_EQ(delegate->heard(), (std::vector<std::string>{"sent 100000", "response 200", "data", "complete"}));
    EXPECT_EQ(delegate->error, nullptr);
    EXPECT_EQ(task->countOfBytesReceived(), 200006);
    EXPECT_EQ(task->countOfBytesSent(), 100000);
    // Invalidates the session at the end and lets the work this makes due run before the server
    // and the delegate go away.
    session->finishTasksAndInvalidate();
    clock.advance(0);
}

TEST_F(URLSessionLoopback, SelfSignedServerIsRefused) {
    urltest::SelfSignedServer tls;
    tls.server().on("/", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setContent("secret", "text/plain");
    });
    tls.server().start();
    auto url = tls.server().url("/");

    // Without a delegate the default handling applies, and it refuses a certificate that no
    // trusted authority has signed.
    auto plain = load(URLSession::create(URLSessionConfiguration::ephemeralConfiguration()), requestFor(url));
    EXPECT_TRUE(URLError::matches(plain->error, URLError::Code::serverCertificateUntrusted))
        << (plain->error ? plain->error->localizedDescription() : "no error");
    EXPECT_FALSE(plain->data);

    struct Case {
        URLSessionAuthChallengeDisposition answer;
        URLError::Code expected;
    };
    // Cancelling the challenge ends the task as cancelled. Answering useCredential without a
    // credential, which is what the recorder passes, doesn't override the failed trust, so the
    // certificate error stays.
    for (auto c :
         {Case{URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge, URLError::Code::cancelled},
          Case{URLSessionAuthChallengeDisposition::useCredential, URLError::Code::serverCertificateUntrusted}}) {
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->answer = c.answer;
        auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration(), delegate);
        session->dataTask(requestFor(url))->resume();
        ASSERT_TRUE(waitFor([&] { return delegate->completions.load() > 0; }));
        // No response and no data event may appear between the challenge and the end.
        EXPECT_EQ(delegate->heard(), (std::vector<std::string>{"challenge", "complete"}));
        EXPECT_TRUE(URLError::matches(delegate->error, c.expected));
        ASSERT_TRUE(delegate->challenge);
        const auto& space = delegate->challenge->protectionSpace();
        EXPECT_EQ(space.authenticationMethod(), NSURLAuthenticationMethodServerTrust);
        EXPECT_EQ(space.host(), "127.0.0.1");
        EXPECT_EQ(space.port(), tls.server().port());
        // The trust handed to the delegate had already been judged as failing, so a delegate that
        // asks it gets the right answer.
        EXPECT_FALSE(delegate->trustPassed);
        session->finishTasksAndInvalidate();
    }
    clock.advance(0);
    // Nothing got past the handshake.
    EXPECT_EQ(tls.server().seenCount(), 0u);
}

TEST_F(URLSessionLoopback, AuthorizationNeverFollowsARedirectToAnotherHost) {
    LoopbackServer server;
    server.on("/landing", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setContent("here", "text/plain");
    });
    server.on("/same", [&](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setRedirect(server.url("/landing"), 302);
    });
    server.on("/elsewhere", [&](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        // Leads to the same server under the name localhost. The host differs from the one first
        // asked for, although the port and the machine are the same, and that difference alone
        // must be enough to hold back the credentials.
        response.setRedirect(server.url("/landing", "localhost"), 307);
    });
    server.start();

    struct Case {
        std::string start;
        bool keepsAuthorization;
    };
    for (const auto& c : {Case{"/same", true}, Case{"/elsewhere", false}}) {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        // The session has an Authorization of its own. It must neither replace the request's value
        // nor fill the gap once that value has been removed for the other host.
        configuration.httpAdditionalHeaders = {{"Authorization", "Bearer session-token"}};
        auto session = URLSession::create(configuration);
        URLRequest request = requestFor(server.url(c.start));
        request.setValue("Basic dXNlcjpwYXNz", "Authorization");
        request.setValue("private=1", "Cookie");
        request.setValue("kept", "X-Trace");
        std::shared_ptr<URLSessionDataTask> task;
        auto outcome = start(session, request, &task);
        ASSERT_TRUE(waitFor([&] { return outcome->calls.load() > 0; }));
        ASSERT_EQ(outcome->error, nullptr) << outcome->error->localizedDescription();
        EXPECT_EQ(outcome->data->toString(), "here");

        auto seen = server.seen();
        ASSERT_GE(seen.size(), 2u);
        // The server keeps its list across both rounds, so the last two entries are the
        // redirecting request and the landing request of this round.
        const auto& first = seen[seen.size() - 2];
        const auto& landing = seen.back();
        EXPECT_EQ(first.header("Authorization"), "Basic dXNlcjpwYXNz");
        EXPECT_EQ(landing.path, "/landing");
        // An ordinary field follows the redirect in both cases; it is Authorization and Cookie
        // that stay behind when the host changes.
        EXPECT_EQ(landing.header("X-Trace"), "kept");
        if (c.keepsAuthorization) {
            EXPECT_EQ(landing.header("Authorization"), "Basic dXNlcjpwYXNz");
            EXPECT_EQ(landing.header("Cookie"), "private=1");
        } else {
            EXPECT_FALSE(landing.has("Authorization")) << landing.header("Authorization");
            EXPECT_FALSE(landing.has("Cookie"));
            // Confirms that the landing request really went to the other name, without which the
            // missing fields would prove nothing.
            EXPECT_EQ(landing.header("Host"), "localhost:" + std::to_string(server.port()));
        }
        // The original request keeps the starting URL, while the current request and the response
        // both name the page where the redirect ended.
        EXPECT_EQ(task->originalRequest().url()->absoluteString(), server.url(c.start));
        EXPECT_EQ(task->currentRequest().url()->path(), "/landing");
        EXPECT_EQ(outcome->http()->url().path(), "/landing");
    }
}

TEST_F(URLSessionLoopback, SharedCookiesGoOutAndSetCookiesComeBack) {
    LoopbackServer server;
    server.on("/visit", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setHeader("Set-Cookie", "fresh=1; Path=/");
        response.setContent("ok", "text/plain");
    });
    server.start();
    HTTPCookie::Properties properties;
    properties.name = "session";
    properties.value = "abc";
    properties.domain = "127.0.0.1";
    auto cookie = HTTPCookie::create(properties);
    ASSERT_TRUE(cookie);
    // Placed in the process-wide jar, which the shared session reads for the Cookie field of its
    // requests.
    HTTPCookieStorage::shared()->setCookie(*cookie);

    auto shared = load(URLSession::shared(), requestFor(server.url("/visit")));
    ASSERT_EQ(shared->error, nullptr);
    // The server's own cookie isn't there yet, as it arrives with the answer to this very request.
    EXPECT_EQ(server.seen().back().header("Cookie"), "session=abc");
    std::vector<std::string> names;
    for (const auto& c : HTTPCookieStorage::shared()->cookies()) names.push_back(c.name());
    // The stored order is compared too, and the list must be complete, so a cookie that something
    // else left in the shared jar would fail this check.
    EXPECT_EQ(names, (std::vector<std::string>{"session", "fresh"}));

    // An ephemeral session keeps its own jar.
    load(URLSession::create(URLSessionConfiguration::ephemeralConfiguration()), requestFor(server.url("/visit")));
    // The shared jar holds two cookies for this host by now, so a session that used it would have
    // sent them.
    EXPECT_FALSE(server.seen().back().has("Cookie"));
}

TEST_F(URLSessionLoopback, LoopbackIsNeverProxied) {
    LoopbackServer server;
    server.on("/", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setContent("direct", "text/plain");
    });
    server.start();
    // A proxy that refuses every connection: going through it would fail.
    auto proxy = "http://127.0.0.1:" + std::to_string(urltest::closedPort());
    ::setenv("http_proxy", proxy.c_str(), 1);
    ::setenv("HTTPS_PROXY", proxy.c_str(), 1);
    auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
    // Loopback is tried both by number and by name, since each has to be recognized for the proxy
    // to be passed over.
    for (const auto& url : {server.url("/"), server.url("/", "localhost")}) {
        auto outcome = load(session, requestFor(url));
        ASSERT_EQ(outcome->error, nullptr) << url << ": " << outcome->error->localizedDescription();
        EXPECT_EQ(outcome->data->toString(), "direct");
    }
}

// A wait for "no exchange under way" must not end between an exchange's end and the hand-over of
// that end to its client: whatever the client queues then would be missed.
TEST_F(URLSessionLoopback, AnExchangeCountsAsActiveUntilItsEndIsHandedToItsClient) {
    // Attached straight to the transport, with no session between, so it sees the end of an
    // exchange at the very moment it is handed over.
    struct EndRecorder final : URLSessionTransport::Client {
        std::atomic<bool> ended{false};
        std::atomic<std::size_t> activeAtEnd{0};
        void transportDidSendBodyData(std::int64_t, std::int64_t, std::int64_t) override {}
        void transportDidReceiveResponse(int, std::string, HTTPHeaderLines) override {}
        void transportDidReceiveData(Data) override {}
        void transportDidComplete(ErrorPtr) override {
            // Read inside the callback: the finished exchange must still be counted here, and it
            // may leave the count only after this call returns.
            activeAtEnd = URLSessionCurlTransport::shared()->activeExchangeCount();
            // Set after the count has been stored, because the test reads that count as soon as it
            // sees the flag.
            ended = true;
            // The test waits on the main run loop, which could otherwise sleep on without noticing
            // that the flag has changed.
            RunLoop::main().wakeUp();
        }
    };
    LoopbackServer server;
    server.on("/", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setContent("local", "text/plain");
    });
    server.start();
    ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_NETWORK", "loopback");
    // An answered exchange, and one refused before it reaches the wire.
    for (const std::string& url : {server.url("/"), std::string("http://192.0.2.1/")}) {
        auto recorder = std::make_shared<EndRecorder>();
        // The transport gets the request directly. Even the one refused at once has to report its
        // end through the client, like any other exchange.
        URLSessionCurlTransport::shared()->start(requestFor(url), recorder);
        ASSERT_TRUE(waitFor([&] { return recorder->ended.load(); })) << url;
        // Exactly one: the exchange that is just ending. The wait after it brings the count back
        // to zero, so the next round starts without leftovers.
        EXPECT_EQ(recorder->activeAtEnd.load(), 1u) << url;
        EXPECT_TRUE(URLSessionCurlTransport::shared()->runMainUntilNoExchanges(20)) << url;
    }
}

TEST_F(URLSessionLoopback, ALoopbackOnlyRunFailsOtherHostsAtOnceAndStillReachesTheLocalOnes) {
    LoopbackServer server;
    server.on("/", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setContent("local", "text/plain");
    });
    server.start();
    // Limits the transport to loopback hosts. Other hosts then fail without a connection attempt,
    // so the result doesn't depend on the network of the machine.
    ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_NETWORK", "loopback");
    auto session = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
    // One host is given by name over https and one by number over http, so the refusal can't hang
    // on name lookup or on the scheme.
    for (const std::string url : {"https://sdk.elsewhere.example/v2/config", "http://192.0.2.1/"}) {
        auto outcome = load(session, requestFor(url));
        ASSERT_NE(outcome->error, nullptr) << url;
        // The caller sees the same error as on a device without a network, with the URL that was
        // refused.
        EXPECT_EQ(outcome->error->code(), rawValue(URLError::Code::notConnectedToInternet)) << url;
        EXPECT_EQ(outcome->error->userInfo().at(NSURLErrorFailingURLStringErrorKey), url);
    }
    // The restriction must let loopback through in both spellings, by number and as localhost.
    for (const auto& url : {server.url("/"), server.url("/", "localhost")}) {
        auto outcome = load(session, requestFor(url));
        ASSERT_EQ(outcome->error, nullptr) << url << ": " << outcome->error->localizedDescription();
        EXPECT_EQ(outcome->data->toString(), "local");
    }
}
