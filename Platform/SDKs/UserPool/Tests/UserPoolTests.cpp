/*
 * Exercises the user-pool client end to end against a ListingService started for each fixture
 * test, with time driven by a manual clock. The fixture creates one account, adds a plug-in to the
 * shared client and configures it; its helpers turn the listener-style calls into blocking ones
 * through awaitListener. Tests then compare what the client reports with what the service logged,
 * moving the client's clock and the service's clock separately to force expiry. Because the shared
 * client refuses a second plug-in, each test needs to begin with a client that has none.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <future>

#include "Platform/Foundation/Base64.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/SDKs/UserPool/UserPool.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using namespace userpool;
using foundation::Result;
using foundation::Value;
using quelmo::test::ListingService;

// Serves both as the configured client and as the expected "aud" claim. The resource written in
// the last test spells out the same text.
constexpr std::string_view poolClientId = "k7v3nq9wtx2hcz0pmb6ysf1dge";

// The result type must be named at each call, since it cannot be deduced from a lambda. The
// promise is shared with the completion so that an answer arriving after the time limit still
// finds it alive. On a timeout the test is marked failed and an error is returned, so the caller
// goes on instead of hanging.
template <class T>
Result<T> awaitListener(std::function<void(foundation::Completion<T>)> start) {
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto future = promise->get_future();
    start(foundation::Completion<T>([promise](Result<T> result) { promise->set_value(std::move(result)); }));
    if (future.wait_for(quelmo::test::waitLimit) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        return foundation::NSError::withDescription("test", 1, "no answer");
    }
    return future.get();
}

// Decodes the claims without checking the signature. A token that does not decode gives a null
// Value, whose claims then read as the defaults the tests pass in.
Value jwtClaims(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    // The payload lies between the two dots: in "aaa.bbb.ccc" they are at 3 and 7, so this takes 3
    // characters from position 4.
    std::string payload = token.substr(first + 1, second - first - 1);
    // Base64url differs from plain base64 in two characters and in the missing padding. Both are
    // restored before decoding; a payload of 10 characters, for example, gets two "=" to reach 12.
    for (auto& c : payload) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (payload.size() % 4) payload += '=';
    auto bytes = foundation::base64Decoded(payload);
    if (!bytes) return Value();
    auto claims = foundation::JSONSerialization::jsonObject(*bytes);
    return claims.ok() ? claims.value() : Value();
}

class UserPoolClientTest : public ::testing::Test {
protected:
    // Being a member initialiser, this installs the manual clock before SetUp starts the service
    // or configures the client.
    foundation::ManualClock& clock = quelmo::test::useManualClock();
    std::shared_ptr<ListingService> service;
    std::shared_ptr<UserPoolAuthPlugin> auth;
    std::string personId;

    // The order matters: the account must exist before its id can be read, and the plug-in must be
    // added before configure, which refuses to run without one. The capitals in the e-mail address
    // are deliberate input for the claims test, which expects it in lower case.
    void SetUp() override {
        auto started = ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        auto created = service->controlAnswer(
            "POST", "accounts",
            R"({"email": "Anna@Example.test", "password": "secret123", "attributes": {"given_name": "Anna", "family_name": "Muster", "preferred_username": "anna"}})");
        ASSERT_TRUE(created.ok());
        personId = foundation::JSONSerialization::jsonObject(created.value()).value()["personId"].stringOr("");
        ASSERT_FALSE(personId.empty());
        ASSERT_TRUE(UserPoolClient::shared().addPlugin(std::make_shared<UserPoolAuthPlugin>()).ok());
        ASSERT_TRUE(UserPoolClient::shared().configure(UserPoolConfiguration{std::string(poolClientId), std::nullopt}).ok());
        auth = UserPoolClient::shared().auth();
    }

    // Capturing by reference works because awaitListener calls the lambda before it returns.
    Result<SignInResult> signIn(const std::string& user, const std::string& password) {
        return awaitListener<SignInResult>([&](auto listener) { auth->signIn(user, password, std::move(listener)); });
    }
    // Being signed out is a successful answer here, so tests look at isSignedIn. The call is not
    // passive: with an expired access token it makes the plug-in refresh, which the request counts
    // below rely on.
    std::shared_ptr<UserPoolAuthSession> session() {
        auto answer = awaitListener<std::shared_ptr<AuthSession>>([&](auto l) { auth->fetchAuthSession(std::move(l)); });
        EXPECT_TRUE(answer.ok());
        return answer.ok() ? std::dynamic_pointer_cast<UserPoolAuthSession>(answer.value()) : nullptr;
    }
    Result<std::vector<AuthUserAttribute>> attributes() {
        return awaitListener<std::vector<AuthUserAttribute>>([&](auto l) { auth->fetchUserAttributes(std::move(l)); });
    }
    // Matches path anywhere in the logged target and counts over the whole log, so expected
    // numbers accumulate within a test. A log that cannot be read counts as 0.
    int requestsTo(std::string_view path) {
        auto log = service->controlAnswer("GET", "requests");
        auto value = foundation::JSONSerialization::jsonObject(log.ok() ? log.value() : "[]");
        int count = 0;
        for (std::size_t i = 0; value.ok() && i < value.value().count(); ++i)
            if (value.value()[i]["target"].stringOr("").find(path) != std::string::npos) ++count;
        return count;
    }
};

TEST_F(UserPoolClientTest, AWrongPasswordFailsAndTheRightOneGivesTokensWhoseClaimsDecode) {
    // A known user with a wrong password and an unknown user with a valid one must be refused with
    // the same error.
    for (const auto& [user, password] : {std::pair{personId, std::string("wrong")},
                                         std::pair{std::string("00000000-0000-4000-8000-0000000000ff"), std::string("secret123")}}) {
        auto refused = signIn(user, password);
        ASSERT_FALSE(refused.ok());
        ASSERT_NE(refused.errorAs<AuthError>(), nullptr);
        EXPECT_EQ(refused.errorAs<AuthError>()->authCode(), AuthErrorCode::notAuthorized);
        EXPECT_EQ(refused.errorAs<AuthError>()->serviceError(), "NotAuthorizedException");
    }
    EXPECT_FALSE(session()->isSignedIn());

    auto signedIn = signIn(personId, "secret123");
    ASSERT_TRUE(signedIn.ok()) << signedIn.error()->localizedDescription();
    EXPECT_TRUE(signedIn.value().isSignedIn);
    auto current = session();
    ASSERT_TRUE(current && current->isSignedIn());
    ASSERT_TRUE(current->userPoolTokens().ok());
    const auto claims = jwtClaims(current->userPoolTokens().value().idToken);
    EXPECT_EQ(claims["cognito:username"].stringOr(""), personId);
    EXPECT_EQ(claims["sub"].stringOr(""), personId);
    EXPECT_EQ(claims["email"].stringOr(""), "anna@example.test");
    EXPECT_EQ(claims["token_use"].stringOr(""), "id");
    EXPECT_EQ(claims["aud"].stringOr(""), poolClientId);
    // A missing claim counts as 0, so a token lacking both gives 0 and fails the comparison.
    EXPECT_EQ(claims["exp"].asInt64().value_or(0) - claims["iat"].asInt64().value_or(0), 3600);
    EXPECT_EQ(current->userPoolTokens().value().idToken.find('='), std::string::npos) << "base64url without padding";

    // The plug-in refuses this itself, because it still holds a session.
    auto second = signIn(personId, "secret123");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.errorAs<AuthError>()->authCode(), AuthErrorCode::invalidState);

    auto read = attributes();
    ASSERT_TRUE(read.ok()) << read.error()->localizedDescription();
    std::map<std::string, std::string> byKey;
    for (const auto& attribute : read.value()) byKey[attribute.key] = attribute.value;
    EXPECT_EQ(byKey["sub"], personId);
    EXPECT_EQ(byKey["given_name"], "Anna");
    EXPECT_EQ(byKey["family_name"], "Muster");
    EXPECT_EQ(byKey["preferred_username"], "anna");
    // Uses count because the index operator would insert the missing key.
    EXPECT_EQ(byKey.count("picture"), 0u);
}

TEST_F(UserPoolClientTest, AnExpiredSessionRefreshesOnceAndAServiceAheadOfUsIsFollowed) {
    ASSERT_TRUE(signIn(personId, "secret123").ok());
    const auto before = session()->userPoolTokens().value();
    EXPECT_EQ(requestsTo("userpool/refresh"), 0);

    // Advances by exactly the token's lifetime. The plug-in requires the expiry to be later than
    // now, so equality already counts as expired.
    clock.advance(3600);
    auto refreshed = session();
    ASSERT_TRUE(refreshed->isSignedIn());
    ASSERT_TRUE(refreshed->userPoolTokens().ok());
    EXPECT_NE(refreshed->userPoolTokens().value().accessToken, before.accessToken);
    // The plug-in keeps the old refresh token across a refresh and replaces only the other two.
    EXPECT_EQ(refreshed->userPoolTokens().value().refreshToken, before.refreshToken);
    EXPECT_EQ(requestsTo("userpool/refresh"), 1);
    // Called for its side effect: it would add a refresh request if the new tokens had not been
    // stored.
    session();
    EXPECT_EQ(requestsTo("userpool/refresh"), 1) << "fresh tokens are not refreshed again";

    // The service's clock runs past the access token's end while ours does not.
    ASSERT_TRUE(service->controlAnswer("POST", "clock", R"({"offsetSeconds": 3601})").ok());
    auto read = attributes();
    ASSERT_TRUE(read.ok()) << read.error()->localizedDescription();
    // By our clock the token is still good, so it is sent and refused with 401. The plug-in then
    // refreshes once, which makes 2 in all, and repeats the attributes request, which makes 2 of
    // those.
    EXPECT_EQ(requestsTo("userpool/refresh"), 2);
    EXPECT_EQ(requestsTo("userpool/user-attributes"), 2);

    // Past the refresh token's 30 days the session is over.
    ASSERT_TRUE(service->controlAnswer("POST", "clock", R"({"offsetSeconds": 2600000})").ok());
    // 30 days are 2,592,000 seconds, so the service's offset of 2,600,000 is past them. Our own
    // clock must move too, or the plug-in would hand out the stored access token without asking
    // the service.
    clock.advance(3600);
    auto expired = session();
    EXPECT_FALSE(expired->isSignedIn());
    ASSERT_FALSE(expired->userPoolTokens().ok());
    EXPECT_EQ(expired->userPoolTokens().errorAs<AuthError>()->authCode(), AuthErrorCode::sessionExpired);
    // The refused refresh also cleared the stored session, so this second look finds nobody signed
    // in.
    EXPECT_FALSE(session()->isSignedIn());
}

// After five wrong passwords even the right one is refused, and with a different error code than a
// wrong password gets.
TEST_F(UserPoolClientTest, RepeatedFailuresAreThrottledAsTheServiceSays) {
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(signIn(personId, "wrong").ok());
    auto throttled = signIn(personId, "secret123");
    ASSERT_FALSE(throttled.ok());
    EXPECT_EQ(throttled.errorAs<AuthError>()->authCode(), AuthErrorCode::tooManyRequests);
    EXPECT_EQ(throttled.errorAs<AuthError>()->serviceError(), "TooManyRequestsException");
}

TEST_F(UserPoolClientTest, SignOutEndsTheSessionHereAndAtTheService) {
    ASSERT_TRUE(signIn(personId, "secret123").ok());
    // Copied before signing out, since the plug-in drops its tokens then and the old access token
    // is needed below.
    const auto tokens = session()->userPoolTokens().value();
    auto out = awaitListener<void>([&](auto l) { auth->signOut(std::move(l)); });
    ASSERT_TRUE(out.ok()) << out.error()->localizedDescription();
    EXPECT_FALSE(session()->isSignedIn());
    auto read = attributes();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.errorAs<AuthError>()->authCode(), AuthErrorCode::signedOut);
    EXPECT_TRUE(awaitListener<void>([&](auto l) { auth->signOut(std::move(l)); }).ok()) << "signing out twice is fine";

    // The old access token no longer works at the service.
    foundation::URLRequest request(quelmo::test::url(service->baseURL() + "/userpool/user-attributes"));
    request.setValue("Bearer " + tokens.accessToken, "Authorization");
    // -1 means no callback yet, and 0 a callback without an HTTP response, so the wait below ends
    // in either case.
    std::atomic<int> status{-1};
    foundation::URLSession::shared()
        ->dataTask(request, [&](std::optional<foundation::Data>, std::shared_ptr<const foundation::URLResponse> response,
                                foundation::ErrorPtr) {
            auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
            status = http ? http->statusCode() : 0;
        })
        ->resume();
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return status.load() != -1; }));
    // The request goes to the service directly because the plug-in would refuse it locally with
    // signedOut and prove nothing about the old token.
    EXPECT_EQ(status.load(), 401);

    ASSERT_TRUE(signIn(personId, "secret123").ok());
    ASSERT_TRUE(service->setFault({"userpool/sign-out", 503, {}, {}, false, false, 1}).ok());
    // A 503 is not among the statuses signOut accepts, so it surfaces as a service error although
    // the session was already dropped.
    auto failed = awaitListener<void>([&](auto l) { auth->signOut(std::move(l)); });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.errorAs<AuthError>()->authCode(), AuthErrorCode::service);
    EXPECT_FALSE(session()->isSignedIn()) << "the local session ends even when the service fails";
}

// Separates two failures: without an HTTP response the code is network, while a 500 with an
// unreadable body is service. Neither stores a session, so the second sign-in is not stopped by
// invalidState.
TEST_F(UserPoolClientTest, NoAnswerIsANetworkError) {
    ASSERT_TRUE(service->setFault({"userpool/sign-in", {}, {}, {}, false, true, 1}).ok());
    auto dropped = signIn(personId, "secret123");
    ASSERT_FALSE(dropped.ok());
    EXPECT_EQ(dropped.errorAs<AuthError>()->authCode(), AuthErrorCode::network);
    ASSERT_TRUE(service->setFault({"userpool/sign-in", 500, std::string(ListingService::malformedBody), {}, false, false, 1}).ok());
    EXPECT_EQ(signIn(personId, "secret123").errorAs<AuthError>()->authCode(), AuthErrorCode::service);
}

// Uses plain TEST because the fixture would already have added a plug-in and configured the
// client.
TEST(UserPoolConfiguring, NeedsAPluginAndAResourceAndHappensOnce) {
    auto& client = UserPoolClient::shared();
    EXPECT_FALSE(client.configure().ok()) << "no plug-in";
    ASSERT_TRUE(client.addPlugin(std::make_shared<UserPoolAuthPlugin>()).ok());
    EXPECT_FALSE(client.addPlugin(std::make_shared<UserPoolAuthPlugin>()).ok());
    // The plug-in can be reached before configuring, and its calls then answer with a
    // configuration error through the listener.
    auto before = awaitListener<SignInResult>([&](auto l) { client.auth()->signIn("a", "b", std::move(l)); });
    ASSERT_FALSE(before.ok());
    EXPECT_EQ(before.errorAs<AuthError>()->authCode(), AuthErrorCode::configuration);

    namespace fs = std::filesystem;
    const fs::path root = fs::path(quelmo::test::testHome()) / "App.app";
    fs::create_directories(root);
    // Points the main bundle at the temporary folder, where configure() will look for its
    // resource.
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_MAIN_BUNDLE", root.string());
    const std::string resource = (root / "userpoolconfiguration.json").string();
    // A numeric clientId fails the type check. That failure must not mark the client as
    // configured, or the valid resource below would be refused as well.
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(resource, std::string_view("{\"clientId\": 7}")).ok());
    EXPECT_FALSE(client.configure().ok()) << "a malformed resource";
    ASSERT_TRUE(foundation::FileManager::defaultManager()
                    .writeAtomically(resource, std::string_view(R"({"clientId": "k7v3nq9wtx2hcz0pmb6ysf1dge"})"))
                    .ok());
    EXPECT_TRUE(client.configure().ok());
    EXPECT_FALSE(client.configure().ok()) << "configured once";
}

}  // namespace
