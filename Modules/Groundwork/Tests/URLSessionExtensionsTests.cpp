// Loading one request with cancellation: the outcome rules of the data
// task's completion, cancellation before the start and during the transfer.

#include <gtest/gtest.h>

#include <mutex>

#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Modules/Groundwork/Sources/URLSession+Extensions.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/URLProtocolStub.hpp"
#include "TestSupport/Harness.hpp"

using namespace groundwork;
using foundation::Data;
using foundation::ErrorPtr;
using foundation::Result;
using Answer = foundation::URLProtocolStub::Answer;

namespace {

// `url` has to be text that parses, because the result of URL::create is dereferenced unchecked.
std::shared_ptr<const foundation::URLResponse> responseFor(const char* url) {
    return std::make_shared<foundation::HTTPURLResponse>(*foundation::URL::create(url), 200, "HTTP/1.1",
                                                         foundation::HTTPHeaderFields{});
}

}  // namespace

TEST(DataTaskOutcome, BodyAndResponseWinThenTheErrorThenUnknownError) {
    auto response = responseFor("https://example.org/");
    ErrorPtr failure = foundation::URLError::make(foundation::URLError::Code::timedOut);

    auto both = detail::dataTaskOutcome(Data("body"), response, failure);
    ASSERT_TRUE(both) << "an error beside body and response is ignored";
    EXPECT_EQ(both.value().first.toString(), "body");
    EXPECT_EQ(both.value().second, response);

    // An empty body is still a body: Data() beside a response succeeds, while std::nullopt in its
    // place counts as no body.
    auto empty = detail::dataTaskOutcome(Data(), response, nullptr);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty.value().first.isEmpty());

    // With either half of the pair missing, the error given is the one returned, even though the
    // other half arrived.
    EXPECT_EQ(detail::dataTaskOutcome(std::nullopt, response, failure).error(), failure);
    EXPECT_EQ(detail::dataTaskOutcome(Data("body"), nullptr, failure).error(), failure);

    struct Case {
        std::optional<Data> data;
        std::shared_ptr<const foundation::URLResponse> response;
    };
    // The three incomplete pairs without an error: neither half, response alone, body alone. Each
    // must still end in a failure, so a caller is not left with a half-filled success.
    for (const auto& c : std::vector<Case>{{std::nullopt, nullptr}, {std::nullopt, response}, {Data("b"), nullptr}}) {
        auto outcome = detail::dataTaskOutcome(c.data, c.response, nullptr);
        ASSERT_FALSE(outcome);
        ASSERT_NE(outcome.errorAs<SimpleError>(), nullptr);
        EXPECT_EQ(outcome.error()->localizedDescription(), "Unknown error");
    }
}

namespace {

// Runs the loading function against a real session whose transport is the stub, with time under a
// manual clock. A test sets an answer, calls load() and then drives the clock until the completion
// has stored its result in `outcome`.
class DataForRequest : public ::testing::Test {
protected:
    foundation::ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<foundation::URLProtocolStub> stub = foundation::URLProtocolStub::create();
    std::shared_ptr<foundation::URLSession> session;

    // Held wherever the completion, finished() and waitForOutcome() touch `outcome`. Test bodies
    // read `outcome` directly after one of the two has shown that the completion ran.
    std::mutex mutex;
    std::optional<Result<DataAndResponse>> outcome;

    void SetUp() override {
        auto configuration = foundation::URLSessionConfiguration::ephemeralConfiguration();
        configuration.transport = stub;
        session = foundation::URLSession::create(configuration);
    }
    void TearDown() override {
        // The completion captures the fixture through `this`, so the session is cancelled and work
        // already due gets its turn while the members still exist.
        session->invalidateAndCancel();
        clock.advance(0);
    }

    // The default token has no stop state and so never asks for a stop. A second completion would
    // overwrite `outcome`, so a test loads once.
    void load(const std::string& url, std::stop_token token = {}) {
        data(session, foundation::URLRequest(foundation::URL::create(url)), std::move(token),
             [this](Result<DataAndResponse> result) {
                 std::lock_guard lock(mutex);
                 outcome.emplace(std::move(result));
             });
    }
    bool finished() {
        std::lock_guard lock(mutex);
        return outcome.has_value();
    }
    Result<DataAndResponse> waitForOutcome() {
        // The mutex must not be held here: finished() locks it too, and std::mutex is not
        // recursive. EXPECT is used because ASSERT cannot return from a function with a result;
        // the fallback below then keeps an empty optional from being dereferenced.
        EXPECT_TRUE(clock.runUntil([this] { return finished(); }));
        std::lock_guard lock(mutex);
        if (!outcome) return foundation::ErrorPtr(SimpleError::make("no outcome"));
        return *outcome;
    }
};

}  // namespace

// A 404 is a success at this level: body and response are handed over and judging the status is
// left to the caller.
TEST_F(DataForRequest, GivesBodyAndResponseWhateverTheStatus) {
    stub->setAnswer("https://api.example.org/missing", Answer::with(404, "not here"));
    load("https://api.example.org/missing");
    auto result = waitForOutcome();
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value().first.toString(), "not here");
    auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(result.value().second);
    ASSERT_TRUE(http);
    EXPECT_EQ(http->statusCode(), 404);
}

// The stub's answer names no body, yet the result holds an empty Data, not the "Unknown error"
// given when a body is missing.
TEST_F(DataForRequest, AnEmptyBodyWithAResponseSucceeds) {
    stub->setAnswer("https://api.example.org/empty", Answer::with(204));
    load("https://api.example.org/empty");
    auto result = waitForOutcome();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result.value().first.isEmpty());
}

TEST_F(DataForRequest, ATransferFailurePassesTheSessionsErrorOn) {
    // The failure keeps the session's own code; it is not replaced by a SimpleError.
    stub->setAnswer("https://api.example.org/down", Answer::failure(foundation::URLError::Code::cannotConnectToHost));
    load("https://api.example.org/down");
    auto result = waitForOutcome();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error()->code(), static_cast<long>(foundation::URLError::Code::cannotConnectToHost));
}

TEST_F(DataForRequest, AStopBeforeTheCallFailsAtOnceWithoutATransfer) {
    stub->setAnswer("https://api.example.org/a", Answer::with(200, "a"));
    std::stop_source stop;
    stop.request_stop();
    load("https://api.example.org/a", stop.get_token());
    // Checked before the clock moves, so the completion must have run inside load(). ASSERT also
    // protects the dereferences of `outcome` below.
    ASSERT_TRUE(finished()) << "completes on the calling thread";
    EXPECT_TRUE(foundation::isCancellationError(outcome->error()));
    EXPECT_EQ(outcome->error(), foundation::cancellationError());
    // Gives a wrongly started transfer the chance to reach the stub before its requests are
    // counted.
    clock.advance(0);
    EXPECT_EQ(stub->requestCount(), 0u);
    // No data task was made: the session's next task is its first.
    auto next = session->dataTask(foundation::URLRequest(foundation::URL::create("https://api.example.org/a")),
                                  [](std::optional<Data>, std::shared_ptr<const foundation::URLResponse>, ErrorPtr) {});
    EXPECT_EQ(next->taskIdentifier(), 1u);
}

TEST_F(DataForRequest, AStopDuringTheTransferCancelsTheDataTask) {
    Answer held = Answer::with(200, "late");
    // Keeps the answer back, so the exchange stays open until it is released or cancelled.
    held.hold = true;
    stub->setAnswer("https://api.example.org/slow", held);
    std::stop_source stop;
    load("https://api.example.org/slow", stop.get_token());
    // Stopping before the stub holds the exchange would test a different case, so the test first
    // waits for the transfer to be under way.
    ASSERT_TRUE(clock.runUntil([&] { return stub->heldCount() == 1; }));
    EXPECT_FALSE(finished());

    stop.request_stop();
    auto result = waitForOutcome();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error()->code(), static_cast<long>(foundation::URLError::Code::cancelled));
    EXPECT_EQ(stub->cancelledCount(), 1u);
    EXPECT_FALSE(stub->releaseNext()) << "the held answer went with the cancelled exchange";
}

TEST_F(DataForRequest, AStopAfterCompletionChangesNothing) {
    stub->setAnswer("https://api.example.org/a", Answer::with(200, "a"));
    std::stop_source stop;
    load("https://api.example.org/a", stop.get_token());
    ASSERT_TRUE(waitForOutcome());
    stop.request_stop();
    // A late cancellation would show up once due work has run, so the count is read after this.
    clock.advance(0);
    EXPECT_EQ(stub->cancelledCount(), 0u);
    EXPECT_TRUE(outcome->ok());
}
