// The service under hostile requests: each answered as owed on a connection of
// its own, the service serving on after every one, and nothing it must not
// keep kept.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tools/listing-service/Tests/HostileRequests.hpp"

namespace listingservice::test {
namespace {

class HostileRequests : public ServiceTest {};

// Sends the requests one at a time to the same service and probes it after each, so a request that
// brings it down is named by its own probe and not blamed on the next one. Wrong answers are only
// noted and the loop goes on; a failed probe ends it, since later answers would mean nothing.
TEST_F(HostileRequests, EachIsAnsweredAsOwedAndTheServiceServesOnAfterIt) {
    const auto token = alertScopeToken(service->port());
    ASSERT_FALSE(token.empty());
    for (const auto& request : hostileRequests("Bearer " + token)) {
        const auto answer = sendHostile(service->port(), request);
        EXPECT_FALSE(answer.error) << request.name << ": " << answer.error.value_or("");
        EXPECT_EQ(answer.status, request.status) << request.name << ": " << answer.body.substr(0, 300);
        EXPECT_NE(answer.body.find(request.holds), std::string::npos)
            << request.name << ": the answer lacks \"" << request.holds << "\": " << answer.body.substr(0, 300);
        // An empty string is found at position 0 in any text, so without this guard an entry that
        // forbids nothing would fail. The check on holds above needs no guard: an empty one simply
        // passes.
        if (!request.lacks.empty()) {
            EXPECT_EQ(answer.body.find(request.lacks), std::string::npos) << request.name << " holds " << request.lacks;
        }
        if (answer.status == 400) {
            const auto document = answer.json();
            EXPECT_TRUE(document.is_object() && document["error"].is_string() &&
                        !document["error"].get<std::string>().empty())
                << request.name << ": a refusal says why: " << answer.body.substr(0, 300);
        }
        ASSERT_TRUE(serviceStillServes(service->port())) << "after " << request.name;
    }
}

// The payload of a JSON web token, decoded; null when it is not one.
nlohmann::json tokenPayload(const std::string& token) {
    // When there is no dot, first + 1 wraps round to 0 and the second search merely starts at the
    // beginning, so both results can be tested together afterwards.
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    if (first == std::string::npos || second == std::string::npos) return nullptr;
    std::string bits;
    unsigned value = 0;
    int count = 0;
    for (char c : token.substr(first + 1, second - first - 1)) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        const char* at = std::strchr(alphabet, c);
        // strchr also matches the terminating zero of the alphabet, so a zero byte has to be
        // turned away by itself. Padding with "=" is not in the alphabet and gives null too.
        if (!at || c == '\0') return nullptr;
        value = (value << 6) | static_cast<unsigned>(at - alphabet);
        // Each character adds six bits, and a byte is taken off the top once eight are waiting.
        // For "ey", 30 and 50 make 30 * 64 + 50 = 1970 with count 12; count drops to 4 and 1970 >>
        // 4 is 123, the "{" that opens an object. Older bits stay in value, and the mask cuts them
        // off.
        if ((count += 6) >= 8) bits += static_cast<char>((value >> (count -= 8)) & 0xff);
    }
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing.
    return nlohmann::json::parse(bits, nullptr, false);
}

// Sends a foreign Host header to routes whose answers carry absolute addresses: a redirect, the
// remote configuration, a banner and the issuer in a sign-in token. Each address must start from
// the service's own base, whatever the request claims.
TEST_F(HostileRequests, NoAnswerPointsAtTheHostARequestNames) {
    const int port = service->port();
    const quelmo::test::HttpHeaders foreign{{"Host", "evil.example"}};
    const std::string base = service->baseURL();

    auto link = service->controlAnswer("POST", "click-links", R"({"target":"home"})");
    ASSERT_TRUE(link) << link.error()->localizedDescription();
    const auto token = nlohmann::json::parse(link.value())["token"].get<std::string>();
    auto redirect = quelmo::test::httpCall(port, {.path = "/ct/" + token, .headers = foreign});
    ASSERT_TRUE(redirect);
    // The redirect itself is examined, so the HTTP helper has to hand back the 302 and not follow
    // it.
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->header("Location"), base + "/web/en");

    const auto configuration = call(
        port, {.path = "/remote-config/v1/fetch", .params = {{"app", "quelmo"}, {"lang", "en"}}, .headers = foreign});
    EXPECT_EQ(configuration.status, 200);
    // Looking only for the absence of the foreign host would also pass on an answer without
    // addresses, so the service's own base must be present as well.
    EXPECT_NE(configuration.body.find(base + "/"), std::string::npos) << configuration.body.substr(0, 300);
    EXPECT_EQ(configuration.body.find("evil.example"), std::string::npos);

    const auto banner = call(port, {.method = "POST",
                                    .path = "/ads/v1/banner",
                                    .headers = foreign,
                                    .body = R"({"adUnit":"/1/a","sizes":["300x250"]})",
                                    .contentType = "application/json"});
    ASSERT_EQ(banner.status, 200) << banner.body;
    // rfind with position 0 can match only at the very start, so a result of 0 means the address
    // begins with this prefix.
    EXPECT_EQ(banner.json()["impressionUrl"].get<std::string>().rfind(base + "/ads/v1/impression/", 0), 0u);
    EXPECT_EQ(banner.json()["clickUrl"].get<std::string>().rfind(base + "/ads/v1/click/", 0), 0u);

    auto account = service->controlAnswer("POST", "accounts", R"({"email":"host@example.ch","password":"Secret123"})");
    ASSERT_TRUE(account) << account.error()->localizedDescription();
    const auto personId = nlohmann::json::parse(account.value())["personId"].get<std::string>();
    const auto signIn = call(port, {.method = "POST",
                                    .path = "/userpool/sign-in",
                                    .headers = foreign,
                                    .body = nlohmann::json{{"clientId", "k7v3nq9wtx2hcz0pmb6ysf1dge"},
                                                           {"username", personId},
                                                           {"password", "Secret123"}}
                                                .dump(),
                                    .contentType = "application/json"});
    ASSERT_EQ(signIn.status, 200) << signIn.body;
    // A token that cannot be split or decoded gives null here; looking up "iss" in it yields null
    // again, which differs from the expected text and fails the test.
    EXPECT_EQ(tokenPayload(signIn.json()["idToken"].get<std::string>())["iss"], base + "/userpool");
    EXPECT_TRUE(serviceStillServes(port));
}

TEST_F(HostileRequests, AnInquiryKeepsOnlyTheMembersTheClientSends) {
    const std::set<std::string> known = {"id",  "firstName", "lastName", "email",    "phone",    "street",
                                         "zip", "city",      "message",  "language", "platform", "owner"};
    auto body = hostile::soundInquiry("keep me");
    // Copied before the extra members are added, so it holds what the service should keep.
    const auto sent = body;
    for (int i = 0; i < 20; ++i) body["extra" + std::to_string(i)] = nlohmann::json{{"deep", {1, 2, 3}}};
    auto answer = call(service->port(), {.method = "POST",
                                         .path = "/inquiries/contact-request",
                                         .body = body.dump(),
                                         .contentType = "application/json"});
    // The extra members are dropped silently; they do not make the inquiry a bad request.
    ASSERT_EQ(answer.status, 201) << answer.body;

    auto kept = service->controlAnswer("GET", "contact-requests");
    ASSERT_TRUE(kept) << kept.error()->localizedDescription();
    const auto list = nlohmann::json::parse(kept.value());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["body"], sent) << "the known members as sent, no other";
    // The comparison above trusts soundInquiry for the expected members. Checking against the
    // fixed list also fails when that helper gains a member the list does not know.
    for (const auto& [key, value] : list[0]["body"].items()) EXPECT_TRUE(known.count(key)) << key;
}

}  // namespace
}  // namespace listingservice::test
