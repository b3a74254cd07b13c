// The transport over loopback HTTP: addresses, headers and bodies, and the one
// outcome each answer is classified into.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "PLXconnect/PLXSDKConfiguration.hpp"
#include "PLXconnect/Queue.hpp"
#include "PLXconnect/RequestBodyFactory.hpp"
#include "PLXconnect/Tests/PLXTestSupport.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/URLError.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

using plxconnect::Endpoint;
using plxconnect::Networking;
using plxconnect::RequestError;
using plxconnect::ResponseModel;
using plxtest::Answer;

namespace {

// Sends requests through the real networking class to a local server and checks what goes out and
// what comes back. The completion fills a shared Outcome, which the test reads after waiting for
// it. Two routes lead there: exchange waits for the answer and checks that it came once and on the
// main thread, while send returns at once for tests where the answer is late or never comes. The
// transport notes the addresses asked for, the server keeps the requests it received, and the
// recorder holds the log.
struct Outcome {
    // A count and not a flag, so that a completion running twice is noticed.
    int calls = 0;
    bool onMainThread = false;
    std::optional<ResponseModel> response;
    std::optional<RequestError> error;
};

class NetworkingTest : public plxtest::PLXTest {
protected:
    // No notifications are listened for here; the tests read just the log.
    plxtest::Recorder recorder{{}};

    // The default transport is looked up on each call. The completion holds the outcome by shared
    // pointer, so an answer that arrives after the test has let go of it still writes to valid
    // memory.
    std::shared_ptr<Outcome> send(Endpoint endpoint, const std::shared_ptr<Networking>& transport = networking(),
                                  std::optional<plxconnect::PayloadModel> payload = std::nullopt) {
        auto outcome = std::make_shared<Outcome>();
        transport->send(endpoint, plxconnect::RequestBodyFactory::makeRequestModel(std::move(payload)),
                        [outcome](std::optional<ResponseModel> response, std::optional<RequestError> error) {
                            outcome->calls += 1;
                            outcome->onMainThread = foundation::Thread::isMainThread();
                            outcome->response = std::move(response);
                            outcome->error = std::move(error);
                        });
        return outcome;
    }
    std::shared_ptr<Outcome> exchange(Endpoint endpoint) {
        auto outcome = send(endpoint);
        EXPECT_TRUE(waitFor([&] { return outcome->calls > 0; }));
        // Draining after the first call gives a second, unwanted one the chance to arrive before
        // the count is checked.
        drainNetwork();
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_TRUE(outcome->onMainThread);
        return outcome;
    }

    // Finds a port on which nothing listens, so that connecting to it is refused.
    static int closedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero-initialised, so the port is 0 and the system picks a free one in bind.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // getsockname reads the buffer size from here and writes back the length used; the address
        // then holds the port that was picked.
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        // The port is stored in network byte order and has to be turned round before use as a
        // number.
        return ntohs(address.sin_port);
    }
};

}  // namespace

TEST_F(NetworkingTest, PostsTheEncodedBodyWithTheTokenHeadersToEachProductionPath) {
    networking()->setApiToken(std::string("partner-token"));
    server->setKeywords({"wohnung", "zuerich"});
    auto init = exchange(Endpoint::initialize);
    auto gps = exchange(Endpoint::gps);  // the service wants a payload here: answered 400
    auto keywords = exchange(Endpoint::keywords);

    const std::string base = Networking::productionBaseAddress();
    EXPECT_EQ(base.rfind("https://", 0), 0u);
    // The last eight characters are compared because the endpoint paths are appended directly;
    // without the closing slash the addresses would run together.
    EXPECT_EQ(base.substr(base.size() - 8), "/sdk/v1/");
    EXPECT_EQ(transport->addresses(),
              (std::vector<std::string>{base + "initialize/", base + "event/gps/", base + "keywords/"}));

    auto seen = server->seen();
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& request : seen) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("Accept"), "*/*");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Authorization"), "Token partner-token");
        EXPECT_EQ(request.json()["session_id"],
                  foundation::Value(plxconnect::PLXSDKConfiguration::shared()->sessionId()));
        EXPECT_TRUE(request.json()["app"].isDictionary());
        // A missing payload must be left out of the body altogether, not sent as null.
        EXPECT_FALSE(request.json().asDictionary()->contains("payload"));
    }
    // The transport keeps the request it built last, here the one for keywords, so the settings
    // can be checked without a server.
    const auto& built = networking()->request();
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->timeoutInterval(), 60);
    EXPECT_EQ(built->cachePolicy(), foundation::URLRequest::CachePolicy::reloadIgnoringLocalAndRemoteCacheData);

    ASSERT_TRUE(init->response);
    EXPECT_EQ(init->error, std::nullopt);
    ASSERT_TRUE(init->response->configuration);
    EXPECT_EQ(init->response->configuration->keyword.delays, (std::vector<std::int64_t>{500, 2500}));
    EXPECT_EQ(gps->response, std::nullopt);
    ASSERT_TRUE(gps->error);
    EXPECT_EQ(gps->error->code, 400);
    // The error names the last path component, gps, although the request went to event/gps/.
    EXPECT_EQ(gps->error->endpoint, "gps");
    ASSERT_TRUE(keywords->response);
    EXPECT_EQ(keywords->response->keywords, (std::vector<std::string>{"wohnung", "zuerich"}));
}

TEST_F(NetworkingTest, TheStagingSwitchIsReadForEveryRequest) {
    const auto& defaults = foundation::UserDefaults::standardUserDefaults();
    // The same networking object is used for all three requests, so an address worked out once and
    // kept would fail on the second. Staging can be chosen through the stored default or through
    // the configuration.
    defaults->setBool(true, "STAGING");
    exchange(Endpoint::keywords);
    defaults->setBool(false, "STAGING");
    exchange(Endpoint::keywords);
    plxconnect::PLXSDKConfiguration::shared()->setIsStaging(true);
    exchange(Endpoint::initialize);

    // Were the two addresses equal, the list below would prove nothing.
    EXPECT_NE(Networking::stagingBaseAddress(), Networking::productionBaseAddress());
    EXPECT_EQ(transport->addresses(), (std::vector<std::string>{
                                          Networking::stagingBaseAddress() + "keywords/",
                                          Networking::productionBaseAddress() + "keywords/",
                                          Networking::stagingBaseAddress() + "initialize/",
                                      }));
}

TEST_F(NetworkingTest, WithoutATokenNoneOfTheThreeHeadersIsSent) {
    EXPECT_EQ(networking()->headers(), std::nullopt);
    auto outcome = exchange(Endpoint::initialize);
    auto seen = server->seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].has("Authorization"));
    // A content type may still be present without a token, so the check is that it is not the JSON
    // one.
    EXPECT_NE(seen[0].header("Content-Type"), "application/json");
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, 401);
    EXPECT_EQ(outcome->error->body, R"({"detail":"Authentication credentials were not provided."})");
    EXPECT_EQ(outcome->error->endpoint, "initialize");

    // An empty token is not the same as none: the headers are built, and the authorization value
    // ends right after the space.
    networking()->setApiToken(std::string());
    auto headers = networking()->headers();
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->at("Authorization"), "Token ");
}

TEST_F(NetworkingTest, EachAnswerGivesExactlyOneOutcome) {
    // Response and error are both spelled out in each row, so a wrong extra value fails as surely
    // as a missing one.
    struct Case {
        const char* name;
        Answer answer;
        std::optional<ResponseModel> response;
        std::optional<RequestError> error;
    };
    const std::string notFound = R"({"detail":"Not found."})";
    ResponseModel listed;
    listed.keywords = std::vector<std::string>{"haus"};
    // For a 200 the body decides: an empty object, null members and unknown keys are accepted,
    // while no body or unreadable JSON gives code -1. A broken configuration rejects the whole
    // answer, even with good keywords beside it. For 404 and 500 the status is the code and the
    // body is passed on as text: empty stays an empty string, and bytes that are no UTF-8 become
    // no body at all.
    const Case cases[] = {
        {"404 with a JSON body", {404, notFound}, std::nullopt, RequestError{404, notFound, "keywords"}},
        {"200 with an empty object", {200, "{}"}, ResponseModel{}, std::nullopt},
        {"200 with null keywords", {200, R"({"keywords":null,"extra":[1]})"}, ResponseModel{}, std::nullopt},
        {"200 with a null configuration", {200, R"({"configuration":null,"keywords":["haus"]})"}, listed, std::nullopt},
        {"200 without body", {200, ""}, std::nullopt, RequestError{-1, "EMPTY BODY", "keywords"}},
        {"200 that is no JSON",
         {200, "<html>", "text/html"},
         std::nullopt,
         RequestError{-1, "INVALID BODY", "keywords"}},
        {"200 with a configuration lacking its keyword block",
         {200, R"({"configuration":{"gps":{"enabled":true}},"keywords":["haus"]})"},
         std::nullopt,
         RequestError{-1, "INVALID BODY", "keywords"}},
        {"500 whose body is no UTF-8",
         {500, "\xff\xfe", "application/octet-stream"},
         std::nullopt,
         RequestError{500, std::nullopt, "keywords"}},
        {"404 without body", {404, ""}, std::nullopt, RequestError{404, "", "keywords"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->script("/sdk/v1/keywords/", c.answer);
        auto outcome = exchange(Endpoint::keywords);
        EXPECT_EQ(outcome->response, c.response);
        EXPECT_EQ(outcome->error, c.error);
    }
}

TEST_F(NetworkingTest, ATransportErrorReportsOnlyThatError) {
    transport = std::make_shared<plxtest::LoopbackTransport>(closedPort());
    // Replacing the fixture's transport is not enough; networking also needs a session made from
    // the new one.
    networking()->setUrlSession(session());
    auto outcome = exchange(Endpoint::keywords);
    ASSERT_TRUE(outcome->error);
    // Code -1 is shared with the empty and invalid bodies above, so the body text and the absent
    // endpoint tell this case apart.
    EXPECT_EQ(outcome->error->code, -1);
    EXPECT_EQ(outcome->error->body,
              foundation::URLError::localizedDescriptionForCode(foundation::URLError::Code::cannotConnectToHost));
    EXPECT_EQ(outcome->error->endpoint, std::nullopt) << "no response, so no endpoint";
    EXPECT_EQ(outcome->response, std::nullopt);

    settle();
    ASSERT_EQ(recorder.log.size(), 1u) << "one request entry, and no further error of the transport's own";
    // The failure appears as a request entry with an ERROR line, not as an entry of type error.
    EXPECT_EQ(recorder.log[0].type, plxconnect::LogType::request);
    EXPECT_EQ(recorder.log[0].text, "URL - keywords\nERROR - " + *outcome->error->body + "\n");
}

TEST_F(NetworkingTest, ATimeOutIsCodeMinusTwoWithoutEndpoint) {
    // The last field makes the server take the request and hold back the answer.
    server->script("/sdk/v1/initialize/", Answer{200, "{}", "application/json", true});
    auto outcome = send(Endpoint::initialize);
    // The whole body going out is the last activity before the silence.
    ASSERT_TRUE(waitFor([&] { return server->seenCount() == 1 && transport->bodiesSent() == 1; }));
    // The limit is the request's 60 seconds: at 59 nothing may be reported, and one more second
    // must end it. The manual clock makes this exact and quick.
    clock.advance(59);
    EXPECT_EQ(outcome->calls, 0);
    clock.advance(1);
    ASSERT_TRUE(waitFor([&] { return outcome->calls > 0; }));
    EXPECT_EQ(outcome->calls, 1);
    // A time-out has its own code and fixed text, which sets it apart from other transport errors
    // with -1.
    EXPECT_EQ(outcome->error, (RequestError{-2, "Timed out", std::nullopt}));
    EXPECT_EQ(outcome->response, std::nullopt);
    server->stop();
    drainNetwork();
}

TEST_F(NetworkingTest, ABodyThatCannotBeEncodedIsNotSent) {
    plxconnect::PayloadModel payload;
    // JSON has no way to write NaN, so encoding fails before a request exists.
    payload.altitude = std::numeric_limits<float>::quiet_NaN();
    auto outcome = send(Endpoint::gps, networking(), payload);
    settle();
    EXPECT_TRUE(transport->addresses().empty());
    // The completion is not called in this case; the log entry is the sole sign of the failure.
    EXPECT_EQ(outcome->calls, 0);
    ASSERT_EQ(recorder.log.size(), 1u);
    EXPECT_EQ(recorder.log[0].type, plxconnect::LogType::error);
    // This entry shows the endpoint's whole path, event/gps/, where answers name just the last
    // component.
    EXPECT_EQ(recorder.log[0].text, "URL - event/gps/\nERROR - Request creation failed\nRESPONSE CODE - -100");

    // What a double beyond the single-precision range narrows to.
    payload.altitude = std::numeric_limits<float>::infinity();
    // Infinity is tested on the encoder directly: it must return no data, which is what stops the
    // send above.
    EXPECT_FALSE(foundation::JSONEncoder().encode(payload));
}

TEST_F(NetworkingTest, NothingIsReportedOnceTheTransportIsGone) {
    auto own = Networking::create(session(), plxconnect::Queue::main(), std::string("token"));
    auto outcome = send(Endpoint::initialize, own);
    // The test gives up its one reference while the request is under way. The request still
    // reaches the server, but the completion must stay silent, which would fail if the pending
    // work kept the object alive.
    own.reset();
    ASSERT_TRUE(waitFor([&] { return server->seenCount() == 1; }));
    // Lets the answer come all the way back first; checking the count earlier would pass even if
    // the completion ran later.
    drainNetwork();
    EXPECT_EQ(outcome->calls, 0);
}
