// Request futures: the body buffer, completion routing, cancelling, the error
// identifier of error bodies and the diagnostic text.

#include <gtest/gtest.h>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/URLProtocolStub.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNSessionManager/QMCNFuture.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;
using qmcore::QMCNFuture;

namespace {

// Plays the session's part by hand: each test creates a QMCNFuture around a data task, feeds it a
// response, body bytes and a completion, then checks what it stores and whom it tells. The
// response has to come before the bytes, because it is the response that creates the body buffer.
// The tasks come from a session whose transport is a stub, and the tests do not resume them.
// Cancelling reaches the task through queued session work, so that test advances the manual clock
// by zero before it reads the task's state.
const URL kURL = *URL::create("https://legacy.example.test/rs/objects/7");

// Members are initialised in the order they are declared, and this order matters: the manual clock
// is in place before the session exists, and the stub exists before the session's initialiser
// reads it.
class FutureTest : public ::testing::Test {
protected:
    ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<URLProtocolStub> stub = URLProtocolStub::create();
    // The lambda reads stub through this, so moving session above stub would copy a pointer that
    // is not yet constructed.
    std::shared_ptr<URLSession> session = [this] {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        configuration.transport = stub;
        return URLSession::create(configuration);
    }();

    // Invalidating the session can leave work queued on the clock; advancing by zero gives it a
    // chance to run while the stub and session members still exist.
    void TearDown() override {
        session->invalidateAndCancel();
        clock.advance(0);
    }

    std::shared_ptr<URLSessionDataTask> task(HTTPHeaderFields headers = {}) {
        URLRequest request(kURL);
        request.setAllHTTPHeaderFields(std::move(headers));
        return session->dataTask(request);
    }

    // Replays a whole exchange and returns the finished future. The completion passes the same
    // response and no error, so a 404 body is read as an ordinary answer and not as a transport
    // failure.
    std::shared_ptr<QMCNFuture> futureWithBody(std::string_view body, int status = 404) {
        auto future = QMCNFuture::create(kURL, task(), [](const std::shared_ptr<QMCNFuture>&) {});
        auto response = HTTPURLResponse::create(kURL, status);
        future->requestReceivedResponse(*future->request(), response);
        future->appendData(Data(body));
        future->requestCompletedWithResponse(response, nullptr);
        return future;
    }
};

// Keeps the last future and error it was given, plus a call count that would expose a second
// completion. Futures are handed this delegate as a weak pointer, so a test must hold the shared
// one itself.
class RecordingFutureDelegate : public qmcore::QMCNFutureDelegate {
public:
    int calls = 0;
    ErrorPtr error;
    std::shared_ptr<QMCNFuture> future;
    void futureDataReceivedWithError(const std::shared_ptr<QMCNFuture>& f, ErrorPtr e) override {
        ++calls;
        future = f;
        error = e;
    }
};

}  // namespace

TEST_F(FutureTest, EachResponseStartsAnEmptyBufferThatKeepsEveryByte) {
    auto future = QMCNFuture::create(kURL, task(), [](const std::shared_ptr<QMCNFuture>&) {});
    // Before any response there is no buffer at all, which differs from the empty one found after
    // a response. resultIsEmpty covers both cases.
    EXPECT_FALSE(future->data());
    EXPECT_TRUE(future->resultIsEmpty());

    // No announced length: the buffer starts small and grows past it.
    future->requestReceivedResponse(*future->request(), HTTPURLResponse::create(kURL, 200));
    ASSERT_TRUE(future->data());
    EXPECT_TRUE(future->data()->isEmpty());
    // The 3000 bytes arrive as 1000 and then 2000, so comparing the whole text shows that the
    // second piece is appended after the first and that growing loses nothing.
    std::string body(3000, 'x');
    future->appendData(Data(std::string_view(body).substr(0, 1000)));
    future->appendData(Data(std::string_view(body).substr(1000)));
    EXPECT_EQ(future->data()->toString(), body);
    EXPECT_FALSE(future->resultIsEmpty());

    // A later response (a bogus announced length included) replaces the buffer with an empty one.
    future->requestReceivedResponse(
        *future->request(), HTTPURLResponse::create(kURL, 200, "HTTP/1.1", {{"Content-Length", "999999999999"}}));
    // Nothing of the 3000 earlier bytes may remain. The announced length is close to a terabyte,
    // so the buffer cannot simply be reserved at the size a header claims.
    ASSERT_TRUE(future->data());
    EXPECT_TRUE(future->data()->isEmpty());
    EXPECT_EQ(future->httpResponse()->statusCode(), 200);
}

TEST_F(FutureTest, CompletionGoesToTheDelegateElseToTheBlockOnce) {
    int blockCalls = 0;
    std::shared_ptr<QMCNFuture> handed;
    auto blockFuture = QMCNFuture::create(kURL, task(), [&](const std::shared_ptr<QMCNFuture>& f) {
        ++blockCalls;
        handed = f;
    });
    EXPECT_TRUE(blockFuture->isBlockBased());
    EXPECT_FALSE(blockFuture->dataHasArrived());
    auto failure = URLError::make(URLError::Code::timedOut, kURL);
    // A transport failure has no response, so the error is stored and httpResponse stays null.
    blockFuture->requestCompletedWithResponse(nullptr, failure);
    EXPECT_EQ(blockCalls, 1);
    EXPECT_EQ(handed, blockFuture);
    EXPECT_TRUE(blockFuture->dataHasArrived());
    EXPECT_EQ(blockFuture->error(), failure);
    EXPECT_FALSE(blockFuture->httpResponse());
    // Letting go of the block also frees whatever it captured, which could otherwise live as long
    // as the future.
    EXPECT_FALSE(blockFuture->hasCompletionHandler()) << "the block is released after its call";

    auto delegate = std::make_shared<RecordingFutureDelegate>();
    auto delegateFuture = QMCNFuture::create(kURL, task(), std::weak_ptr<qmcore::QMCNFutureDelegate>(delegate));
    EXPECT_FALSE(delegateFuture->isBlockBased());
    auto response = HTTPURLResponse::create(kURL, 204);
    // No requestReceivedResponse came first, so the response read back below can only have been
    // stored by the completion call.
    delegateFuture->requestCompletedWithResponse(response, nullptr);
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->future, delegateFuture);
    EXPECT_EQ(delegate->error, nullptr);
    EXPECT_EQ(delegateFuture->response(), response);
}

TEST_F(FutureTest, CancellingCancelsTheTaskAndMarksTheFuture) {
    auto dataTask = task();
    auto future = QMCNFuture::create(kURL, dataTask, [](const std::shared_ptr<QMCNFuture>&) {});
    EXPECT_FALSE(future->canceled());
    future->cancelRequest();
    EXPECT_TRUE(future->canceled());
    // The canceled mark is set at once by cancelRequest, while the task's end is read only after
    // the session's queued work has run.
    clock.advance(0);
    EXPECT_EQ(dataTask->state(), URLSessionTask::State::completed);
    ASSERT_TRUE(dataTask->error());
    EXPECT_EQ(dataTask->error()->code(), static_cast<long>(URLError::Code::cancelled));
}

TEST_F(FutureTest, ErrorIdIsTheReasonTextOfAJsonObjectBodyOnly) {
    struct Case {
        std::string_view body;
        std::optional<std::string> errorId;
    };
    // Only the first body yields an identifier. The others are not JSON, not an object, empty,
    // without a reason, with a number as the reason, or cut off before the closing brace; each
    // must give no value and must not fail.
    const Case cases[] = {
        {R"({"reason":"NOT_FOUND","message":"gone"})", "NOT_FOUND"},
        {"<html><body>Not Found</body></html>", std::nullopt},
        {R"(["NOT_FOUND"])", std::nullopt},
        {"", std::nullopt},
        {R"({"message":"no reason"})", std::nullopt},
        {R"({"reason":404})", std::nullopt},
        {R"({"reason":"NOT_FOUND")", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(futureWithBody(c.body)->errorId(), c.errorId) << c.body;

    // With no response there is not even an empty buffer, so errorId must cope with a null body as
    // well.
    auto noBody = QMCNFuture::create(kURL, task(), [](const std::shared_ptr<QMCNFuture>&) {});
    EXPECT_EQ(noBody->errorId(), std::nullopt);
}

TEST_F(FutureTest, DescriptionShowsRequestAndResponseButNeverCredentialsOrBodies) {
    // The header names differ in case on purpose: Authorization here, AUTHORIZATION in the
    // response and a lower-case cookie. Redaction that compared names exactly would let one of
    // them through.
    auto future = QMCNFuture::create(
        kURL, task({{"Authorization", "Basic c2UqrxO1LaIvoVWx"}, {"X-App-Id", "123456"}, {"cookie", "session=abc"}}),
        [](const std::shared_ptr<QMCNFuture>&) {});
    auto response = HTTPURLResponse::create(kURL, 404, "HTTP/1.1",
                                            {{"Content-Type", "application/json"}, {"AUTHORIZATION", "Bearer xyz"}});
    future->requestReceivedResponse(*future->request(), response);
    future->appendData(Data(std::string_view(R"({"reason":"BODY_SECRET"})")));
    future->requestCompletedWithResponse(response, nullptr);

    auto text = future->descriptionIncludingRequestData(true, true);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // check.
    EXPECT_EQ(text.rfind("Description for '<QMCNFuture: ", 0), 0u) << text;
    EXPECT_NE(text.find("\n   ---------- REQUEST ----------\n   URL: 'https://legacy.example.test/rs/objects/7'"
                        "\n   HTTP Method: 'GET'\n   Headers:"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n    'Authorization' : <REDACTED>"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    'X-App-Id' : '123456'"), std::string::npos) << text;
    EXPECT_NE(text.find("\n   ---------- RESPONSE ----------\n   HTTP Status Code: '404' - 'not found'\n   Headers:"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n    'Content-Type' : 'application/json'"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    'AUTHORIZATION' : <REDACTED>"), std::string::npos) << text;
    // Each of these values was fed in above through a request header, a response header or the
    // body. The cookie is checked only by the absence of its value, so leaving the line out or
    // redacting it would both pass.
    for (auto secret : {"c2UqrxO1LaIvoVWx", "Bearer xyz", "session=abc", "BODY_SECRET"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " leaked:\n" << text;
    }
}
