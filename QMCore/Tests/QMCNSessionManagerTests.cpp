// The legacy session manager: request building, the request identity, the
// duplicate and connection gates on the manual clock, the session callbacks
// feeding futures, challenges, and real Basic authorization over loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/URLProtocolStub.hpp"
#include "Platform/Security/SecTrust.hpp"
#include "Platform/SystemConfiguration/SCNetworkReachability.hpp"
#include "QMCore/Classes/QMCNetwork/QMCCHash.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNSessionManager/QMCNSessionManager.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

using namespace foundation;
using namespace qmcore;
using Answer = URLProtocolStub::Answer;

namespace {

// Submits requests to QMCNSessionManager over a stubbed transport and checks which it refuses,
// what it remembers about them and what reaches futures and delegates. A request that passes the
// duplicate and connection gates gets a future, which stays in futuresDict until the session
// reports the end. Refusals are known as soon as the submitting call returns, while completions
// need clock.advance(0) to run the queued session work, so most tests submit, advance and then
// read the results. The loopback test uses a real local service instead and waits on the main run
// loop. Hashes, verb names and request identities are checked directly.
constexpr std::string_view kObjectURL = "https://legacy.example.test/rs/objects/1";

using quelmo::test::url;

// Writes the started, completed and untrusted events to one list, so their order can be compared
// as a whole. defaultFields is empty unless a test fills it, and totalBytesSent starts at -1 to
// tell no report from a report of zero bytes.
class RecordingDelegate : public QMCNSessionManagerDelegate {
public:
    HTTPHeaderFields defaultFields;
    std::vector<std::string> events;
    std::int64_t totalBytesSent = -1;

    void sessionManagerTaskStartedForFuture(const std::shared_ptr<QMCNSessionManager>&,
                                            const std::shared_ptr<QMCNFuture>& future) override {
        events.push_back("started " + future->url().absoluteString());
    }
    void sessionManagerTaskCompletedForFuture(const std::shared_ptr<QMCNSessionManager>&,
                                              const std::shared_ptr<QMCNFuture>& future) override {
        events.push_back("completed " + future->url().absoluteString());
    }
    void sessionManagerUntrustedCertificateEncounteredAtHost(const std::shared_ptr<QMCNSessionManager>&,
                                                             const std::string& host) override {
        events.push_back("untrusted " + host);
    }
    HTTPHeaderFields sessionManagerDefaultHeaderFieldsForRequest(const std::shared_ptr<QMCNSessionManager>&,
                                                                 const URLRequest&) override {
        return defaultFields;
    }
    void sessionManagerDidSendBodyData(const std::shared_ptr<QMCNSessionManager>&, std::int64_t, std::int64_t totalSent,
                                       std::int64_t) override {
        totalBytesSent = totalSent;
    }
};

// Result of one submission. A refused request keeps completions at 0 and future null; an accepted
// one leaves refused false and fills the other two when it ends.
struct Submission {
    bool refused = false;
    int completions = 0;
    std::shared_ptr<QMCNFuture> future;
};

class FutureDelegate : public QMCNFutureDelegate {
public:
    int calls = 0;
    void futureDataReceivedWithError(const std::shared_ptr<QMCNFuture>&, ErrorPtr) override { ++calls; }
};

// Both callbacks share ownership of the result, so a caller may drop the returned pointer while
// the request is still running. The log is a raw pointer and has to outlive the request's
// completion.
std::shared_ptr<Submission> submit(QMCNSessionManager& manager, const URLRequest& request,
                                   std::vector<std::string>* log = nullptr) {
    auto submission = std::make_shared<Submission>();
    manager.requestDataUsingRequest(
        request,
        [submission, log](const std::shared_ptr<QMCNFuture>& future) {
            ++submission->completions;
            submission->future = future;
            // Writing to the same list as the delegate shows where the completion block falls
            // among the delegate's events.
            if (log) log->push_back("block " + future->url().absoluteString());
        },
        [submission] { submission->refused = true; });
    return submission;
}

// Gives the managers of a test one stub, one delegate and one manual clock, so no network is used
// and time moves only when a test advances it.
class StubbedManager : public ::testing::Test {
protected:
    ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<URLProtocolStub> stub = URLProtocolStub::create();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Each manager made by the fixture is kept here so that TearDown can finish its session.
    std::vector<std::shared_ptr<QMCNSessionManager>> managers;

    // The manager gets the delegate as a weak pointer; the fixture's own member keeps it alive for
    // the whole test.
    std::shared_ptr<QMCNSessionManager> manager(std::optional<URLCredential> credential = std::nullopt,
                                                std::optional<std::string> credentialHost = std::nullopt) {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        configuration.transport = stub;
        auto created =
            QMCNSessionManager::create(configuration, std::move(credential),
                                       std::weak_ptr<QMCNSessionManagerDelegate>(delegate), std::move(credentialHost));
        managers.push_back(created);
        return created;
    }

    void TearDown() override {
        for (const auto& m : managers) m->finishSession();
        // Runs the work left by finishing the sessions while the stub and the delegate still
        // exist.
        clock.advance(0);
    }

    URLRequest get(std::string_view text) { return URLRequest(url(text)); }
    URLRequest post(std::string_view text, std::string_view body) {
        URLRequest request(url(text));
        request.setHTTPMethod("POST");
        request.setHTTPBody(Data(body));
        return request;
    }
};

}  // namespace

TEST(QMCCHash, DigestsAreSha256OfTheUtf8BytesInRawAndHexForm) {
    EXPECT_EQ(QMCCHash::hashSHA256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Empty input is valid and has a digest of its own; it is not treated as an error.
    EXPECT_EQ(QMCCHash::hashSHA256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    auto raw = QMCCHash::hashSHA256_RAW("abc");
    ASSERT_EQ(raw.size(), 32u);
    // A plain char may be signed, and 0xba would then compare as a negative number without the
    // cast.
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0xba);
    // The second argument counts bytes, not digits: 4 bytes give 8 hex digits.
    EXPECT_EQ(QMCCHash::hexFromHash(raw, 4), "ba7816bf");
    // Asking for 32 bytes of a 2-byte text must not read past its end. The value also shows that a
    // leading zero digit is kept and that a high byte still gives just two digits.
    EXPECT_EQ(QMCCHash::hexFromHash("\x01\xff", 32), "01ff") << "a short text gives what it has";
}

TEST(QMCNSessionManager, HTTPMethodNamesMapBothWays) {
    const std::pair<QMCNHTTPMethod, std::string_view> verbs[] = {
        {QMCNHTTPMethod::GET, "GET"},         {QMCNHTTPMethod::HEAD, "HEAD"},     {QMCNHTTPMethod::POST, "POST"},
        {QMCNHTTPMethod::PUT, "PUT"},         {QMCNHTTPMethod::DELETE, "DELETE"}, {QMCNHTTPMethod::TRACE, "TRACE"},
        {QMCNHTTPMethod::OPTIONS, "OPTIONS"}, {QMCNHTTPMethod::PATCH, "PATCH"}};
    for (auto [method, name] : verbs) {
        EXPECT_EQ(QMCNSessionManager::nameForHTTPMethod(method), name);
        EXPECT_EQ(QMCNSessionManager::HTTPMethodForName(name), method);
    }
    // Numbers outside the listed verbs, above or below, fall back to GET instead of reading
    // outside a table.
    EXPECT_EQ(QMCNSessionManager::nameForHTTPMethod(static_cast<QMCNHTTPMethod>(9)), "GET");
    EXPECT_EQ(QMCNSessionManager::nameForHTTPMethod(static_cast<QMCNHTTPMethod>(-1)), "GET");
    // The lookup is case-sensitive and does not fail: a lower-case post silently becomes GET, so
    // callers must pass verbs in capitals.
    EXPECT_EQ(QMCNSessionManager::HTTPMethodForName("post"), QMCNHTTPMethod::GET);
    EXPECT_EQ(QMCNSessionManager::HTTPMethodForName(""), QMCNHTTPMethod::GET);
}

TEST(QMCNSessionManager, IdentityHashesUrlVerbAndUtf8BodyButNoHeaders) {
    URLRequest plain(url(kObjectURL));
    // The URL and the verb are joined without a separator, so the hashed text here ends in
    // objects/1GET.
    EXPECT_EQ(identifier(plain), QMCCHash::hashSHA256(std::string(kObjectURL) + "GET"));

    URLRequest withHeaders = plain;
    // Headers stay out of the identity, so the same request sent with another authorization still
    // counts as a duplicate.
    withHeaders.setValue("Basic abc", "Authorization");
    withHeaders.setValue("1", "X-App-Id");
    EXPECT_EQ(identifier(withHeaders), identifier(plain));

    URLRequest first(url(kObjectURL)), second(url(kObjectURL));
    first.setHTTPMethod("POST");
    second.setHTTPMethod("POST");
    first.setHTTPBody(Data(std::string_view("{\"a\":1}")));
    second.setHTTPBody(Data(std::string_view("{\"a\":2}")));
    // The body follows the verb directly: the hashed text ends in objects/1POST{"a":1}.
    EXPECT_EQ(identifier(first), QMCCHash::hashSHA256(std::string(kObjectURL) + "POST{\"a\":1}"));
    EXPECT_NE(identifier(first), identifier(second));
    EXPECT_NE(identifier(first), identifier(plain)) << "the verb counts";

    // A body that is not UTF-8 adds nothing, as a body that cannot be decoded to text.
    URLRequest binary(url(kObjectURL));
    binary.setHTTPMethod("POST");
    // The byte 0xff cannot occur in UTF-8, so decoding fails and the identity rests on the URL and
    // verb alone. It follows that two different binary bodies posted to one URL share an identity.
    binary.setHTTPBody(Data({0xff, 0xfe, 0x00}));
    URLRequest bodiless(url(kObjectURL));
    bodiless.setHTTPMethod("POST");
    EXPECT_EQ(identifier(binary), identifier(bodiless));
}

TEST_F(StubbedManager, BasicAuthorizationNeedsANonBlankUserAndPasswordAndYieldsToDelegateFields) {
    struct Case {
        std::optional<URLCredential> credential;
        std::optional<std::string> authorization;
    };
    const auto none = URLCredential::Persistence::none;
    // The header is the Base64 form of user, colon and password in UTF-8: user:pass is 9 bytes and
    // gives 12 characters. In Zoë:pässwörd the three accented letters take two bytes each, which
    // makes 15 bytes and 20 characters. Blank covers empty text, spaces and tabs, but a newline
    // counts as content, so that password still yields a header.
    const Case cases[] = {
        {URLCredential("user", "pass", none), "Basic dXNlcjpwYXNz"},
        {URLCredential("Zoë", "pässwörd", none), "Basic Wm/Dqzpww6Rzc3fDtnJk"},
        {URLCredential("user", "", none), std::nullopt},
        {URLCredential("user", " \t ", none), std::nullopt},
        {URLCredential(" ", "pass", none), std::nullopt},
        {URLCredential("user", "\n", none), "Basic dXNlcjoK"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The credential is handed over when a manager is created, so each case needs a manager of
        // its own.
        auto m = manager(c.credential);
        auto request = m->requestForURL(url(kObjectURL), QMCNHTTPMethod::PUT);
        EXPECT_EQ(request.httpMethod(), "PUT");
        EXPECT_EQ(request.valueForHTTPHeaderField("Authorization"), c.authorization)
            << (c.credential ? *c.credential->user() + ":" + *c.credential->password() : "no credential");
        // The flag must agree with the header: it is false for a blank user or password even
        // though a credential was supplied.
        EXPECT_EQ(m->useBasicAuthorization(), c.authorization.has_value());
    }

    // The delegate's field is spelt in lower case and still replaces the computed Authorization,
    // because header names are compared without regard to case.
    delegate->defaultFields = {{"authorization", "Bearer from-delegate"}, {"X-App-Id", "424242"}};
    auto request = manager(URLCredential("user", "pass", none))->requestForURL(url(kObjectURL), QMCNHTTPMethod::GET);
    EXPECT_EQ(request.valueForHTTPHeaderField("Authorization"), "Bearer from-delegate");
    EXPECT_EQ(request.valueForHTTPHeaderField("X-App-Id"), "424242");
    // Cache policy and timeout keep the URLRequest defaults; the manager sets neither to a value
    // of its own.
    EXPECT_EQ(request.cachePolicy(), URLRequest::CachePolicy::useProtocolCachePolicy);
    EXPECT_EQ(request.timeoutInterval(), URLRequest::defaultTimeoutInterval);
}

TEST_F(StubbedManager, DuplicatesAreRefusedWhileRunningAndWithinASecondOfTheLastAttempt) {
    auto m = manager();
    // A held answer keeps the first request running until releaseAll, so the next submission meets
    // a running twin and not just a recent attempt.
    Answer held = Answer::with(200, "{}");
    held.hold = true;
    stub->setAnswer(std::string(kObjectURL), held);

    // Taken before the submission. The manual clock does not move in between, so it equals the
    // time stored in the history exactly.
    const Date firstAttempt = clock.now();
    auto first = submit(*m, get(kObjectURL));
    EXPECT_FALSE(first->refused);
    clock.advance(0.5);
    auto runningTwin = submit(*m, get(kObjectURL));
    EXPECT_TRUE(runningTwin->refused);
    EXPECT_EQ(m->requestHistory().at(identifier(get(kObjectURL))), firstAttempt) << "a running twin leaves the history";
    EXPECT_EQ(m->futuresForRunningRequests().size(), 1u);
    stub->releaseAll();
    // The released answer is delivered only when the queued work runs; after that the future must
    // have left the dictionary.
    clock.advance(0);
    ASSERT_EQ(first->completions, 1);
    EXPECT_TRUE(m->futuresDict().empty());

    stub->setAnswer(std::string(kObjectURL), Answer::with(200, "{}"));
    struct Step {
        TimeInterval after;
        bool refused;
    };
    // 0.8 s after the first attempt, then 0.8 s after that refused attempt, then 1.2 s, then exactly 1.0 s.
    const Step steps[] = {{0.3, true}, {0.8, true}, {1.2, false}, {1.0, true}};
    for (const auto& step : steps) {
        clock.advance(step.after);
        auto attempt = submit(*m, get(kObjectURL));
        EXPECT_EQ(attempt->refused, step.refused) << "after " << step.after << " s";
        clock.advance(0);
        EXPECT_EQ(attempt->completions, step.refused ? 0 : 1);
    }
    // The first request and the step at 2.8 s reached the transport; the refused ones did not.
    EXPECT_EQ(stub->requestCount(), 2u);

    // Five seconds after the last attempt its entry is dropped by the next submission of anything.
    clock.advance(5.0);
    // The clock stands at 8.8 s and the last attempt was at 3.8 s. Old entries are cleared as part
    // of a submission, so a request for another URL is enough to remove this one.
    auto other = submit(*m, get("https://legacy.example.test/rs/objects/2"));
    auto history = m->requestHistory();
    EXPECT_EQ(history.size(), 1u);
    EXPECT_TRUE(history.contains(identifier(get("https://legacy.example.test/rs/objects/2"))));
    EXPECT_FALSE(submit(*m, get(kObjectURL))->refused);
}

TEST_F(StubbedManager, ExemptPathsSkipTheTimeRuleInAnyCaseButNotTheRunningTwin) {
    auto m = manager();
    // The paths are written with mixed capitals, and two carry a query, to show that the match
    // ignores case and looks for a fragment within the URL.
    for (std::string_view exempt :
         {"https://legacy.example.test/RS/WATCHLIST/ids", "https://legacy.example.test/rs/Cities",
          "https://legacy.example.test/rs/real-estates?q=1",
          "https://legacy.example.test/WebTracking/4/getNumber?id=2"}) {
        stub->setAnswer(std::string(exempt), Answer::with(200, "[]"));
        EXPECT_FALSE(submit(*m, get(exempt))->refused) << exempt;
        // Lets the first request finish, or the repeat would be refused as a running twin. The 0.1
        // s that follows is far below one second, so only the exemption can let the repeat
        // through.
        clock.advance(0);
        clock.advance(0.1);
        EXPECT_FALSE(submit(*m, get(exempt))->refused) << exempt << " repeated";
        clock.advance(0);
        // Exempt requests leave no entry, so they cannot hold up a later request either.
        EXPECT_FALSE(m->requestHistory().contains(identifier(get(exempt))));
    }
    EXPECT_FALSE(QMCNSessionManager::isWhitelistedURL(url("https://legacy.example.test/rs/real-estates/7")))
        << "the listing fragment ends in its query mark";

    // With the answer held, the first request is still running when the second comes. The
    // exemption lifts only the time rule, so the second is refused.
    Answer held = Answer::with(200, "[]");
    held.hold = true;
    stub->setAnswer("https://legacy.example.test/rs/watchlist", held);
    EXPECT_FALSE(submit(*m, get("https://legacy.example.test/rs/watchlist"))->refused);
    EXPECT_TRUE(submit(*m, get("https://legacy.example.test/rs/watchlist"))->refused);
    stub->releaseAll();
}

TEST_F(StubbedManager, PostsWithDifferentBodiesAreDifferentRequests) {
    auto m = manager();
    stub->setAnswer(std::string(kObjectURL), Answer::with(201, ""));
    auto a = submit(*m, post(kObjectURL, "{\"name\":\"a\"}"));
    auto b = submit(*m, post(kObjectURL, "{\"name\":\"b\"}"));
    // All three are submitted at the same instant. Only the body tells a from b, and the third
    // repeats a, which is still running.
    auto again = submit(*m, post(kObjectURL, "{\"name\":\"a\"}"));
    EXPECT_FALSE(a->refused);
    EXPECT_FALSE(b->refused);
    EXPECT_TRUE(again->refused);
    clock.advance(0);
    EXPECT_EQ(stub->requestCount(), 2u);
}

TEST_F(StubbedManager, WithoutAConnectionTheNotificationIsPostedAndTheAttemptStillCounts) {
    auto m = manager();
    stub->setAnswer(std::string(kObjectURL), Answer::with(200, "{}"));
    int posted = 0;
    auto token = NotificationCenter::defaultCenter()->addObserver(
        std::string(QMCNReachabilityChangedNotification), nullptr, nullptr, [&](const Notification&) { ++posted; });

    // No flag set means not reachable, so the connection gate refuses the request before a task is
    // started.
    systemconfiguration::SCNetworkReachabilitySetFlags(0);
    auto offline = submit(*m, get(kObjectURL));
    EXPECT_TRUE(offline->refused);
    clock.advance(0);
    // Checked after the clock has run the queued work, as the notification need not be delivered
    // within the call itself.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(stub->requestCount(), 0u);
    // Not even a started event was sent: the delegate hears nothing of a request stopped at the
    // gate.
    EXPECT_TRUE(delegate->events.empty());

    systemconfiguration::SCNetworkReachabilitySetFlags(systemconfiguration::kSCNetworkReachabilityFlagsReachable);
    // The network is back, but only 0.2 s have passed since the offline attempt, so now the time
    // rule refuses the request. That refusal is recorded as well, and the next wait of 1.2 s is
    // counted from it.
    clock.advance(0.2);
    EXPECT_TRUE(submit(*m, get(kObjectURL))->refused) << "the refused attempt was recorded";
    clock.advance(1.2);
    auto online = submit(*m, get(kObjectURL));
    EXPECT_FALSE(online->refused);
    clock.advance(0);
    EXPECT_EQ(online->completions, 1);
    // Still one: neither the refusal for time nor the successful request posts the notification.
    EXPECT_EQ(posted, 1);
}

TEST_F(StubbedManager, AMissingCompletionRaisesOnlyForARequestThatPassedTheGates) {
    auto m = manager();
    // Had the request gone out despite the exception, the held answer would leave it running and
    // visible in the checks below.
    Answer held = Answer::with(200, "{}");
    held.hold = true;
    stub->setAnswer(std::string(kObjectURL), held);
    try {
        // Both callbacks are null. The first call for this URL passes the gates, so the missing
        // completion is what stops it.
        m->requestDataUsingRequest(get(kObjectURL), nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const NSException& exception) {
        EXPECT_EQ(exception.name(), QMCNSessionManagerNoCompletionHandlerException);
        EXPECT_EQ(exception.reason(),
                  "No completion handler was supplied. The completion handler is necessary to inform the requester "
                  "about the arrival of the requested data.");
        EXPECT_TRUE(exception.userInfo().empty());
    }
    // The exception comes before anything is sent or stored, so no future is left behind without a
    // receiver.
    EXPECT_EQ(stub->requestCount(), 0u);
    EXPECT_TRUE(m->futuresDict().empty());

    // Refused at a gate (here: a repeat within the second), it raises nothing.
    EXPECT_NO_THROW(m->requestDataUsingRequest(get(kObjectURL), nullptr, nullptr));
    // A weak pointer made from an empty shared pointer stands for a delegate that no longer
    // exists, and counts as no completion at all.
    std::shared_ptr<FutureDelegate> gone;
    // Two seconds clear the time rule. Without the wait the call would be refused at the gate and
    // raise nothing.
    clock.advance(2);
    EXPECT_THROW(m->requestDataUsingRequest(get(kObjectURL), std::weak_ptr<QMCNFutureDelegate>(gone)), NSException);
}

TEST_F(StubbedManager, SessionEventsFillTheFutureAndReachTheDelegateInOrder) {
    auto m = manager();
    stub->setAnswer(std::string(kObjectURL),
                    Answer::with(404, R"({"reason":"NOT_FOUND"})", {{"Content-Type", "application/json"}}));
    // The delegate's own list is passed as the log, so block and delegate events end up in one
    // sequence.
    auto submission = submit(*m, get(kObjectURL), &delegate->events);
    // The future is registered during the submission itself, before the clock has run any session
    // work.
    ASSERT_EQ(m->futuresForRunningRequests().size(), 1u);
    auto running = m->futuresForRunningRequests().front();
    EXPECT_FALSE(running->dataHasArrived());
    clock.advance(0);

    ASSERT_EQ(submission->completions, 1);
    auto future = submission->future;
    // The block gets the very future that was listed as running, not a copy made for the answer.
    EXPECT_EQ(future, running);
    EXPECT_TRUE(future->dataHasArrived());
    EXPECT_EQ(future->httpResponse()->statusCode(), 404);
    EXPECT_EQ(future->data()->toString(), R"({"reason":"NOT_FOUND"})");
    EXPECT_EQ(future->errorId(), "NOT_FOUND");
    // An HTTP status of 404 is an answer and not a transport error: error stays null, and the
    // failure is read from the status and errorId.
    EXPECT_EQ(future->error(), nullptr);
    EXPECT_TRUE(m->futuresDict().empty());
    const std::string u(kObjectURL);
    // The block runs before the delegate's completed event, so the requester has already dealt
    // with the result when that event arrives.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"started " + u, "block " + u, "completed " + u}));
}

TEST_F(StubbedManager, DelegateFuturesReachTheirDelegateAndNotTheManagersCompletion) {
    auto m = manager();
    stub->setAnswer(std::string(kObjectURL), Answer::with(200, "{}"));
    auto futureDelegate = std::make_shared<FutureDelegate>();
    // This form returns the future at once, since there is no refusal callback; a null result is
    // how the caller learns of a refusal.
    auto future =
        m->requestDataFromURL(url(kObjectURL), QMCNHTTPMethod::GET, std::weak_ptr<QMCNFutureDelegate>(futureDelegate));
    ASSERT_TRUE(future);
    EXPECT_FALSE(future->isBlockBased());
    EXPECT_FALSE(
        m->requestDataFromURL(url(kObjectURL), QMCNHTTPMethod::GET, std::weak_ptr<QMCNFutureDelegate>(futureDelegate)))
        << "a running twin gives no future";
    clock.advance(0);
    EXPECT_EQ(futureDelegate->calls, 1);
    EXPECT_TRUE(future->dataHasArrived());
    // Only the started event appears. For a future with its own delegate the completion goes
    // there, and the manager's delegate does not get a completed event.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"started " + std::string(kObjectURL)});
}

TEST_F(StubbedManager, CancellingARunningGetEndsItCancelledAndAllowsAnImmediateResend) {
    auto m = manager();
    // This answer does not arrive by itself, so only cancelling can end the request.
    Answer never;
    never.never = true;
    stub->setAnswer(std::string(kObjectURL), never);
    auto submission = submit(*m, get(kObjectURL));
    // Lets the task start, so that the cancel below meets a running request.
    clock.advance(0);

    m->cancelRequestWithURL(url("https://legacy.example.test/rs/objects/other"));  // not running: nothing
    m->cancelRequestWithURL(url(kObjectURL));
    ASSERT_EQ(m->futuresDict().size(), 1u) << "the future stays until the session reports the end";
    EXPECT_TRUE(m->futuresDict().begin()->second->canceled());
    // Cancelling removes the attempt from the history right away. Without that, the resend below
    // would fall within the second and be refused, since the clock has not moved.
    EXPECT_TRUE(m->requestHistory().empty());
    clock.advance(0);

    // Cancelling still completes the request: the block runs once, with a future that is marked
    // canceled and carries the cancelled error.
    ASSERT_EQ(submission->completions, 1);
    EXPECT_TRUE(submission->future->canceled());
    ASSERT_TRUE(submission->future->error());
    EXPECT_EQ(submission->future->error()->code(), static_cast<long>(URLError::Code::cancelled));
    EXPECT_TRUE(m->futuresDict().empty());

    stub->setAnswer(std::string(kObjectURL), Answer::with(200, "{}"));
    auto resent = submit(*m, get(kObjectURL));
    // Two conditions had to be met: the history entry is gone, and the old future has left the
    // dictionary, so there is no running twin.
    EXPECT_FALSE(resent->refused);
    clock.advance(0);
    EXPECT_EQ(resent->completions, 1);
}

TEST_F(StubbedManager, AnUntrustedServerIsReportedAndTheRequestEndsCancelled) {
    auto m = manager();
    // The transport reports an untrusted certificate, yet the future ends with the cancelled code.
    // This fits the answer to a failed server trust, which is to cancel the challenge.
    stub->setAnswer(std::string(kObjectURL), Answer::failure(URLError::Code::serverCertificateUntrusted));
    auto submission = submit(*m, get(kObjectURL));
    clock.advance(0);
    ASSERT_EQ(submission->completions, 1);
    ASSERT_TRUE(submission->future->error());
    EXPECT_EQ(submission->future->error()->code(), static_cast<long>(URLError::Code::cancelled));
    // Index 0 holds the started event, so the report about the host must come directly after it.
    EXPECT_EQ(delegate->events[1], "untrusted legacy.example.test");
}

TEST_F(StubbedManager, BasicChallengesGetTheCredentialOnlyFromTheConfiguredHostAndOnlyOnce) {
    const URLCredential credential("user", "pass", URLCredential::Persistence::none);
    struct Case {
        std::string host;
        std::string method;
        long previousFailures;
        std::optional<std::string> credentialHost;
        URLSessionAuthChallengeDisposition expected;
    };
    using D = URLSessionAuthChallengeDisposition;
    const std::string basic(NSURLAuthenticationMethodHTTPBasic);
    // The credential is offered only when all conditions hold: the method is Basic, the host
    // equals the configured one apart from case, and there was no earlier failure. A count of 1
    // means a credential was already turned down, so offering it again could loop. With no
    // configured host it is not offered to any host.
    const Case cases[] = {
        {"legacy.example.test", basic, 0, "legacy.example.test", D::useCredential},
        {"LEGACY.example.test", basic, 0, "legacy.example.test", D::useCredential},
        {"other.example.test", basic, 0, "legacy.example.test", D::performDefaultHandling},
        {"legacy.example.test", basic, 1, "legacy.example.test", D::performDefaultHandling},
        {"legacy.example.test", basic, 0, std::nullopt, D::performDefaultHandling},
        {"legacy.example.test", std::string(NSURLAuthenticationMethodDefault), 0, "legacy.example.test",
         D::performDefaultHandling},
    };
    for (const auto& c : cases) {
        auto m = manager(credential, c.credentialHost);
        URLAuthenticationChallenge challenge(URLProtectionSpace(c.host, 443, "https", "rs", c.method), std::nullopt,
                                             c.previousFailures, nullptr);
        std::optional<D> disposition;
        std::optional<URLCredential> answered;
        // The handler writes to locals of this loop turn and is checked right after the call, so
        // the manager has to answer before it returns.
        m->didReceiveChallenge(m->session(), challenge, [&](D d, std::optional<URLCredential> offered) {
            disposition = d;
            answered = std::move(offered);
        });
        // The disposition is an optional, so a challenge that was not answered at all fails here
        // too.
        EXPECT_EQ(disposition, c.expected) << c.host << " " << c.method << " " << c.previousFailures;
        EXPECT_EQ(answered.has_value(), c.expected == D::useCredential);
        if (answered) {
            EXPECT_EQ(answered->password(), "pass");
        }
    }

    // Server trust is the platform's verdict: a chain it passed is accepted, a failed one is reported and cancelled.
    auto m = manager(credential, "legacy.example.test");
    // Asks the manager about a server trust and returns its answer. The protection space has no
    // realm, and the trust object carries the verdict the manager is to follow.
    auto check = [&](security::SecTrustRef trust) {
        URLAuthenticationChallenge challenge(
            URLProtectionSpace("legacy.example.test", 443, "https", std::nullopt,
                               std::string(NSURLAuthenticationMethodServerTrust), trust),
            std::nullopt, 0, nullptr);
        std::optional<D> disposition;
        std::optional<URLCredential> answered;
        m->didReceiveChallenge(m->session(), challenge, [&](D d, std::optional<URLCredential> offered) {
            disposition = d;
            answered = std::move(offered);
        });
        return std::make_pair(disposition, answered);
    };
    // A null error marks a chain that passed. The answer is then also a credential, but one built
    // from the trust, so it has no user.
    auto trusted = check(std::make_shared<const security::SecTrust>("legacy.example.test", nullptr));
    EXPECT_EQ(trusted.first, D::useCredential);
    ASSERT_TRUE(trusted.second);
    EXPECT_FALSE(trusted.second->user()) << "a server trust, never the Basic credential";
    auto failed = check(std::make_shared<const security::SecTrust>(
        "legacy.example.test", URLError::make(URLError::Code::serverCertificateUntrusted)));
    EXPECT_EQ(failed.first, D::cancelAuthenticationChallenge);
    EXPECT_EQ(delegate->events.back(), "untrusted legacy.example.test");
}

TEST(QMCNSessionManagerLoopback, TheLegacyServiceChecksTheBasicAuthorizationItIsSent) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started) << started.error()->localizedDescription();
    auto service = started.value();
    const auto base = service->baseURL();

    // The service knows no account until the test registers one.
    URLRequest registration(url(base + "/_control/legacy-accounts"));
    registration.setHTTPMethod("POST");
    registration.setHTTPBody(Data(std::string_view(R"({"user":"qm-client","password":"s3cret-pass"})")));
    // Zero means still waiting and -1 means the call ended without an HTTP response, so the wait
    // below also stops on a failure. It is atomic because the completion may run on another
    // thread.
    std::atomic<int> registered{0};
    URLSession::shared()
        ->dataTask(registration,
                   [&](std::optional<Data>, std::shared_ptr<const URLResponse> response, ErrorPtr) {
                       auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
                       registered = http ? http->statusCode() : -1;
                   })
        ->resume();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return registered.load() != 0; }, 60));
    ASSERT_EQ(registered.load(), 204);

    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->defaultFields = {{"X-App-Id", "777001"}};
    // Sends one request through a manager of its own and waits for its end. No credential host is
    // given, so a Basic challenge gets default handling and the password travels only in the
    // header that requestForURL adds. A wrong password therefore ends in a plain 401.
    auto load = [&](const std::string& password, QMCNHTTPMethod method, std::string_view body) {
        auto manager =
            QMCNSessionManager::create(URLSessionConfiguration::ephemeralConfiguration(),
                                       URLCredential("qm-client", password, URLCredential::Persistence::none),
                                       std::weak_ptr<QMCNSessionManagerDelegate>(delegate));
        auto request = manager->requestForURL(url(base + "/rs/echo"), method);
        // An empty body is left out altogether, so the GET is sent without one.
        if (!body.empty()) request.setHTTPBody(Data(body));
        auto submission = submit(*manager, request);
        EXPECT_FALSE(submission->refused);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return submission->completions == 1; }, 60));
        // Finished only after the wait, so closing the session cannot cut the request short.
        manager->finishSession();
        return submission->future;
    };

    auto accepted = load("s3cret-pass", QMCNHTTPMethod::POST, R"({"watch":true})");
    ASSERT_TRUE(accepted && accepted->httpResponse());
    EXPECT_EQ(accepted->httpResponse()->statusCode(), 200);
    auto echo = JSONSerialization::jsonObject(*accepted->data());
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo.value()["user"].stringOr(""), "qm-client");
    EXPECT_EQ(echo.value()["method"].stringOr(""), "POST");
    // The echo returns the body as text inside its own JSON, so it is compared as a string,
    // character by character.
    EXPECT_EQ(echo.value()["body"].stringOr(""), R"({"watch":true})");
    EXPECT_EQ(echo.value()["headers"]["X-App-Id"].stringOr(""), "777001");
    // {"watch":true} is 14 bytes long: 7 for the quoted name, 4 for true, and 3 for the colon and
    // braces.
    EXPECT_EQ(delegate->totalBytesSent, 14) << "the body-sent progress reaches the delegate";

    auto rejected = load("wrong-pass", QMCNHTTPMethod::GET, "");
    ASSERT_TRUE(rejected && rejected->httpResponse());
    EXPECT_EQ(rejected->httpResponse()->statusCode(), 401);
    // The identifier comes from the reason in the JSON body that the service sends with its 401.
    EXPECT_EQ(rejected->errorId(), "UNAUTHORIZED");
    EXPECT_TRUE(service->stop());
}
