#include <gtest/gtest.h>

#include <future>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using quelmo::test::ListingService;
using quelmo::test::ListingServiceFault;

const quelmo::test::QueryParams search{{"lang", "de"}, {"name", "Lindmatt"}};

class FaultInjection : public ServiceTest {
protected:
    void fault(ListingServiceFault fault) {
        auto set = service->setFault(fault);
        ASSERT_TRUE(set) << set.error()->localizedDescription();
    }
    std::future<Answer> getLater(const std::string& path, const quelmo::test::QueryParams& query) {
        return std::async(std::launch::async, [port = service->port(), path, query] {
            return listingservice::test::get(port, path, query);
        });
    }
};

TEST_F(FaultInjection, StatusFaultAnswersThatStatusOnItsRouteOnly) {
    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations", .status = 503}));
    auto faulted = get("/geo/locations", search);
    EXPECT_EQ(faulted.status, 503);
    EXPECT_TRUE(faulted.json()["error"].is_string()) << faulted.body;
    EXPECT_EQ(get("/geo/locations-by-id", {{"ids", "geo-city-lindmatt"}}).status, 200);
}

TEST_F(FaultInjection, BodyFaultsReplaceTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(
        fault({.route = "geo/locations", .body = std::string(ListingService::malformedBody), .times = 1}));
    auto malformed = get("/geo/locations", search);
    EXPECT_EQ(malformed.status, 200);
    EXPECT_FALSE(malformed.error);
    EXPECT_FALSE(malformed.body.empty());
    EXPECT_TRUE(malformed.json().is_discarded()) << malformed.body;

    fault({.route = "/geo/locations",
           .status = 201,
           .body = R"({"from":0,"size":0,"total":0,"results":[]})",
           .times = 1});
    auto literal = get("/geo/locations", search);
    EXPECT_EQ(literal.status, 201);
    EXPECT_EQ(literal.body, R"({"from":0,"size":0,"total":0,"results":[]})");

    EXPECT_EQ(get("/geo/locations", search).json()["total"].get<int>() > 0, true);
}

TEST_F(FaultInjection, TruncatedBodyEndsTheConnectionBeforeTheAnnouncedLength) {
    ASSERT_NO_FATAL_FAILURE(
        fault({.route = "geo/locations", .body = std::string(ListingService::truncatedBody), .times = 1}));
    auto truncated = get("/geo/locations", search);
    ASSERT_TRUE(truncated.error);
    EXPECT_EQ(*truncated.error, "Read");
    EXPECT_EQ(get("/geo/locations", search).status, 200);
}

TEST_F(FaultInjection, AStreamedSearchPageTakesEveryFaultAsAWholeAnswerDoes) {
    const quelmo::test::HttpCall page{.method = "POST",
                                      .path = "/search/listings",
                                      .body = R"({"query":{"offerType":"BUY"},"size":100})",
                                      .contentType = "application/json"};
    ASSERT_NO_FATAL_FAILURE(fault({.route = "search/listings", .body = std::string(ListingService::truncatedBody), .times = 1}));
    auto truncated = call(service->port(), page);
    ASSERT_TRUE(truncated.error) << "half of the page, then the connection ends";
    EXPECT_EQ(*truncated.error, "Read");

    ASSERT_NO_FATAL_FAILURE(fault({.route = "search/listings", .status = 503, .times = 1}));
    auto failed = call(service->port(), page);
    EXPECT_EQ(failed.status, 503);
    EXPECT_TRUE(failed.json()["error"].is_string()) << failed.body;

    ASSERT_NO_FATAL_FAILURE(fault({.route = "search/listings", .contentType = "text/plain", .times = 1}));
    auto relabelled = call(service->port(), page);
    EXPECT_EQ(relabelled.status, 200);
    EXPECT_EQ(relabelled.json()["results"].size(), 100u) << "the page itself is unchanged";

    auto whole = call(service->port(), page);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, relabelled.body);
}

TEST_F(FaultInjection, DroppedConnectionGivesNoAnswerAtAll) {
    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations-by-id", .drop = true, .times = 1}));
    auto dropped = get("/geo/locations-by-id", {{"ids", "geo-city-lindmatt"}});
    ASSERT_TRUE(dropped.error);
    EXPECT_EQ(dropped.status, 0);
    EXPECT_EQ(get("/geo/locations-by-id", {{"ids", "geo-city-lindmatt"}}).status, 200);
}

TEST_F(FaultInjection, TimesCountsDownAndResetClearsTheRest) {
    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations", .status = 500, .times = 2}));
    EXPECT_EQ(get("/geo/locations", search).status, 500);
    EXPECT_EQ(get("/geo/locations", search).status, 500);
    EXPECT_EQ(get("/geo/locations", search).status, 200);

    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations", .status = 502}));
    EXPECT_EQ(get("/geo/locations", search).status, 502);
    EXPECT_EQ(get("/geo/locations", search).status, 502);
    ASSERT_TRUE(service->reset());
    EXPECT_EQ(get("/geo/locations", search).status, 200);
}

TEST_F(FaultInjection, HeldAnswerWaitsUntilReleasedThenAnswersWithTheRestOfItsFault) {
    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations", .status = 500, .delayUntilReleased = true, .times = 1}));
    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations-by-id", .delayUntilReleased = true, .times = 1}));
    auto held = getLater("/geo/locations", search);
    auto byId = getLater("/geo/locations-by-id", {{"ids", "geo-city-lindmatt"}});
    ASSERT_TRUE(service->waitUntilHeld(2));
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    ASSERT_TRUE(service->release("geo/locations-by-id"));
    auto byIdAnswer = byId.get();
    EXPECT_EQ(byIdAnswer.status, 200);
    EXPECT_EQ(byIdAnswer.json().size(), 1u);
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    ASSERT_TRUE(service->release());
    EXPECT_EQ(held.get().status, 500);
}

TEST_F(FaultInjection, StoppingGivesUpHeldAnswersAndStillExitsCleanly) {
    ASSERT_NO_FATAL_FAILURE(fault({.route = "geo/locations", .delayUntilReleased = true}));
    auto held = getLater("/geo/locations", search);
    ASSERT_TRUE(service->waitUntilHeld(1));
    auto stopped = service->stop();
    EXPECT_TRUE(stopped) << stopped.error()->localizedDescription();
    auto answer = held.get();
    EXPECT_TRUE(answer.error);
}

TEST_F(FaultInjection, RefusesFaultsItCannotApply) {
    const ListingServiceFault refused[] = {
        {.route = ""},
        {.route = "geo/locations", .status = 42},
        {.route = "geo/locations", .times = 0},
    };
    for (const auto& fault : refused) {
        auto set = service->setFault(fault);
        EXPECT_FALSE(set) << fault.route;
    }
    EXPECT_EQ(get("/geo/locations", search).status, 200);
}

}  // namespace
}  // namespace listingservice::test
