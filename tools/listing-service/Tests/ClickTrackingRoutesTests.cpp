#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using quelmo::test::ListingServiceFault;

// Of the small data set: the first is offered to rent, the second to buy.
constexpr const char* rentListingId = "3000000001";
constexpr const char* buyListingId = "3000000011";

class ClickTrackingRoutes : public ServiceTest {
protected:
    /// The token the control makes for `body`; empty when it refused.
    std::string makeToken(const std::string& body) {
        auto answer = service->controlAnswer("POST", "click-links", body);
        if (!answer) return {};
        auto parsed = nlohmann::json::parse(answer.value(), nullptr, false);
        return parsed.is_object() && parsed.contains("token") && parsed["token"].is_string()
                   ? parsed["token"].get<std::string>()
                   : std::string();
    }

    quelmo::test::HttpAnswer follow(const std::string& token, std::string* failure) {
        auto answer = quelmo::test::httpCall(service->port(), {.path = "/ct/" + token}, failure);
        return answer ? *answer : quelmo::test::HttpAnswer{};
    }

    std::string locationOf(const quelmo::test::HttpAnswer& answer) {
        auto found = answer.headers.find("Location");
        return found == answer.headers.end() ? std::string() : found->second;
    }
};

TEST_F(ClickTrackingRoutes, ATokenRedirectsToItsPageOnTheServicesBase) {
    const std::string root = service->baseURL() + "/";
    struct Case {
        std::string body;
        std::string path;
    };
    for (const Case& item : {
             Case{std::string(R"({"target": ")") + rentListingId + "\"}", std::string("web/en/rent/") + rentListingId},
             Case{std::string(R"({"target": ")") + buyListingId + R"(", "lang": "de"})",
                  std::string("web/de/buy/") + buyListingId},
             Case{R"({"target": "home", "lang": "fr"})", "web/fr"},
         }) {
        const auto token = makeToken(item.body);
        ASSERT_FALSE(token.empty()) << item.body;
        std::string failure;
        auto answer = follow(token, &failure);
        ASSERT_EQ(answer.status, 302) << item.body << failure;
        EXPECT_EQ(locationOf(answer), root + item.path) << item.body;
        // The page it leads to is there.
        EXPECT_EQ(get("/" + item.path).status, 200) << item.path;
    }
    EXPECT_NE(makeToken(R"({"target": "home"})"), makeToken(R"({"target": "home"})"));
}

TEST_F(ClickTrackingRoutes, UnknownTokensAndBadTargetsAreRefused) {
    auto unknown = get("/ct/0123456789abcdef");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(unknown.body.empty());
    for (const std::string body :
         {R"({})", R"({"target": 3000000011})", R"({"target": "300000001"})", R"({"target": "9999999999"})",
          R"({"target": "home", "lang": "xx"})", R"({"target": "home", "lang": 1})", R"(["home"])", "not json"}) {
        auto answer = quelmo::test::httpCall(
            service->port(),
            {.method = "POST", .path = "/_control/click-links", .body = body, .contentType = "application/json"});
        ASSERT_TRUE(answer) << body;
        EXPECT_EQ(answer->status, 400) << body;
    }
}

TEST_F(ClickTrackingRoutes, TheRouteTakesInjectedFaults) {
    const auto token = makeToken(std::string(R"({"target": ")") + rentListingId + "\"}");
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(service->setFault(ListingServiceFault{.route = "ct/" + token, .status = 404, .times = 1}));
    EXPECT_EQ(get("/ct/" + token).status, 404);
    std::string failure;
    EXPECT_EQ(follow(token, &failure).status, 302) << failure;

    ASSERT_TRUE(service->setFault(ListingServiceFault{.route = "ct/" + token, .drop = true, .times = 1}));
    EXPECT_TRUE(get("/ct/" + token).error.has_value());

    ASSERT_TRUE(service->setFault(ListingServiceFault{.route = "ct/" + token, .delayUntilReleased = true, .times = 1}));
    quelmo::test::HttpAnswer held;
    std::string heldFailure;
    std::thread caller([&] { held = follow(token, &heldFailure); });
    ASSERT_TRUE(service->waitUntilHeld(1));
    ASSERT_TRUE(service->release());
    caller.join();
    EXPECT_EQ(held.status, 302) << heldFailure;
}

}  // namespace
}  // namespace listingservice::test
