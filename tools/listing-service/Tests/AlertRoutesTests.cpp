#include <gtest/gtest.h>

#include "tools/listing-service/Credentials.hpp"
#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using quelmo::test::ListingServiceFault;

class AlertRoutes : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (!service) return;
        token = alertScopeToken(service->port());
        ASSERT_FALSE(token.empty());
        bearer = "Bearer " + token;
    }

    Answer call(const std::string& method, const std::string& path, const std::string& body = {},
                std::optional<std::string> authorization = {}) {
        bool sendsBody = method == "POST" || method == "PATCH" || method == "PUT";
        return listingservice::test::call(service->port(), {.method = method,
                                                            .path = path,
                                                            .headers = {{"Authorization", authorization.value_or(bearer)}},
                                                            .body = sendsBody ? body : std::string(),
                                                            .contentType = sendsBody ? "application/json" : "",
                                                            .readLimit = std::chrono::seconds(60)});
    }
    Answer create(const std::string& recipient, const std::string& name, const std::string& query) {
        return call(
            "POST", "/sns/inquiries",
            nlohmann::json{
                {"name", name}, {"language", "de"}, {"recipient", recipient}, {"query", query}, {"channel", "ios"}}
                .dump());
    }

    std::string bearer;
    std::string token;
};

TEST_F(AlertRoutes, CreateListPatchDeletePerRecipient) {
    const std::string query = "cht=rentflat&loc=geo-a%2Cgeo-b&cit=X%26cht%3D1&prf=1000";
    auto created = create("aa01", "Flats", query);
    ASSERT_EQ(created.status, 201) << created.body;
    const auto id = created.json()["identifier"].get<std::string>();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(created.json()["query"], query) << "kept byte for byte";
    ASSERT_EQ(create("aa01", "Houses", "cht=buyhouse&nby=47.1,8.2&wdi=2").status, 201);
    ASSERT_EQ(create("bb02", "Other", "cht=buyhouse&pln=abc").status, 201);

    auto listed = call("GET", "/sns/inquiries?recipient=aa01");
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.json().size(), 2u);
    EXPECT_EQ(listed.json()[0]["identifier"], id) << "creation order";
    EXPECT_EQ(listed.json()[0]["status"], "ACTIVE");
    EXPECT_EQ(call("GET", "/sns/inquiries?recipient=unknown").json(), nlohmann::json::array());

    auto patched =
        call("PATCH", "/sns/inquiries/" + id, R"({"language":"fr","query":"loc=geo-c&cht=rentflat","name":"Renamed"})");
    ASSERT_EQ(patched.status, 200) << patched.body;
    EXPECT_EQ(patched.json()["name"], "Renamed");
    EXPECT_EQ(patched.json()["identifier"], id);
    EXPECT_EQ(patched.json()["query"], "loc=geo-c&cht=rentflat");

    EXPECT_EQ(call("DELETE", "/sns/inquiries/" + id).status, 204);
    EXPECT_EQ(call("DELETE", "/sns/inquiries/" + id).status, 404);
    EXPECT_EQ(call("PATCH", "/sns/inquiries/" + id, R"({"language":"fr","query":"loc=a&cht=b","name":"N"})").status,
              404);
    EXPECT_EQ(call("GET", "/sns/inquiries?recipient=aa01").json().size(), 1u);
}

TEST_F(AlertRoutes, RefusesWhatNoSearchCanBeMadeOf) {
    const std::vector<std::pair<std::string, int>> bodies = {
        {R"({"name":"","language":"de","recipient":"aa","query":"cht=a&loc=b"})", 400},
        {R"({"name":"N","language":"es","recipient":"aa","query":"cht=a&loc=b"})", 400},
        {R"({"name":"N","language":"de","recipient":"","query":"cht=a&loc=b"})", 400},
        {R"({"name":"N","language":"de","recipient":"aa","query":"cht=a"})", 400},
        {R"({"name":"N","language":"de","recipient":"aa","query":"loc=b"})", 400},
        {R"({"name":"N","language":"de","recipient":"aa","query":"cht=a&loc=b&prf=12x"})", 400},
        {R"({"name":"N","language":"de","recipient":"aa","query":"cht=a&loc=b&prf=1,5"})", 400},
        {R"([1])", 400},
        {R"({"name":"N","language":"de","recipient":null,"query":"cht=a&loc=","channel":null})", 201},
    };
    for (const auto& [body, status] : bodies) EXPECT_EQ(call("POST", "/sns/inquiries", body).status, status) << body;

    auto textBody = quelmo::test::httpCall(service->port(), {.method = "POST",
                                                             .path = "/sns/inquiries",
                                                             .headers = {{"Authorization", bearer}},
                                                             .body = "{}",
                                                             .contentType = "text/plain"});
    ASSERT_TRUE(textBody);
    EXPECT_EQ(textBody->status, 415);

    for (int i = 0; i < 50; ++i) ASSERT_EQ(create("cc", "A" + std::to_string(i), "cht=a&loc=b").status, 201);
    EXPECT_EQ(create("cc", "one too many", "cht=a&loc=b").status, 409);
}

TEST_F(AlertRoutes, EveryRouteNeedsAnIssuedUnrevokedBearerToken) {
    auto created = create("aa01", "Flats", "cht=a&loc=b");
    ASSERT_EQ(created.status, 201);
    const auto path = "/sns/inquiries/" + created.json()["identifier"].get<std::string>();
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET", "/sns/inquiries?recipient=aa01"}, {"POST", "/sns/inquiries"}, {"PATCH", path}, {"DELETE", path},
        {"PUT", "/sns/devices/aa01/updateToken"},
    };
    for (const auto& authorization : {std::string(), std::string("Bearer nonsense"), "Basic " + token}) {
        for (const auto& [method, target] : routes) {
            auto answer = call(method, target, "{}", authorization);
            EXPECT_EQ(answer.status, 401) << method << " " << target << " with '" << authorization << "'";
        }
    }
    ASSERT_TRUE(service->controlAnswer("POST", "tokens/revoke", nlohmann::json{{"access_token", token}}.dump()));
    EXPECT_EQ(call("GET", "/sns/inquiries?recipient=aa01").status, 401);
    EXPECT_EQ(call("GET", "/sns/inquiries?recipient=aa01", {}, "bearer " + token).status, 401);
}

TEST_F(AlertRoutes, IdentifierSegmentsAreReadFromTheRawTarget) {
    ASSERT_EQ(create("a/../b", "Odd token", "cht=a&loc=b").status, 201);
    auto moved = call("PUT", "/sns/devices/a%2F..%2Fb/updateToken", R"({"newToken":"ff00"})");
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.json()["body"][0]["oldIdentifier"], "a/../b");
    EXPECT_EQ(moved.json()["body"][0]["newIdentifier"], "ff00");
    EXPECT_EQ(call("GET", "/sns/inquiries?recipient=ff00").json().size(), 1u);
    EXPECT_EQ(call("DELETE", "/sns/inquiries/x%2F..%2Fy").status, 404) << "one segment, not a path";
}

TEST_F(AlertRoutes, MovingAnUnknownTokenAnswersAnEmptyBody) {
    auto moved = call("PUT", "/sns/devices/unknown/updateToken", R"({"newToken":"ff00"})");
    ASSERT_EQ(moved.status, 200);
    EXPECT_EQ(moved.json(), nlohmann::json::parse(R"({"body":[]})"));
    EXPECT_EQ(call("PUT", "/sns/devices/unknown/updateToken", R"({"token":"ff00"})").status, 400);
}

TEST_F(AlertRoutes, StatusControlAndFaults) {
    auto created = create("aa01", "Flats", "cht=a&loc=b");
    const auto id = created.json()["identifier"].get<std::string>();
    ASSERT_TRUE(service->controlAnswer("POST", "alerts/" + id + "/status", R"({"status":"PAUSED"})"));
    EXPECT_EQ(call("GET", "/sns/inquiries?recipient=aa01").json()[0]["status"], "PAUSED");
    ASSERT_TRUE(service->controlAnswer("POST", "devices/aa01/invalidate"));
    EXPECT_EQ(call("GET", "/sns/inquiries?recipient=aa01").json()[0]["status"], "INACTIVE");

    ASSERT_TRUE(service->setFault(ListingServiceFault{.route = "sns/inquiries/(.+)", .status = 500, .times = 1}));
    EXPECT_EQ(call("DELETE", "/sns/inquiries/" + id).status, 500) << "the answer is replaced; the work is done";
    EXPECT_EQ(call("DELETE", "/sns/inquiries/" + id).status, 404) << "the fault applied once";
    ASSERT_TRUE(service->setFault(
        ListingServiceFault{.route = "sns/devices/(.+)/updateToken", .body = std::string("{}"), .times = 1}));
    EXPECT_EQ(call("PUT", "/sns/devices/aa01/updateToken", R"({"newToken":"ff"})").body, "{}");
}

}  // namespace
}  // namespace listingservice::test
