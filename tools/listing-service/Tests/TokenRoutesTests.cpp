/*
 * Checks how the service grants, times, revokes and refuses access tokens at /oauth2/token, and
 * which credentials /rs/echo accepts. Token requests pass through the fixture's token(), which
 * turns a credential pair into a Basic header and hands over to post(), where a transport failure
 * becomes an Answer with status 0 and an error. Tests change the service through its controls
 * (token lifetime, revocation, faults, request log) and then look at the next answer, so the order
 * of steps inside a test matters. The base fixture starts and stops a service around each test, so
 * these changes do not carry over.
 */
#include <gtest/gtest.h>

#include <set>

#include "tools/listing-service/Credentials.hpp"
#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using quelmo::test::ListingServiceFault;

constexpr const char* formType = "application/x-www-form-urlencoded";

// Sends one POST and copies the two response headers out on request. Both out-parameters stay
// untouched when no answer arrives, so a caller that reuses a string must check the Answer before
// trusting it. Without an authorization value the header is left out altogether, not sent empty.
Answer post(int port, const std::string& path, const std::string& body, const std::string& contentType,
            const std::optional<std::string>& authorization, std::string* answerType = nullptr,
            std::string* authenticate = nullptr) {
    quelmo::test::HttpHeaders headers;
    if (authorization) headers.emplace("Authorization", *authorization);
    std::string failure;
    auto result = quelmo::test::httpCall(
        port, {.method = "POST", .path = path, .headers = headers, .body = body, .contentType = contentType}, &failure);
    if (!result) return Answer{0, {}, failure};
    if (answerType) *answerType = result->header("Content-Type");
    if (authenticate) *authenticate = result->header("WWW-Authenticate");
    return Answer{result->status, result->body, std::nullopt};
}

std::string grantBody(std::string_view clientId) {
    return "grant_type=client_credentials&client_id=" + std::string(clientId) + "&scope=sn/default";
}

class TokenRoute : public ServiceTest {
protected:
    // The header's credentials and the body are separate arguments on purpose of use: a test can
    // authenticate as one client while the body names another.
    Answer token(const CredentialPair& client, const std::string& body, const std::string& type = formType,
                 std::string* answerType = nullptr, std::string* authenticate = nullptr) {
        return post(service->port(), "/oauth2/token", body, type, basicAuthorizationField(client.user, client.password),
                    answerType, authenticate);
    }
};

// Runs the same grant for each configured client, then changes the lifetime and asks again,
// expecting expires_in to go from 3600 to 20.
TEST_F(TokenRoute, EachConfiguredClientGetsItsOwnBearerTokenWithTheSetLifetime) {
    std::set<std::string> tokens;
    for (const auto& client : tokenClientPairs()) {
        std::string type;
        auto answer = token(client, grantBody(client.user), formType, &type);
        ASSERT_EQ(answer.status, 200) << answer.body;
        // rfind with position 0 is a prefix test, so a parameter such as "; charset=utf-8" after
        // the media type is accepted.
        EXPECT_EQ(type.rfind("application/json", 0), 0u) << type;
        auto json = answer.json();
        // A missing key reads as null here, which fails this assertion; it has to stop the test
        // before get<std::string>() below throws on a non-string.
        ASSERT_TRUE(json["access_token"].is_string());
        EXPECT_EQ(json["token_type"], "Bearer");
        EXPECT_EQ(json["expires_in"], 3600);
        tokens.insert(json["access_token"].get<std::string>());
    }
    // The set drops duplicates, so two clients given the same token would leave a size of 1.
    EXPECT_EQ(tokens.size(), 2u);

    ASSERT_TRUE(service->controlAnswer("POST", "token-lifetime", R"({"seconds":20})"));
    const auto client = tokenClientPairs()[1];
    EXPECT_EQ(token(client, grantBody(client.user)).json()["expires_in"], 20);
}

// The sequence carries the meaning: a token can be revoked by name once, and the second identical
// call is refused because the token is no longer there to revoke. The final call names no token
// and must succeed even though the one token issued here is already revoked.
TEST_F(TokenRoute, ControlsRevokeIssuedTokensAndRefuseBadLifetimes) {
    const auto client = tokenClientPairs()[1];
    const std::string issued = token(client, grantBody(client.user)).json()["access_token"].get<std::string>();
    EXPECT_FALSE(service->controlAnswer("POST", "token-lifetime", R"({"seconds":-1})"));
    EXPECT_FALSE(service->controlAnswer("POST", "tokens/revoke", R"({"access_token":"never-issued"})"));
    EXPECT_TRUE(service->controlAnswer("POST", "tokens/revoke", nlohmann::json{{"access_token", issued}}.dump()));
    EXPECT_FALSE(service->controlAnswer("POST", "tokens/revoke", nlohmann::json{{"access_token", issued}}.dump()));
    EXPECT_TRUE(service->controlAnswer("POST", "tokens/revoke"));
}

// Each row departs from a good request in one main respect and names the status and OAuth error
// owed for it. Failures to identify the client give 401, while a known client with an unacceptable
// request gets 400.
TEST_F(TokenRoute, RefusesWrongClientsGrantsScopesAndBodies) {
    const auto client = tokenClientPairs()[1];
    const CredentialPair wrongSecret{client.user, "not-the-secret"};
    const CredentialPair legacy = legacyPairs()[1];
    struct Case {
        const char* name;
        CredentialPair credential;
        std::string body;
        std::string type;
        int status;
        const char* error;
    };
    // In the third row the header is valid for client 1 but the body names client 0, and the
    // mismatch alone must give invalid_client. The scope row sends no client_id at all, yet is
    // refused for its scope.
    const Case cases[] = {
        {"wrong secret", wrongSecret, grantBody(client.user), formType, 401, "invalid_client"},
        {"legacy pair", legacy, grantBody(legacy.user), formType, 401, "invalid_client"},
        {"other client id in the body", client, grantBody(tokenClientPairs()[0].user), formType, 401, "invalid_client"},
        {"password grant", client, "grant_type=password&client_id=" + std::string(client.user), formType, 400,
         "unsupported_grant_type"},
        {"no grant", client, "client_id=" + std::string(client.user), formType, 400, "invalid_request"},
        {"other scope", client, "grant_type=client_credentials&scope=sn/admin", formType, 400, "invalid_scope"},
        {"JSON body", client, R"({"grant_type":"client_credentials"})", "application/json", 400, "invalid_request"},
    };
    for (const auto& c : cases) {
        std::string authenticate;
        auto answer = token(c.credential, c.body, c.type, nullptr, &authenticate);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.json()["error"], c.error) << c.name;
        // A 401 must also carry a WWW-Authenticate challenge that starts with "Basic"; the 400
        // rows are not checked for one.
        if (c.status == 401) {
            EXPECT_EQ(authenticate.rfind("Basic", 0), 0u) << c.name;
        }
    }
    // Goes through post() directly because token() would add an Authorization header.
    auto anonymous = post(service->port(), "/oauth2/token", grantBody(client.user), formType, std::nullopt);
    EXPECT_EQ(anonymous.status, 401);
}

TEST_F(TokenRoute, RequestLogShowsTheCredentialOnlyAsSchemeAndDigest) {
    const auto client = tokenClientPairs()[0];
    ASSERT_EQ(token(client, grantBody(client.user)).status, 200);
    auto log = service->controlAnswer("GET", "requests");
    ASSERT_TRUE(log);
    EXPECT_EQ(log.value().find(client.password), std::string::npos);
    auto entries = nlohmann::json::parse(log.value(), nullptr, false);
    // Exactly one entry is expected, the token request above; the control call that fetches the
    // log must not add itself, or the size would be 2.
    ASSERT_EQ(entries.size(), 1u);
    const auto& entry = entries[0];
    EXPECT_EQ(entry["method"], "POST");
    EXPECT_EQ(entry["target"], "/oauth2/token");
    EXPECT_EQ(entry["contentType"], formType);
    EXPECT_EQ(entry["bodySize"], grantBody(client.user).size());
    // Size and digest are computed from the same grantBody() text that was sent, so the log is
    // compared without containing the body.
    EXPECT_EQ(entry["bodySha256"], sha256Prefix(grantBody(client.user)));
    EXPECT_EQ(entry["authorization"]["scheme"], "Basic");
    // The digest covers the whole header value, scheme included, not the password alone. On
    // failure EXPECT_TRUE prints the expression, where EXPECT_EQ would print both values.
    EXPECT_TRUE(entry["authorization"]["sha256"] ==
                sha256Prefix(basicAuthorizationField(client.user, client.password)));

    ASSERT_TRUE(service->controlAnswer("DELETE", "requests"));
    EXPECT_EQ(service->controlAnswer("GET", "requests").value(), "[]");
}

// Both faults are set on one route before any request, each for a single use, and are consumed in
// the order they were set. The first replaces body and type but leaves the status at 200; the
// second changes just the type, so a real token must still be in the body. Swapping the two
// setFault calls would break the expectations.
TEST_F(TokenRoute, FaultsReplaceTheTokenAnswerAndItsContentType) {
    ASSERT_TRUE(service->setFault({.route = "oauth2/token",
                                   .body = "<html><body>Sign in</body></html>",
                                   .contentType = "text/html",
                                   .times = 1}));
    ASSERT_TRUE(service->setFault({.route = "oauth2/token", .contentType = "text/plain", .times = 1}));
    const auto client = tokenClientPairs()[1];
    std::string type;
    auto page = token(client, grantBody(client.user), formType, &type);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(type, "text/html");
    EXPECT_EQ(page.body, "<html><body>Sign in</body></html>");

    auto plain = token(client, grantBody(client.user), formType, &type);
    EXPECT_EQ(type, "text/plain");
    EXPECT_TRUE(plain.json()["access_token"].is_string());
}

TEST_F(TokenRoute, LegacyRoutesAcceptTheConfiguredLegacyPairs) {
    for (const auto& pair : legacyPairs()) {
        auto answer = quelmo::test::httpCall(
            service->port(),
            {.path = "/rs/echo", .headers = {{"Authorization", basicAuthorizationField(pair.user, pair.password)}}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
    // A known legacy user with a wrong password must get 401, which shows that the 200 answers
    // above depend on the password as well as the name.
    auto wrong = quelmo::test::httpCall(
        service->port(),
        {.path = "/rs/echo", .headers = {{"Authorization", basicAuthorizationField(legacyPairs()[1].user, "nope")}}});
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
}

}  // namespace
}  // namespace listingservice::test
