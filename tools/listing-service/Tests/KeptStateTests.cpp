// What routine requests leave in the service stays bounded: the oldest goes
// first, and alerts without a recipient meet a cap of their own.

#include <gtest/gtest.h>

#include <string>

#include "tools/listing-service/RequestLimits.hpp"
#include "tools/listing-service/Tests/HostileRequests.hpp"

namespace listingservice::test {
namespace {

class KeptState : public ServiceTest {};

// Sends three inquiries more than the limit, each with its number in the message, so the messages
// show which were dropped and whether the rest kept their order.
TEST_F(KeptState, OnlyTheNewestInquiriesAreKeptInTheirOrder) {
    const int sent = static_cast<int>(limits::keptInquiries) + 3;
    for (int i = 0; i < sent; ++i) {
        const auto answer = call(service->port(), {.method = "POST",
                                                   .path = "/inquiries/contact-request",
                                                   .body = hostile::soundInquiry("inquiry " + std::to_string(i)).dump(),
                                                   .contentType = "application/json"});
        ASSERT_EQ(answer.status, 201) << i << ": " << answer.body;
    }
    auto kept = service->controlAnswer("GET", "contact-requests");
    ASSERT_TRUE(kept) << kept.error()->localizedDescription();
    const auto list = nlohmann::json::parse(kept.value());
    // Must stop the test on a mismatch, because front and back below need a list that is not
    // empty.
    ASSERT_EQ(list.size(), limits::keptInquiries);
    // Numbers 0, 1 and 2 were pushed out by the last three, so the oldest one left is 3 and the
    // newest is sent - 1.
    EXPECT_EQ(list.front()["body"]["message"], "inquiry 3");
    EXPECT_EQ(list.back()["body"]["message"], "inquiry " + std::to_string(sent - 1));
}

TEST_F(KeptState, AlertsWithoutARecipientHaveACapOfTheirOwn) {
    const auto token = alertScopeToken(service->port());
    ASSERT_FALSE(token.empty());
    // Takes the recipient as JSON so that null and a text go through the same body; nothing else
    // differs between the alerts that count towards the cap and the one that does not.
    auto create = [&](const nlohmann::json& recipient) {
        return call(service->port(), {.method = "POST",
                                      .path = "/sns/inquiries",
                                      .headers = {{"Authorization", "Bearer " + token}},
                                      .body = nlohmann::json{{"name", "Unaddressed"},
                                                             {"language", "de"},
                                                             {"recipient", recipient},
                                                             {"query", "cht=rentflat&loc=geo-canton-hohenbrunn"},
                                                             {"channel", nullptr}}
                                                  .dump(),
                                      .contentType = "application/json"});
    };
    // Fills the cap exactly. The bodies are identical, so equal alerts must each be accepted until
    // then, and a refusal inside the loop means the cap is lower than the limit says.
    for (std::size_t i = 0; i < limits::alertsWithoutRecipient; ++i) {
        const auto answer = create(nullptr);
        ASSERT_EQ(answer.status, 201) << i << ": " << answer.body;
    }
    const auto refused = create(nullptr);
    EXPECT_EQ(refused.status, 409);
    // The reason is checked along with the status, so a 409 given for some other conflict does not
    // pass. The cap must still be full when the addressed alert is sent below, or its 201 would
    // prove nothing.
    EXPECT_NE(refused.body.find("without a recipient"), std::string::npos) << refused.body;
    // A recipient's own alerts are counted apart.
    EXPECT_EQ(create("cafe0042").status, 201);
}

}  // namespace
}  // namespace listingservice::test
