// Clients that hold connections without finishing their requests, and requests
// a fault holds: the service answers everyone else, its controls included, and
// ends what it holds on its own. Everything runs on 127.0.0.1, bounded in count
// and in time, and waits on answers and closings, never on a clock alone.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/listing-service/Tests/HostileRequests.hpp"

namespace listingservice::test {
namespace {

using Clock = std::chrono::steady_clock;

// A blocking connection to the service, or -1.
int connectTo(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

bool sendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The probe listing's request, whole.
const std::string probeRequest = "GET /listings/listings?ids=" + std::string(hostileProbeListing) +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// `count` connections, each having sent `bytes`; fewer when one failed.
std::vector<int> connectionsSending(int port, int count, std::string_view bytes) {
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        const int socket = connectTo(port);
        if (socket < 0) break;
        sockets.push_back(socket);
        if (!sendAll(socket, bytes)) break;
    }
    return sockets;
}

// What arrives on `socket` until the service closes it or `until` passes; `closed`
// tells which.
std::string readUntilClosed(int socket, Clock::time_point until, bool& closed) {
    std::string text;
    closed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return text;
        pollfd entry{socket, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        const auto got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            closed = true;
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

int statusOf(const std::string& answer) {
    return answer.compare(0, 5, "HTTP/") == 0 && answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
}

class StalledClients : public ServiceTest {};

TEST_F(StalledClients, ThreeHundredSendersOfAByteASecondLeaveTwentyClientsTheirPace) {
    constexpr int slowConnections = 300;
    constexpr int fastClients = 20;
    constexpr int requestsPerClient = 40;
    constexpr auto fastPhase = std::chrono::seconds(8);
    const int port = service->port();
    const std::string& request = probeRequest;
    const auto slow = connectionsSending(port, slowConnections, request.substr(0, 1));
    ASSERT_EQ(slow.size(), static_cast<std::size_t>(slowConnections));
    // A byte a second on each, for as long as the service keeps them open.
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    std::thread pacer([&] {
        std::unique_lock lock(mutex);
        for (std::size_t at = 1; at < request.size(); ++at) {
            if (stop.wait_for(lock, std::chrono::seconds(1), [&] { return stopping; })) return;
            for (int socket : slow) (void)!::send(socket, request.data() + at, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    });

    std::vector<std::vector<double>> latencies(fastClients);  // each written by its client only
    std::atomic<int> failures{0};
    const auto fastUntil = Clock::now() + fastPhase;
    std::vector<std::thread> clients;
    for (int client = 0; client < fastClients; ++client) {
        clients.emplace_back([&, client] {
            for (int k = 0; k < requestsPerClient && Clock::now() < fastUntil; ++k) {
                const auto started = Clock::now();
                if (!serviceStillServes(port)) ++failures;
                latencies[static_cast<std::size_t>(client)].push_back(
                    std::chrono::duration<double>(Clock::now() - started).count());
            }
        });
    }
    for (auto& thread : clients) thread.join();

    // The service ends every slow request itself: the deadline for a whole request is 10 s.
    const auto closingLimit = Clock::now() + std::chrono::seconds(40);
    int closedByService = 0;
    for (int socket : slow) {
        bool closed = false;
        readUntilClosed(socket, closingLimit, closed);
        if (closed) ++closedByService;
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stop.notify_all();
    pacer.join();
    for (int socket : slow) ::close(socket);

    std::vector<double> all;
    for (const auto& each : latencies) all.insert(all.end(), each.begin(), each.end());
    ASSERT_FALSE(all.empty());
    std::sort(all.begin(), all.end());
    const double p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    EXPECT_EQ(failures.load(), 0) << "of " << all.size() << " requests";
    EXPECT_LT(p99, 1.0) << "the 99th percentile of " << all.size() << " requests, in seconds";
    EXPECT_EQ(closedByService, slowConnections);
    EXPECT_TRUE(serviceStillServes(port));
}

TEST_F(StalledClients, HeldRequestsBeyondTheServingThreadsAreRefusedAndReleaseStillAnswers) {
    // More than the service serves at once (256), all held by one fault.
    constexpr int heldRequests = 300;
    constexpr int servingThreads = 256;
    const int port = service->port();
    ASSERT_TRUE(service->controlAnswer("POST", "faults", R"({"route":"listings/listings","delayUntilReleased":true})"));
    const auto sockets = connectionsSending(port, heldRequests, probeRequest);
    ASSERT_EQ(sockets.size(), static_cast<std::size_t>(heldRequests));
    const auto held = call(
        port, {.path = "/_control/held", .params = {{"count", std::to_string(servingThreads)}, {"timeout", "60"}}});
    EXPECT_EQ(held.status, 200) << held.body;
    // Every serving thread waits; the controls are served beside them.
    const auto released =
        call(port, {.method = "POST", .path = "/_control/release", .readLimit = std::chrono::seconds(30)});
    EXPECT_EQ(released.status, 200) << released.error.value_or("") << released.body;
    // Requests that reach the fault after the release would wait for its own limit.
    ASSERT_TRUE(service->controlAnswer("POST", "reset", ""));

    int answered = 0, refused = 0;
    const auto limit = Clock::now() + std::chrono::seconds(60);
    for (int socket : sockets) {
        bool closed = false;
        const auto answer = readUntilClosed(socket, limit, closed);
        ::close(socket);
        const int status = statusOf(answer);
        if (status == 200) ++answered;
        if (status == 503) ++refused;
    }
    EXPECT_EQ(answered + refused, heldRequests);
    EXPECT_GE(answered, servingThreads);
    EXPECT_TRUE(serviceStillServes(port));
}

TEST_F(StalledClients, AHeldRequestGoesOnByItselfWhenNobodyReleasesIt) {
    ASSERT_TRUE(service->controlAnswer("POST", "faults",
                                       R"({"route":"listings/listings","delayUntilReleased":true,"times":1})"));
    // The hold's own limit is 30 s; without it the answer would never come.
    const auto answer = call(service->port(), {.path = "/listings/listings",
                                               .params = {{"ids", hostileProbeListing}},
                                               .readLimit = std::chrono::seconds(90)});
    EXPECT_EQ(answer.status, 200) << answer.error.value_or("") << answer.body.substr(0, 200);
    EXPECT_TRUE(serviceStillServes(service->port()));
}

}  // namespace
}  // namespace listingservice::test
