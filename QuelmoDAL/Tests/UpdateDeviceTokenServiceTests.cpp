// The move of a device's alerts to a new push token, against the local listing
// service's alert routes and token endpoint.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "QuelmoDAL/Classes/Services/QMDCognitoAuthenticationService.hpp"
#include "QuelmoDAL/Classes/Services/UpdateDeviceTokenService.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"

namespace {

using quelmo::test::ListingServiceFault;
using quelmodal::UpdateDeviceTokenService;
using MoveError = UpdateDeviceTokenService::UpdateDeviceTokenError;

// Outcome of one move. An error of another type than MoveError sets neither token nor failure, so
// the checks on both then fail.
struct Moved {
    bool called = false;
    bool onMainThread = false;
    std::optional<std::string> token;
    std::optional<MoveError::Case> failure;
};

class DeviceTokenMove : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = quelmo::test::ListingService::start();
        // If the start fails, ASSERT leaves SetUp early and gtest skips the test body but still
        // runs TearDown, which is why listing is checked for null there.
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        listing = started.value();
        service = std::make_shared<UpdateDeviceTokenService>(quelmodal::UpdateDeviceTokenMapper(),
                                                             qmnetwork::URLSessionQMSession::shared());
    }
    void TearDown() override {
        if (listing) {
            EXPECT_TRUE(listing->stop());
        }
    }

    // Starts the move and drives the manual clock until the completion has run or the limit of 60
    // is reached. After a timeout the outcome is still returned, with called false and no token.
    std::shared_ptr<Moved> move(const std::string& from, const std::string& to) {
        auto moved = std::make_shared<Moved>();
        // The completion shares ownership of the outcome, so an answer that comes after the
        // timeout still writes to a living object.
        service->updateDeviceToken(from, to, [moved](foundation::Result<std::string> result) {
            moved->called = true;
            moved->onMainThread = foundation::Thread::isMainThread();
            if (result) {
                moved->token = result.value();
            } else if (const auto* error = dynamic_cast<const MoveError*>(result.error().get())) {
                moved->failure = error->errorCase();
            }
        });
        EXPECT_TRUE(clock.runUntil([&] { return moved->called; }, 60));
        return moved;
    }

    // The server's side, with a token of its own endpoint as the client gets it.
    std::string bearer() {
        std::optional<std::string> header;
        bool done = false;
        service->cognitoAuthenticationService()->retrieveAccessToken(
            [&](const std::optional<std::string>& type, const std::optional<std::string>& token) {
                // The header needs both type and token. If either is missing, an empty text is
                // returned and the call goes out without valid authorization.
                if (type && token) header = *type + " " + *token;
                done = true;
            });
        EXPECT_TRUE(clock.runUntil([&] { return done; }, 60));
        return header.value_or("");
    }
    // Talks to the listing service directly, past the alert service under test, to prepare alerts
    // and inspect them. A bearer token is requested anew for each call.
    std::optional<quelmo::test::HttpAnswer> serverCall(const std::string& method, const std::string& path,
                                                       const std::string& body = {}) {
        return quelmo::test::httpCall(listing->port(), {.method = method,
                                                        .path = path,
                                                        .headers = {{"Authorization", bearer()}},
                                                        .body = body,
                                                        .contentType = method == "POST" ? "application/json" : "",
                                                        .readLimit = std::chrono::seconds(60)});
    }

    // Member initializers run before SetUp, so the manual clock is in place before the listing
    // service and the token service are created.
    foundation::ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<quelmo::test::ListingService> listing;
    std::shared_ptr<UpdateDeviceTokenService> service;
};

TEST_F(DeviceTokenMove, MovesTheAlertsOfTheOldTokenToTheNewOne) {
    // The old token contains a slash on purpose: unescaped, it would split into two path segments
    // and miss the route.
    auto created = serverCall("POST", "/sns/inquiries",
                              R"({"name":"N","language":"de","recipient":"0ld/t0ken","query":"cht=a&loc=b"})");
    ASSERT_TRUE(created);
    // Without this alert the later count would say nothing about the move.
    ASSERT_EQ(created->status, 201) << created->body;

    auto moved = move("0ld/t0ken", "beef");
    EXPECT_EQ(moved->token, "beef");
    EXPECT_TRUE(moved->onMainThread);
    auto listed = serverCall("GET", "/sns/inquiries?recipient=beef");
    ASSERT_TRUE(listed);
    EXPECT_EQ(nlohmann::json::parse(listed->body).size(), 1u);

    // The log also holds token requests and the direct calls of this test, so the loop looks for
    // one matching target among them.
    auto log = nlohmann::json::parse(listing->controlAnswer("GET", "requests").value());
    bool sentEscaped = false;
    for (const auto& entry : log)
        sentEscaped = sentEscaped || entry["target"] == "/sns/devices/0ld%2Ft0ken/updateToken";
    EXPECT_TRUE(sentEscaped) << "the old token is one path segment";

    // The first move left no alerts under the old token, so this one has nothing to move and must
    // still report the new token.
    auto again = move("0ld/t0ken", "beef");
    EXPECT_EQ(again->token, "beef") << "an empty body list is a success";
}

TEST_F(DeviceTokenMove, FailedAnswersAreNetworkErrorsOnTheMainQueue) {
    // The four ways to fail are a refused authorization, an unknown route, a body that is an
    // object instead of a list, and a dropped connection. Each fault counts for one request, so it
    // hits just the move that follows it and leaves the final move undisturbed.
    const std::vector<ListingServiceFault> faults = {
        {.route = "sns/devices/(.+)/updateToken", .status = 401, .times = 1},
        {.route = "sns/devices/(.+)/updateToken", .status = 404, .times = 1},
        {.route = "sns/devices/(.+)/updateToken", .body = std::string("{}"), .times = 1},
        {.route = "sns/devices/(.+)/updateToken", .drop = true, .times = 1},
    };
    for (const auto& fault : faults) {
        ASSERT_TRUE(listing->setFault(fault));
        auto moved = move("aa", "bb");
        EXPECT_EQ(moved->failure, MoveError::Case::network);
        EXPECT_TRUE(moved->onMainThread);
    }
    EXPECT_EQ(move("aa", "bb")->token, "bb") << "success once the faults are used up";
}

TEST_F(DeviceTokenMove, WithoutAnAccessTokenNothingIsSent) {
    // The fault sits on the token endpoint, so the move has to end before its own request. The
    // error then differs from the network error that a 401 on the alert route gives.
    ASSERT_TRUE(listing->setFault({.route = "oauth2/token", .status = 401}));
    auto moved = move("aa", "bb");
    EXPECT_EQ(moved->failure, MoveError::Case::invalidAccessToken);
    auto log = nlohmann::json::parse(listing->controlAnswer("GET", "requests").value());
    // The failed token request may be in the log, so each target is compared instead of expecting
    // an empty log.
    for (const auto& entry : log) EXPECT_NE(entry["target"], "/sns/devices/aa/updateToken");

    // With both arguments missing, the mapper still returns a list of one entry, not an empty one.
    EXPECT_EQ(quelmodal::UpdateDeviceTokenMapper().convert(std::nullopt, std::nullopt).size(), 1u);
}

}  // namespace
