// The service under load: many clients on a mix of routes while one more sends
// the hostile table over and over. Every sound request must be answered whole,
// and every hostile one as owed. The run is bounded in time and in count and
// only talks to 127.0.0.1; how fast the answers come is measured by
// ListingServiceBenchmark, not here.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/listing-service/Tests/HostileRequests.hpp"

namespace listingservice::test {
namespace {

// Clients at once, as the client's peak was measured; how long they go on, and
// how many requests each sends at most.
constexpr int loadClients = 200;
constexpr auto loadDuration = std::chrono::seconds(10);
constexpr int requestsPerClient = 2000;
// A pass creates two alerts for its recipient and moves them on: 20 stay below
// the 50 a recipient may have.
constexpr int hostileRounds = 20;

struct SoundRequest {
    std::string name;
    quelmo::test::HttpCall call;
    /// Whether the answer's document is the one the route owes.
    std::function<bool(const nlohmann::json&)> whole;
};

std::vector<SoundRequest> soundRequests(const std::string& bearer, const std::string& recipient) {
    using Json = nlohmann::json;
    return {
        {"listings by id",
         {.path = "/listings/listings", .params = {{"ids", "3000000001,3000000011,3000000021"}}},
         [](const Json& d) {
             return d["listings"].is_array() && d["listings"].size() == 3 && d["listings"][2]["id"] == "3000000021";
         }},
        {"a search",
         {.method = "POST",
          .path = "/search/listings",
          .body = R"({"query":{"offerType":"RENT","location":{"geoTags":["geo-canton-hohenbrunn"]}},"size":5})",
          .contentType = "application/json"},
         [](const Json& d) { return d["results"].is_array() && !d["results"].empty() && d["total"].get<int>() > 0; }},
        {"geo suggestions",
         {.path = "/geo/locations", .params = {{"lang", "de"}, {"name", "Lind"}}},
         [](const Json& d) { return d["results"].is_array() && !d["results"].empty(); }},
        {"geo locations by id",
         {.path = "/geo/locations-by-id", .params = {{"ids", "geo-country-montavia"}}},
         [](const Json& d) { return d.contains("geo-country-montavia"); }},
        {"recommendations",
         {.path = "/recommendations/recommend-for-listing-exp",
          .params = {{"ids", "3000000001"}, {"model", "lightfm"}}},
         [](const Json& d) { return d["recommended"].is_array(); }},
        {"a recipient's alerts",
         {.path = "/sns/inquiries", .params = {{"recipient", recipient}}, .headers = {{"Authorization", bearer}}},
         [](const Json& d) { return d.is_array() && d.size() == 1 && d[0]["name"] == "Watched"; }},
    };
}

class ServiceUnderLoad : public ServiceTest {};

TEST_F(ServiceUnderLoad, EverySoundRequestIsAnsweredWholeWhileHostileRequestsArrive) {
    const auto token = alertScopeToken(service->port());
    ASSERT_FALSE(token.empty());
    const std::string bearer = "Bearer " + token;
    const std::string recipient = "cafe0001";
    const nlohmann::json watched = {{"name", "Watched"},
                                    {"language", "de"},
                                    {"recipient", recipient},
                                    {"query", "cht=rentflat&loc=geo-canton-hohenbrunn"},
                                    {"channel", "ios"}};
    const auto created = call(service->port(), {.method = "POST",
                                                .path = "/sns/inquiries",
                                                .headers = {{"Authorization", bearer}},
                                                .body = watched.dump(),
                                                .contentType = "application/json"});
    ASSERT_EQ(created.status, 201) << created.body;

    const auto mix = soundRequests(bearer, recipient);
    const int port = service->port();
    std::mutex mutex;
    std::vector<std::string> failures;  // the first few, for the message
    std::size_t failureCount = 0;
    auto fail = [&](std::string what) {
        std::lock_guard lock(mutex);
        if (failures.size() < 10) failures.push_back(std::move(what));
        ++failureCount;
    };
    std::atomic<int> clientsDone{0};
    std::atomic<long> hostileAnswered{0};
    std::vector<int> answeredPerClient(loadClients, 0);  // each slot written by its client only
    // Built before the clients start, so the hostile thread spends its share sending.
    const auto table = hostileRequests(bearer, 1);
    const auto deadline = std::chrono::steady_clock::now() + loadDuration;

    std::vector<std::thread> clients;
    for (int client = 0; client < loadClients; ++client) {
        clients.emplace_back([&, client] {
            // Each client sends at least once, however late a loaded machine starts it.
            for (int k = 0; k < requestsPerClient && (k == 0 || std::chrono::steady_clock::now() < deadline); ++k) {
                const auto& request = mix[static_cast<std::size_t>(client + k) % mix.size()];
                auto answer = call(port, request.call);
                if (answer.error || answer.status != 200 || !request.whole(answer.json())) {
                    fail(request.name + ": " + std::to_string(answer.status) + " " + answer.error.value_or("") + " " +
                         answer.body.substr(0, 120));
                } else {
                    ++answeredPerClient[static_cast<std::size_t>(client)];
                }
            }
            ++clientsDone;
        });
    }
    // Whole passes over the table, the last one begun while clients still run.
    std::thread hostileClient([&] {
        for (int round = 0; round < hostileRounds && clientsDone < loadClients; ++round) {
            for (const auto& request : table) {
                auto answer = sendHostile(port, request);
                if (answer.error || answer.status != request.status) {
                    fail("hostile " + request.name + ": " + std::to_string(answer.status) + " " +
                         answer.error.value_or(""));
                } else {
                    ++hostileAnswered;
                }
            }
        }
    });
    for (auto& thread : clients) thread.join();
    hostileClient.join();

    EXPECT_EQ(failureCount, 0u) << [&] {
        std::string text;
        for (const auto& failure : failures) text += "\n" + failure;
        return text;
    }();
    for (int client = 0; client < loadClients; ++client)
        EXPECT_GT(answeredPerClient[static_cast<std::size_t>(client)], 0) << "client " << client;
    EXPECT_GE(hostileAnswered.load(), static_cast<long>(table.size())) << "a whole pass of the hostile table";
    EXPECT_TRUE(serviceStillServes(port));
}

}  // namespace
}  // namespace listingservice::test
