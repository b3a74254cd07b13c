// The service under hostile requests: each answered as owed on a connection of
// its own, the service serving on after every one, and nothing it must not
// keep kept.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/listing-service/Tests/HostileRequests.hpp"

namespace listingservice::test {
namespace {

class HostileRequests : public ServiceTest {};

TEST_F(HostileRequests, EachIsAnsweredAsOwedAndTheServiceServesOnAfterIt) {
    const auto token = alertScopeToken(service->port());
    ASSERT_FALSE(token.empty());
    for (const auto& request : hostileRequests("Bearer " + token)) {
        const auto answer = sendHostile(service->port(), request);
        EXPECT_FALSE(answer.error) << request.name << ": " << answer.error.value_or("");
        EXPECT_EQ(answer.status, request.status) << request.name << ": " << answer.body.substr(0, 300);
        EXPECT_NE(answer.body.find(request.holds), std::string::npos)
            << request.name << ": the answer lacks \"" << request.holds << "\": " << answer.body.substr(0, 300);
        if (answer.status == 400) {
            const auto document = answer.json();
            EXPECT_TRUE(document.is_object() && document["error"].is_string() &&
                        !document["error"].get<std::string>().empty())
                << request.name << ": a refusal says why: " << answer.body.substr(0, 300);
        }
        ASSERT_TRUE(serviceStillServes(service->port())) << "after " << request.name;
    }
}

TEST_F(HostileRequests, AnInquiryKeepsOnlyTheMembersTheClientSends) {
    const std::set<std::string> known = {"id",  "firstName", "lastName", "email",    "phone",    "street",
                                         "zip", "city",      "message",  "language", "platform", "owner"};
    auto body = hostile::soundInquiry("keep me");
    const auto sent = body;
    for (int i = 0; i < 20; ++i) body["extra" + std::to_string(i)] = nlohmann::json{{"deep", {1, 2, 3}}};
    auto answer = call(service->port(), {.method = "POST",
                                         .path = "/inquiries/contact-request",
                                         .body = body.dump(),
                                         .contentType = "application/json"});
    ASSERT_EQ(answer.status, 201) << answer.body;

    auto kept = service->controlAnswer("GET", "contact-requests");
    ASSERT_TRUE(kept) << kept.error()->localizedDescription();
    const auto list = nlohmann::json::parse(kept.value());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["body"], sent) << "the known members as sent, no other";
    for (const auto& [key, value] : list[0]["body"].items()) EXPECT_TRUE(known.count(key)) << key;
}

}  // namespace
}  // namespace listingservice::test
