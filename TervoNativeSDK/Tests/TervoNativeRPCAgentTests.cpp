/*
 * Exercises the agent that fills a URL template, sends GET or POST requests and hands decoded JSON
 * or an error to a completion. The placeholder tests need no network and look only at the
 * resulting address. The fixture tests route requests through a stub transport, while the last
 * test talks to a real HTTP listener on the loopback interface. Completions write into a shared
 * Outcome, and the test thread drives the clock until that Outcome is marked done. Failures found
 * before sending are reported synchronously, so those checks need no waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLProtocolStub.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "TervoNativeSDK/Source/RPCMethods/TervoNativeRPCAgent.hpp"
#include "TervoNativeSDK/Source/SharedComponents/NSError+TervoNative.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"
#include "TestSupport/LoopbackListener.hpp"
#include "TestSupport/Wait.hpp"

using namespace tervonativesdk;
using foundation::URLProtocolStub;
using foundation::Value;
using Answer = URLProtocolStub::Answer;

namespace {

// Result of one request, written by the completion on the session's queue and polled by the test
// thread, which is why it carries its own mutex.
struct Outcome {
    std::mutex mutex;
    bool done = false;
    bool onMainThread = false;
    std::optional<Value> json;
    foundation::ErrorPtr error;
};

// The returned completion holds a shared pointer to the outcome, so a late answer still has
// somewhere to write after the test has let go of its own pointer.
TervoNativeRPCAgent::Completion recordInto(const std::shared_ptr<Outcome>& outcome) {
    return [outcome](std::optional<Value> json, foundation::ErrorPtr error) {
        std::lock_guard lock(outcome->mutex);
        outcome->json = std::move(json);
        outcome->error = std::move(error);
        outcome->onMainThread = foundation::Thread::isMainThread();
        // Set after the other fields and under the same lock. Once a waiter has seen it, the
        // single completion is over and the fields can be read without locking.
        outcome->done = true;
        // The completion normally runs off the main thread, so the main run loop has to be woken
        // to notice that the outcome changed.
        foundation::RunLoop::main().wakeUp();
    };
}

class TervoNativeRPCAgentTest : public tervotest::ClockedTest {
protected:
    std::shared_ptr<URLProtocolStub> stub = URLProtocolStub::create();

    // Sets the stub as transport before the agent is created, so its requests are answered from
    // the stub's table and recorded there.
    std::shared_ptr<TervoNativeRPCAgent> agent(const std::string& templateURL) {
        auto configuration = foundation::URLSessionConfiguration::defaultConfiguration();
        configuration.transport = stub;
        return TervoNativeRPCAgent::initWithTemplateURLString(templateURL, "quelmo-ios", configuration);
    }

    // Uses EXPECT because a function that returns a value cannot use ASSERT. After a timeout the
    // unfinished outcome is still returned, and the caller's own checks then report on it.
    std::shared_ptr<Outcome> wait(std::shared_ptr<Outcome> outcome) {
        EXPECT_TRUE(clock.runUntil([&] {
            std::lock_guard lock(outcome->mutex);
            return outcome->done;
        }));
        return outcome;
    }

    // Blocks until the answer is in, which keeps the agent alive long enough: in get(agent(url))
    // the temporary agent lives to the end of the full expression, and a released agent would not
    // call back.
    std::shared_ptr<Outcome> get(const std::shared_ptr<TervoNativeRPCAgent>& a) {
        auto outcome = std::make_shared<Outcome>();
        a->sendGETRequestWithCompletion(recordInto(outcome));
        return wait(outcome);
    }
};

}  // namespace

TEST(TervoNativeRPCAgentPlaceholders, PlaceholderFormAddsOnlyMissingBraces) {
    // Each end is looked at on its own, so a name with only one brace gains just the other. An
    // empty name becomes a bare pair of braces.
    const std::pair<const char*, const char*> cases[] = {
        {"topic", "{topic}"}, {"{topic}", "{topic}"}, {"{topic", "{topic}"}, {"topic}", "{topic}"}, {"", "{}"}};
    for (const auto& [name, placeholder] : cases)
        EXPECT_EQ(TervoNativeRPCAgent::sanitizedPlaceholder(name), placeholder);
}

TEST(TervoNativeRPCAgentPlaceholders, EachFillStartsFromTheTemplateAndQueryItemsReplaceTheQuery) {
    auto agent =
        TervoNativeRPCAgent::initWithTemplateURLString("https://rpc.example.ch/api/{method}/run?v=1&x=2", "quelmo-ios");
    EXPECT_FALSE(agent->url()) << "braces make no address";

    // Names are accepted with or without braces, and both spellings must lead to the same address.
    for (const char* name : {"method", "{method}"}) {
        agent->setURLByReplacingPlaceholdersWithValues({{name, "x"}});
        ASSERT_TRUE(agent->url());
        EXPECT_EQ(agent->url()->absoluteString(), "https://rpc.example.ch/api/x/run?v=1&x=2");
    }

    // The new items take the place of the whole query, so v=1 and x=2 from the template disappear
    // instead of being merged.
    agent->setURLByAddingQueryItemValues({{"client", "abc"}});
    EXPECT_EQ(agent->url()->absoluteString(), "https://rpc.example.ch/api/x/run?client=abc");

    // Filling works on the stored template and not on the current address. That is why a second
    // value can be set at all, although the placeholder was already replaced by x.
    agent->setURLByReplacingPlaceholdersWithValues({{"method", "y"}});
    EXPECT_EQ(agent->url()->absoluteString(), "https://rpc.example.ch/api/y/run?v=1&x=2")
        << "the earlier value and query are gone";

    // The template's only placeholder is method, so this fill leaves its braces in place and the
    // address from the previous fill is dropped.
    agent->setURLByReplacingPlaceholdersWithValues({{"other", "z"}});
    EXPECT_FALSE(agent->url()) << "a placeholder left unfilled makes no address";
    agent->setURLByAddingQueryItemValues({{"a", "b"}});
    EXPECT_FALSE(agent->url()) << "no address: query items change nothing";
}

TEST(TervoNativeRPCAgentPlaceholders, FilledValuesStayInsideTheirPartOfTheAddress) {
    auto agent = TervoNativeRPCAgent::initWithTemplateURLString(
        "https://{region}.rpc.example.ch/api/{method}/items?q={term}&page=1#{anchor}", "quelmo-ios");
    // Every value contains characters that would end or extend its part of the address if inserted
    // raw. The method value also holds the text of another placeholder, which must stay literal
    // and not be filled in a second pass.
    agent->setURLByReplacingPlaceholdersWithValues({{"region", "evil.example/x?"},
                                                    {"method", "../../admin/{term}"},
                                                    {"term", "a&page=9#b+c d"},
                                                    {"anchor", "top#x"}});
    ASSERT_TRUE(agent->url());
    const auto& url = *agent->url();
    // The slashes become %2F, so the value remains one path segment, and {term} appears as
    // %7Bterm%7D instead of the value given for term.
    EXPECT_EQ(url.percentEncodedPath(), "/api/..%2F..%2Fadmin%2F%7Bterm%7D/items");
    // Encoding & as %26 keeps page=9 inside q, and the template's own page=1 remains the only page
    // item. The plus sign is encoded too, since many servers read it as a space.
    EXPECT_EQ(url.query(), "q=a%26page%3D9%23b%2Bc%20d&page=1");
    EXPECT_EQ(url.fragment(), "top%23x");
    EXPECT_EQ(url.parts().host, "evil.example%2Fx%3F.rpc.example.ch");

    // In the first fill the dots could stay, because the encoded slashes made them part of a
    // longer segment. Here the value is the whole segment, so the dots themselves are encoded.
    agent->setURLByReplacingPlaceholdersWithValues(
        {{"region", "eu"}, {"method", ".."}, {"term", "x"}, {"anchor", "a"}});
    EXPECT_EQ(agent->url()->absoluteString(), "https://eu.rpc.example.ch/api/%2E%2E/items?q=x&page=1#a")
        << "a dot segment cannot climb the path";
}

TEST_F(TervoNativeRPCAgentTest, RequestsCarryExactlyTheCommonHeadersAndPostsTheContentType) {
    stub->setAnswer("https://rpc.example.ch/get", Answer::with(200, "{\"ok\":true}"));
    stub->setAnswer("https://rpc.example.ch/post", Answer::with(200, "[1,\"a/b\"]"));

    // The GET is waited for before the POST is sent, which fixes the order of the recorded
    // requests used below.
    auto getOutcome = get(agent("https://rpc.example.ch/get"));
    EXPECT_EQ(getOutcome->json, Value(Value::Dictionary{{"ok", true}}));
    EXPECT_FALSE(getOutcome->error);
    EXPECT_FALSE(getOutcome->onMainThread) << "completions stay on the session's queue";

    auto outcome = std::make_shared<Outcome>();
    auto poster = agent("https://rpc.example.ch/post");
    poster->sendPOSTRequestWithPayload(Value::Dictionary{{"path", "a/b"}}, recordInto(outcome));
    wait(outcome);
    EXPECT_EQ(outcome->json, Value(Value::Array{1, "a/b"}));

    auto requests = stub->recordedRequests();
    ASSERT_EQ(requests.size(), 2u);
    // Compared as a whole map, so an additional header fails the test just as a missing one does.
    const foundation::HTTPHeaderFields common{{"User-Agent", "Velmar Connect"},
                                              {"platform", "ios"},
                                              {"appId", "quelmo-ios"},
                                              {"sdk-version", "1.6"},
                                              {"appVersion", "unknown (unknown)"}};
    EXPECT_EQ(requests[0].httpMethod(), "GET");
    EXPECT_EQ(requests[0].allHTTPHeaderFields(), common);
    EXPECT_EQ(requests[0].timeoutInterval(), 20);
    EXPECT_FALSE(requests[0].httpBody());

    // A POST differs from a GET by this one header; starting from a copy of the common set proves
    // that nothing else changes.
    auto postHeaders = common;
    postHeaders.emplace("Content-Type", "application/json; charset=utf-8");
    EXPECT_EQ(requests[1].httpMethod(), "POST");
    EXPECT_EQ(requests[1].allHTTPHeaderFields(), postHeaders);
    EXPECT_EQ(requests[1].timeoutInterval(), 20);
    ASSERT_TRUE(requests[1].httpBody());
    // The JSON writer escapes the slash as \/ unless told otherwise, and a reader decodes both
    // forms to the same text.
    EXPECT_EQ(requests[1].httpBody()->toString(), "{\"path\":\"a\\/b\"}") << "the payload is written without options";
}

TEST_F(TervoNativeRPCAgentTest, AnswersAreClassifiedByStatusAndBody) {
    // One row per kind of answer. A row expects either a JSON value or an error, never both.
    struct Case {
        const char* name;
        Answer answer;
        std::optional<Value> json;
        long errorCode;  // 0: no error
        const char* errorDomain;
    };
    // Any 2xx status leads to parsing, and bare numbers and strings count as valid JSON. An empty
    // 204 body therefore ends in the parser's error 3840. For other statuses the code is the
    // status itself and the body is not handed on, even when it is valid JSON as in the 404 row.
    const Case cases[] = {
        {"number", Answer::with(200, "42"), Value(42), 0, ""},
        {"string", Answer::with(201, "\"yes\""), Value("yes"), 0, ""},
        {"empty204", Answer::with(204, ""), std::nullopt, 3840, "NSCocoaErrorDomain"},
        {"notJSON", Answer::with(200, "<html>"), std::nullopt, 3840, "NSCocoaErrorDomain"},
        {"notFound", Answer::with(404, "{\"error\":1}"), std::nullopt, 404, "ch.velmar.data-analytics.TervoNativeSDK"},
        {"serverError", Answer::with(503, ""), std::nullopt, 503, "ch.velmar.data-analytics.TervoNativeSDK"},
        {"transport", Answer::failure(foundation::URLError::Code::notConnectedToInternet), std::nullopt,
         static_cast<long>(foundation::URLError::Code::notConnectedToInternet), "NSURLErrorDomain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string url = std::string("https://rpc.example.ch/") + c.name;
        stub->setAnswer(url, c.answer);
        auto outcome = get(agent(url));
        EXPECT_EQ(outcome->json, c.json);
        if (c.errorCode == 0) {
            EXPECT_FALSE(outcome->error);
            continue;
        }
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code(), c.errorCode);
        EXPECT_EQ(outcome->error->domain(), c.errorDomain);
    }
    stub->setAnswer("https://rpc.example.ch/missing", Answer::with(404, ""));
    EXPECT_EQ(get(agent("https://rpc.example.ch/missing"))->error->localizedDescription(),
              "Service request error: not found");
}

TEST_F(TervoNativeRPCAgentTest, NoAddressAndUnencodablePayloadFailAtOnceWithoutSending) {
    auto unfilled = agent("https://rpc.example.ch/{method}");
    // The template still has its placeholder, so there is no address and the completion runs
    // inside the send call. That allows the outcome to be read directly, without wait.
    auto outcome = std::make_shared<Outcome>();
    unfilled->sendGETRequestWithCompletion(recordInto(outcome));
    ASSERT_TRUE(outcome->done) << "synchronously, on the calling thread";
    EXPECT_TRUE(outcome->onMainThread);
    EXPECT_EQ(outcome->error->code(), 1);
    EXPECT_EQ(outcome->error->localizedDescription(), "The URL of the agent is not configured.");
    // The assignment inside the argument swaps in a fresh Outcome before the call, so the checks
    // that follow cannot see the previous result.
    unfilled->sendPOSTRequestWithPayload(std::nullopt, recordInto(outcome = std::make_shared<Outcome>()));
    EXPECT_EQ(outcome->error->code(), 1);
    // With no address the agent has an error to report, and it must cope with having no completion
    // to report it to.
    unfilled->sendGETRequestWithCompletion(nullptr);  // nothing to tell

    auto poster = agent("https://rpc.example.ch/post");
    // JSON has no form for NaN, so encoding the payload fails with code 2 although the address is
    // fine.
    poster->sendPOSTRequestWithPayload(Value::Dictionary{{"bad", std::nan("")}},
                                       recordInto(outcome = std::make_shared<Outcome>()));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->error->code(), 2);
    EXPECT_EQ(outcome->error->domain(), TervoNativeSDKErrorDomainMain);
    // Counts across both agents, since they share the fixture's stub.
    EXPECT_EQ(stub->requestCount(), 0u);
}

TEST_F(TervoNativeRPCAgentTest, ReleasedAgentNeverCallsItsCompletion) {
    Answer held = Answer::with(200, "1");
    // A held answer keeps the request in flight until releaseAll, which gives the test a moment to
    // drop the agent in between.
    held.hold = true;
    stub->setAnswer("https://rpc.example.ch/held", held);
    auto outcome = std::make_shared<Outcome>();
    {
        auto a = agent("https://rpc.example.ch/held");
        a->sendGETRequestWithCompletion(recordInto(outcome));
        // Waits until the request has reached the stub. Without this the agent could be gone
        // before anything was sent, and the test would pass without covering the late answer.
        ASSERT_TRUE(clock.runUntil([&] { return stub->heldCount() == 1; }));
    }
    stub->releaseAll();
    clock.advance(0);
    EXPECT_FALSE(outcome->done);
}

namespace {

// A plain HTTP server on 127.0.0.1 at a port the system picks.
class LoopbackServer {
public:
    // Routes are registered before the listener starts, so no request can arrive ahead of its
    // handler. Only the items and echo routes record their headers.
    LoopbackServer() {
        auto& routes = listener_;
        routes.get("/rpc/items",
                   [this](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
                       record(request);
                       response.setContent("{\"page\":\"" + request.param("page") + "\"}", "application/json");
                   });
        routes.post("/rpc/echo",
                    [this](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
                        record(request);
                        response.setContent(request.body, "application/json");
                    });
        routes.get("/rpc/count", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
            response.setContent("7", "application/json");
        });
        routes.get("/rpc/nothing", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
            response.status = 204;
        });
        listener_.start();
    }
    std::string url(const std::string& path) const { return listener_.url(path); }
    // Returns a copy made under the lock, so requests that come in later cannot change what the
    // caller is looking at.
    std::vector<quelmo::test::HttpHeaders> headers() {
        std::lock_guard lock(mutex_);
        return headers_;
    }

private:
    void record(const quelmo::test::LoopbackRequest& request) {
        std::lock_guard lock(mutex_);
        headers_.push_back(request.headers);
    }
    std::mutex mutex_;
    std::vector<quelmo::test::HttpHeaders> headers_;
    // Declared last and therefore destroyed first, while the mutex and the header list that its
    // handlers use still exist.
    quelmo::test::LoopbackListener listener_;
};

}  // namespace

TEST_F(TervoNativeRPCAgentTest, LoopbackCallsFillSendAndDecode) {
    LoopbackServer server;
    auto lister = TervoNativeRPCAgent::initWithTemplateURLString(server.url("/rpc/{method}"), "quelmo-ios");
    lister->setURLByReplacingPlaceholdersWithValues({{"method", "items"}});
    // The ampersand would split the query if sent raw. Getting "2 & 3" back from the server shows
    // that it was encoded on the way out and decoded on arrival.
    lister->setURLByAddingQueryItemValues({{"page", "2 & 3"}});
    auto outcome = std::make_shared<Outcome>();
    lister->sendGETRequestWithCompletion(recordInto(outcome));
    wait(outcome);
    EXPECT_EQ(outcome->json, Value(Value::Dictionary{{"page", "2 & 3"}}));

    auto echo = TervoNativeRPCAgent::initWithTemplateURLString(server.url("/rpc/echo"), "quelmo-ios");
    // Mixes a string, a fraction and a null, so that the null has to survive both encoding and
    // decoding instead of being dropped.
    echo->sendPOSTRequestWithPayload(Value::Array{"x", 1.5, nullptr},
                                     recordInto(outcome = std::make_shared<Outcome>()));
    wait(outcome);
    EXPECT_EQ(outcome->json, Value(Value::Array{"x", 1.5, nullptr}));

    auto headers = server.headers();
    // One entry each from the items and echo calls, in that order, because each call was waited
    // for before the next began.
    ASSERT_EQ(headers.size(), 2u);
    for (const auto& h : headers) {
        EXPECT_EQ(h.find("appId")->second, "quelmo-ios");
        EXPECT_EQ(h.find("User-Agent")->second, "Velmar Connect");
        EXPECT_EQ(h.find("sdk-version")->second, "1.6");
        EXPECT_EQ(h.count("Authorization"), 0u);
    }
    EXPECT_EQ(headers[1].find("Content-Type")->second, "application/json; charset=utf-8");

    auto counter = TervoNativeRPCAgent::initWithTemplateURLString(server.url("/rpc/count"), "quelmo-ios");
    counter->sendGETRequestWithCompletion(recordInto(outcome = std::make_shared<Outcome>()));
    EXPECT_EQ(wait(outcome)->json, Value(7));

    auto nothing = TervoNativeRPCAgent::initWithTemplateURLString(server.url("/rpc/nothing"), "quelmo-ios");
    // A real 204 without a body must end like the stubbed one: no value, and the parser's error.
    nothing->sendGETRequestWithCompletion(recordInto(outcome = std::make_shared<Outcome>()));
    wait(outcome);
    EXPECT_FALSE(outcome->json);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), 3840);

    // No route matches this path, so the listener itself answers with 404.
    auto missing = TervoNativeRPCAgent::initWithTemplateURLString(server.url("/rpc/unknown"), "quelmo-ios");
    missing->sendGETRequestWithCompletion(recordInto(outcome = std::make_shared<Outcome>()));
    wait(outcome);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), 404);
}
