// The routes of the SDK stand-ins as a client that is not one of ours sees them:
// bad requests, the control validations, and the remote configuration's
// spotlight items that link to real listings.

#include <gtest/gtest.h>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

// Talks to the running service over HTTP and judges it by status codes and JSON bodies alone. post
// sends a JSON body to the service's port and returns the answer, while get from the base fixture
// does the reading. The first test sends requests that must fail; the others fetch the remote
// configuration and then follow the addresses found in it back into the same service, so a link
// counts only if its page really answers.
class SDKRoutes : public ServiceTest {
protected:
    Answer post(const std::string& path, const std::string& body, const std::string& authorization = {}) {
        quelmo::test::HttpHeaders headers;
        // With an empty authorization the header is left out altogether, not sent empty.
        if (!authorization.empty()) headers.emplace("Authorization", authorization);
        return call(service->port(), {.method = "POST",
                                      .path = path,
                                      .headers = headers,
                                      .body = body,
                                      .contentType = "application/json",
                                      .readLimit = std::chrono::seconds(60)});
    }
};

TEST_F(SDKRoutes, MalformedRequestsAreRefusedWithTheirStatus) {
    struct Case {
        std::string path;
        std::string body;
        int status;
    };
    // The bodies are JSON throughout, so it is their content that is refused. 400 answers a wrong
    // shape, type or client id, such as a size that is not written like 300x250 or a number as
    // username. 401 answers a well-formed request whose user or refresh token is unknown.
    const Case cases[] = {
        {"/ads/v1/banner", "[]", 400},
        {"/ads/v1/banner", R"({"adUnit": "/1/a", "sizes": []})", 400},
        {"/ads/v1/banner", R"({"adUnit": "/1/a", "sizes": ["300 by 250"]})", 400},
        {"/ads/v1/banner", R"({"adUnit": "/1/a", "sizes": ["300x250"], "targeting": {"k": 1}})", 400},
        {"/userpool/sign-in", R"({"clientId": "other", "username": "u", "password": "p"})", 400},
        {"/userpool/sign-in", R"({"clientId": "k7v3nq9wtx2hcz0pmb6ysf1dge", "username": 7, "password": "p"})", 400},
        {"/userpool/sign-in", R"({"clientId": "k7v3nq9wtx2hcz0pmb6ysf1dge", "username": "nobody", "password": "p"})",
         401},
        {"/userpool/refresh", R"({"refreshToken": "unknown"})", 401},
        {"/userpool/sign-out", R"({"refreshToken": "unknown"})", 401},
        {"/_control/remote-config", R"({"entries": []})", 400},
        {"/_control/accounts", R"({"email": "a@b.test"})", 400},
        {"/_control/ads", R"({"fill": "yes"})", 400},
        {"/_control/clock", R"({"offsetSeconds": 1.5})", 400},
    };
    for (const auto& c : cases) {
        // A failing case does not stop the rest, and its message carries path, body and answer,
        // since several cases share one path.
        auto answer = post(c.path, c.body);
        EXPECT_EQ(answer.status, c.status) << c.path << " " << c.body << " → " << answer.body;
    }
    EXPECT_EQ(get("/remote-config/v1/fetch").status, 400) << "the app is required";
    EXPECT_EQ(get("/userpool/user-attributes").status, 401);
}

TEST_F(SDKRoutes, RemoteConfigurationNamesRealListingsAndAnAddressIsTakenOnce) {
    auto fetched = get("/remote-config/v1/fetch", {{"app", "ch.quelmo"}, {"lang", "de"}});
    ASSERT_EQ(fetched.status, 200);
    const auto entries = fetched.json()["entries"];
    // The entry's value is a text that itself contains JSON, so it has to be a string here and is
    // parsed a second time below.
    ASSERT_TRUE(entries["HomefeedSpotlightItems"].is_string());
    const auto spotlight = nlohmann::json::parse(entries["HomefeedSpotlightItems"].get<std::string>());
    // Without this an empty list would pass, as the loop below would check nothing.
    ASSERT_FALSE(spotlight.empty());
    for (const auto& card : spotlight) {
        // The members the application decodes: a promotion id, not a listing id, as "trackingId".
        const auto trackingId = card["trackingId"].get<std::string>();
        EXPECT_TRUE(trackingId == "TaxCalc" || trackingId == "Moneypark" || trackingId == "newsletter") << trackingId;
        EXPECT_TRUE(card["text"]["de"].is_string()) << card.dump();
        const auto image = card["imageURL"].get<std::string>();
        EXPECT_EQ(image.rfind("http://", 0), 0u) << "addresses point back here: " << image;
        const auto link = card["externalURL"]["fr"].get<std::string>();
        const auto page = link.find("/web/fr/listing/");
        ASSERT_NE(page, std::string::npos) << link;
        // A link ending in /web/fr/listing/42 gives the id 42. The part from page onwards, without
        // scheme and host, is the path requested below.
        const std::string id = link.substr(page + std::string("/web/fr/listing/").size());
        // The listing must be known to the listing route and also have a page of its own; either
        // could fail without the other.
        EXPECT_EQ(get("/listings/listings", {{"ids", id}}).json()["listings"].size(), 1u) << id;
        EXPECT_EQ(get(link.substr(page)).status, 200) << link;
        EXPECT_EQ(get(image.substr(image.find("/image/"))).status, 200) << image;
    }

    EXPECT_EQ(post("/_control/accounts", R"({"email": "a@b.test", "password": "pw123456"})").status, 201);
    // The address differs from the first in blanks and letter case and comes with another
    // password, yet it must count as the same account and be refused with 409.
    EXPECT_EQ(post("/_control/accounts", R"({"email": " A@B.test ", "password": "x"})").status, 409);
}

TEST_F(SDKRoutes, ThePrivacyNoticeLinksEachLanguageToAPolicyPageServedHere) {
    // No language is asked for here, so the one notice has to carry the texts and addresses of all
    // four.
    const auto entries = get("/remote-config/v1/fetch", {{"app", "ch.quelmo"}}).json()["entries"];
    ASSERT_TRUE(entries["privacyPolicyUpdateNotice"].is_string());
    const auto notice = nlohmann::json::parse(entries["privacyPolicyUpdateNotice"].get<std::string>());
    for (const char* language : {"en", "de", "fr", "it"}) {
        ASSERT_TRUE(notice["text"][language].is_string()) << language;
        const auto address = notice["externalURL"][language].get<std::string>();
        const auto path = address.find("/web/privacy/policy");
        // Stops before substr, which throws when given npos. Cutting at the match drops the host
        // and keeps whatever follows the path.
        ASSERT_NE(path, std::string::npos) << address;
        EXPECT_EQ(address.rfind("http://", 0), 0u) << "the address points back here";
        EXPECT_EQ(get(address.substr(path)).status, 200) << language;
    }
}

}  // namespace
}  // namespace listingservice::test
