// The listing service's peak memory with its 3,000 listings (the release
// program, as a child process): after start, and after 50 clients at once ran
// a mix of searches, listing documents and place look-ups. The raw limit is
// the data set decompressed into one buffer, as a service answering from its
// texts would hold it.
// Then what routine routes keep: 10,000 each of inquiries, banner requests,
// impressions and failed sign-ins (each of another user name) may grow the
// resident set by at most the bound the service's README states.
// Peak memory is the kernel's high-water mark of the child's resident set
// (VmHWM); the ratios print last. Run from the release build:
//   build/release/bin/ListingServiceMemoryBenchmark

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchmarkProcess.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"

namespace {

// A line of the child's /proc status in bytes ("VmHWM:", the resident high-water
// mark, or "VmRSS:", the resident set now); 0 when unreadable.
std::size_t statusBytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size())) * 1024;
    }
    return 0;
}

std::size_t peakResidentBytes(pid_t pid) { return statusBytes(pid, "VmHWM:"); }

// The growth of the resident set that the kept state of routine routes may cause
// (the service's README names it).
constexpr std::size_t routineStateBound = 32u << 20;
constexpr int routineRequests = 10'000;
constexpr int routineClients = 8;

std::size_t decompressedBytes(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return 0;
    std::size_t total = 0;
    std::vector<char> buffer(1 << 17);
    for (int read; (read = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;) {
        total += static_cast<std::size_t>(read);
    }
    gzclose(file);
    return total;
}

}  // namespace

int main() {
    quelmo::bench::prepareBenchmarkProcess();
    const auto limit = decompressedBytes(QUELMO_LISTING_DATA "/listings.tsv.gz");
    auto started = quelmo::test::ListingService::start(quelmo::test::ListingService::DataSet::full);
    if (!started.ok() || limit == 0) {
        std::fprintf(stderr, "the listing service did not start or its data is unreadable\n");
        return 1;
    }
    auto service = started.value();
    const int port = service->port();
    auto ask = [port](const quelmo::test::HttpCall& call) {
        auto answer = quelmo::test::httpCall(port, call);
        return answer && answer->status == 200;
    };
    if (!ask({.path = "/listings/listings", .params = {{"ids", "3000000001"}}})) {
        std::fprintf(stderr, "the listing service does not answer\n");
        return 1;
    }
    const auto afterStart = peakResidentBytes(service->processIdentifier());

    const std::vector<quelmo::test::HttpCall> mix = {
        {.method = "POST",
         .path = "/search/listings",
         .body = R"({"query":{"offerType":"RENT","categories":["FLAT","APARTMENT","ATTIC"],)"
                 R"("monthlyRent":{"from":1000,"to":4000}},"size":100})",
         .contentType = "application/json"},
        {.method = "POST",
         .path = "/search/listings",
         .body = R"({"query":{"offerType":"BUY"},"size":100,"sortBy":"purchasePrice"})",
         .contentType = "application/json"},
        {.path = "/listings/listings",
         .params = {{"ids", "3000000001,3000000011,3000000021,3000000031,3000000041,3000000051"}}},
        {.path = "/geo/locations", .params = {{"lang", "de"}, {"name", "Lind"}}},
    };
    std::atomic<int> failed{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < 50; ++client) {
        clients.emplace_back([&, client] {
            for (int round = 0; round < 8; ++round) {
                for (std::size_t i = 0; i < mix.size(); ++i) {
                    if (!ask(mix[(i + static_cast<std::size_t>(client)) % mix.size()])) ++failed;
                }
            }
        });
    }
    for (auto& thread : clients) thread.join();
    const auto afterClients = peakResidentBytes(service->processIdentifier());

    // Each request of its own: an inquiry with the longest message, a banner request
    // with targeting, an impression of another creative, a sign-in of another name.
    const std::string message(4990, 'm');
    auto routine = [&](int i) {
        const std::string n = std::to_string(i);
        auto inquiry = quelmo::test::httpCall(
            port, {.method = "POST",
                   .path = "/inquiries/contact-request",
                   .body = R"({"id":"3000000001","firstName":"Ada","lastName":"Muster",)"
                           R"("email":"ada@example.ch","street":"Weg 1","zip":"8000","city":"Ort",)"
                           R"("platform":"iPhone","message":")" +
                           message + n + R"("})",
                   .contentType = "application/json"});
        const bool banner = ask({.method = "POST",
                                 .path = "/ads/v1/banner",
                                 .body = R"({"adUnit":"/1/a)" + n + R"(","sizes":["300x250"],"targeting":{"k":")" +
                                         std::string(200, 't') + n + R"("}})",
                                 .contentType = "application/json"});
        auto impression = quelmo::test::httpCall(port, {.path = "/ads/v1/impression/x" + n});
        auto signIn = quelmo::test::httpCall(port, {.method = "POST",
                                                    .path = "/userpool/sign-in",
                                                    .body = R"({"clientId":"k7v3nq9wtx2hcz0pmb6ysf1dge","username":")" +
                                                            std::string(100, 'u') + n + R"(","password":"wrong"})",
                                                    .contentType = "application/json"});
        return inquiry && inquiry->status == 201 && banner && impression && impression->status == 204 && signIn &&
               signIn->status == 401;
    };
    const auto beforeRoutine = statusBytes(service->processIdentifier(), "VmRSS:");
    std::vector<std::thread> routineThreads;
    for (int client = 0; client < routineClients; ++client) {
        routineThreads.emplace_back([&, client] {
            for (int i = client; i < routineRequests; i += routineClients)
                if (!routine(i)) ++failed;
        });
    }
    for (auto& thread : routineThreads) thread.join();
    const auto afterRoutine = statusBytes(service->processIdentifier(), "VmRSS:");
    const auto routineGrowth = afterRoutine > beforeRoutine ? afterRoutine - beforeRoutine : 0;
    const bool stopped = service->stop().ok();
    std::error_code ignored;
    std::filesystem::remove_all(quelmo::test::testHome(), ignored);

    const double mib = 1024.0 * 1024.0;
    std::printf("decompressed data %.1f MiB, peak after start %.1f MiB, after 50 clients %.1f MiB (%d failed)\n",
                static_cast<double>(limit) / mib, static_cast<double>(afterStart) / mib,
                static_cast<double>(afterClients) / mib, failed.load());
    std::printf("Peak memory after start / data: %.2f\n", static_cast<double>(afterStart) / static_cast<double>(limit));
    std::printf("Peak memory after 50 clients / data: %.2f\n",
                static_cast<double>(afterClients) / static_cast<double>(limit));
    std::printf("resident before routine requests %.1f MiB, after %d of each %.1f MiB, bound %.1f MiB\n",
                static_cast<double>(beforeRoutine) / mib, routineRequests, static_cast<double>(afterRoutine) / mib,
                static_cast<double>(routineStateBound) / mib);
    std::printf("Resident growth after routine requests / bound: %.2f\n",
                static_cast<double>(routineGrowth) / static_cast<double>(routineStateBound));
    return stopped && failed == 0 ? 0 : 1;
}
