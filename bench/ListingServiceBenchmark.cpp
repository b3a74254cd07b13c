// A small GET answered by the local listing service (its own program, as tests
// start it), beside bare servers of the same HTTP library (in a process of
// their own) that answer the same bytes with the library's defaults plus
// TCP_NODELAY: one keeping connections alive, one closing each after its answer
// as the service does (so a fault never breaks a connection a client would
// reuse). All are asked by raw libcurl on one reused handle. The ratios,
// printed at the end: the service over each bare server, the service's
// answer behind 50 idle connections over its answer behind none, and last the
// 99th percentile of a route mix that many clients send at once while one more
// sends hostile requests (nested too deeply, numbers no cast may meet, as many
// areas, outlines and template members as allowed, bodies past their limits)
// over the same percentile without them.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include "bench/BenchmarkProcess.hpp"
#include "bench/RatioReporter.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

extern char** environ;

namespace {

constexpr const char* smallPath = "/geo/locations-by-id?ids=geo-country-montavia";
constexpr int idleConnections = 50;

int servicePort = 0;
int barePort = 0;
int bareClosingPort = 0;

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct Getter {
    CURL* handle = curl_easy_init();
    std::string body;

    explicit Getter(int port) {
        url = "http://127.0.0.1:" + std::to_string(port) + smallPath;
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    }
    ~Getter() { curl_easy_cleanup(handle); }

    bool get() {
        body.clear();
        long status = 0;
        return curl_easy_perform(handle) == CURLE_OK &&
               curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    }

    std::string url;
};

void runGets(benchmark::State& state, int port) {
    Getter getter(port);
    for (auto _ : state) {
        if (!getter.get()) {
            state.SkipWithError("the request failed");
            break;
        }
        benchmark::DoNotOptimize(getter.body);
    }
}

void BM_ListingServiceGet(benchmark::State& state) { runGets(state, servicePort); }
BENCHMARK(BM_ListingServiceGet)->UseRealTime();

void BM_BareServerGet(benchmark::State& state) { runGets(state, barePort); }
BENCHMARK(BM_BareServerGet)->UseRealTime();

// The bare server with one request per connection, as the service serves: the
// difference to the one above is the cost of a connection per request.
void BM_BareServerGetOneRequestPerConnection(benchmark::State& state) { runGets(state, bareClosingPort); }
BENCHMARK(BM_BareServerGetOneRequestPerConnection)->UseRealTime();

// Connections that are open and send nothing, as a browser's spare sockets.
std::vector<int> openIdleConnections(int port, int count) {
    std::vector<int> sockets;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
        int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (socket < 0) break;
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(socket);
            break;
        }
        sockets.push_back(socket);
    }
    return sockets;
}

// Each request follows `count` fresh idle connections; the time around opening
// them is not counted, but the pause itself slows the next request, so the
// ratio compares with the same measurement behind none.
void getBehindIdleConnections(benchmark::State& state, int count) {
    Getter getter(servicePort);
    for (auto _ : state) {
        state.PauseTiming();
        auto idle = openIdleConnections(servicePort, count);
        // Let the service take them all before the request.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        const bool answered = getter.get();
        state.PauseTiming();
        for (int socket : idle) ::close(socket);
        state.ResumeTiming();
        if (!answered || idle.size() != static_cast<std::size_t>(count)) {
            state.SkipWithError("the request failed");
            break;
        }
    }
}

void BM_ListingServiceGetBehindNoIdleConnections(benchmark::State& state) { getBehindIdleConnections(state, 0); }
BENCHMARK(BM_ListingServiceGetBehindNoIdleConnections)->UseRealTime()->Iterations(40);

void BM_ListingServiceGetBehindIdleConnections(benchmark::State& state) {
    getBehindIdleConnections(state, idleConnections);
}
BENCHMARK(BM_ListingServiceGetBehindIdleConnections)->UseRealTime()->Iterations(40);

// Clients at once and requests each for the percentile: enough for a stable
// 99th percentile in a few seconds on a shared machine.
constexpr int mixClients = 32;
constexpr int mixRequestsPerClient = 1000;

struct MixRequest {
    std::string method;
    std::string target;
    std::string body;
};

std::vector<MixRequest> soundMix() {
    return {
        {"GET", "/listings/listings?ids=3000000001,3000000011,3000000021", ""},
        {"POST", "/search/listings",
         R"({"query":{"offerType":"RENT","location":{"geoTags":["geo-canton-hohenbrunn"]}},"size":5})"},
        {"GET", "/geo/locations?lang=de&name=Lind", ""},
        {"GET", "/geo/locations-by-id?ids=geo-country-montavia", ""},
        {"GET", "/recommendations/recommend-for-listing-exp?ids=3000000001&model=lightfm", ""},
    };
}

std::string repeated(std::size_t count, const std::string& open, const std::string& inside, const std::string& close) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += open;
    text += inside;
    for (std::size_t i = 0; i < count; ++i) text += close;
    return text;
}

std::string joinedTexts(std::size_t count, const std::function<std::string(std::size_t)>& text) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + ("\"" + text(i) + "\"");
    return list;
}

// The heavy end of the service's hostile-request table, each at or past its bound.
std::vector<MixRequest> hostileMix() {
    const std::string ring = "[" +
                             joinedTexts(256,
                                         [](std::size_t i) {
                                             const double angle = 6.283185307179586 * static_cast<double>(i) / 256.0;
                                             return std::to_string(44.8 + 0.4 * std::sin(angle)) + "," +
                                                    std::to_string(-29 + 0.8 * std::cos(angle));
                                         }) +
                             "]";
    std::string polygon = "[";
    for (int i = 0; i < 16; ++i) polygon += (i ? "," : "") + ring;
    polygon += "]";
    std::string members;
    for (int i = 0; i < 511; ++i) members += (i ? "," : "") + ("\"flag" + std::to_string(i) + "\":true");
    std::string ids;
    for (int i = 0; i < 99; ++i) ids += (i ? "," : "") + std::to_string(3000000001LL + 10LL * i);
    const std::string inquiry = R"({"id":"3000000001","firstName":"Ada","lastName":"Muster","email":"ada@example.ch",)"
                                R"("message":"m","platform":"iPhone","extra":)";
    return {
        {"POST", "/search/listings",
         R"({"query":{"offerType":"RENT"},"resultTemplate":)" + repeated(30'000, R"({"a":)", "true", "}") + "}"},
        {"POST", "/search/listings",
         R"({"query":{"offerType":"RENT","location":{"geoTags":["geo-canton-hohenbrunn"],"radius":1e308}}})"},
        {"POST", "/search/listings",
         R"({"size":0,"query":{"offerType":"RENT","location":{"radius":5000,"geoTags":[)" +
             joinedTexts(256, [](std::size_t i) { return "geo-unknown-" + std::to_string(i); }) + "]}}}"},
        {"POST", "/search/listings",
         R"({"size":0,"query":{"offerType":"RENT","location":{"polygon":)" + polygon + "}}}"},
        {"POST", "/search/listings",
         R"({"query":{"offerType":"RENT"},"resultTemplate":{"listing":{)" + members + "}}}"},
        {"POST", "/inquiries/contact-request", inquiry + repeated(100'000, "[", "0", "]") + "}"},
        {"POST", "/search/listings", std::string(1 << 20, ' ')},
        {"POST", "/inquiries/contact-request", std::string(16 << 20, ' ')},
        {"GET", "/recommendations/recommend-for-listing-exp?model=lightfm&ids=" + ids, ""},
    };
}

// One request on a connection of its own, as the service serves; the status, or 0.
int sendMixRequest(const MixRequest& request) {
    httplib::Client client("127.0.0.1", servicePort);
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(60));
    auto result = request.method == "GET" ? client.Get(request.target)
                                          : client.Post(request.target, request.body, "application/json");
    return result ? result->status : 0;
}

struct MixRun {
    /// The 99th percentile of the sound answers' times, in seconds.
    double percentile = 0;
    long hostileSent = 0;
    bool soundFailed = false;
};

// The sound mix from many clients at once, with or without one more client
// sending the hostile mix meanwhile.
MixRun runMix(bool hostile) {
    const auto sound = soundMix();
    const auto attacks = hostile ? hostileMix() : std::vector<MixRequest>{};
    std::vector<std::vector<double>> times(mixClients);
    std::atomic<int> failed{0}, done{0};
    std::atomic<long> hostileSent{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < mixClients; ++client) {
        clients.emplace_back([&, client] {
            auto& mine = times[static_cast<std::size_t>(client)];
            for (int k = 0; k < mixRequestsPerClient; ++k) {
                const auto& request = sound[static_cast<std::size_t>(client + k) % sound.size()];
                const auto start = std::chrono::steady_clock::now();
                if (sendMixRequest(request) != 200) ++failed;
                mine.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            ++done;
        });
    }
    std::thread attacker([&] {
        for (std::size_t k = 0; !attacks.empty() && done < mixClients; ++k) {
            sendMixRequest(attacks[k % attacks.size()]);
            ++hostileSent;
        }
    });
    for (auto& thread : clients) thread.join();
    attacker.join();
    std::vector<double> all;
    for (const auto& mine : times) all.insert(all.end(), mine.begin(), mine.end());
    const auto at = all.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(all.size() - 1) * 0.99);
    std::nth_element(all.begin(), at, all.end());
    return MixRun{*at, hostileSent.load(), failed > 0};
}

void runMixPercentile(benchmark::State& state, bool hostile) {
    for (auto _ : state) {
        const auto run = runMix(hostile);
        if (run.soundFailed) {
            state.SkipWithError("a sound request failed");
            break;
        }
        state.SetIterationTime(run.percentile);
        state.counters["hostile"] = static_cast<double>(run.hostileSent);
    }
}

// The time shown is the percentile, not the run's duration.
void BM_RouteMixP99(benchmark::State& state) { runMixPercentile(state, false); }
BENCHMARK(BM_RouteMixP99)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RouteMixP99UnderHostileRequests(benchmark::State& state) { runMixPercentile(state, true); }
BENCHMARK(BM_RouteMixP99UnderHostileRequests)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The bare servers run in a process of their own, as the service does, so both
// sides pay the same scheduling: this program again with "--serve-bare", the
// answer on its standard input up to the first NUL, its ports on its standard
// output; it ends when its standard input closes.
int serveBare() {
    std::string answer;
    for (char c; ::read(STDIN_FILENO, &c, 1) == 1 && c != '\0';) answer.push_back(c);
    httplib::Server bare, bareClosing;
    for (auto* server : {&bare, &bareClosing}) {
        server->set_tcp_nodelay(true);
        server->Get("/geo/locations-by-id", [&answer](const httplib::Request&, httplib::Response& response) {
            response.set_content(answer, "application/json; charset=utf-8");
        });
    }
    bareClosing.set_keep_alive_max_count(1);
    const int keeping = bare.bind_to_any_port("127.0.0.1");
    const int closing = bareClosing.bind_to_any_port("127.0.0.1");
    std::vector<std::thread> serving;
    for (auto* server : {&bare, &bareClosing}) serving.emplace_back([server] { server->listen_after_bind(); });
    std::printf("%d %d\n", keeping, closing);
    std::fflush(stdout);
    for (char c; ::read(STDIN_FILENO, &c, 1) > 0;) {
    }
    // A stop before a server's loop runs is ignored, so wait for the loops.
    for (auto* server : {&bare, &bareClosing}) {
        while (!server->is_running()) std::this_thread::yield();
        server->stop();
    }
    for (auto& thread : serving) thread.join();
    return 0;
}

struct BareServers {
    pid_t pid = -1;
    int input = -1;  // its standard input

    bool start(const std::string& answer) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = "/proc/self/exe", flag = "--serve-bare";
        char* argv[] = {program.data(), flag.data(), nullptr};
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        if (spawned != 0) return false;
        const std::string sent = answer + '\0';
        if (::write(input, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) return false;
        std::string line;
        for (char c; ::read(out[0], &c, 1) == 1 && c != '\n';) line.push_back(c);
        ::close(out[0]);
        return std::sscanf(line.c_str(), "%d %d", &barePort, &bareClosingPort) == 2 && barePort > 0 &&
               bareClosingPort > 0;
    }

    void stop() {
        if (input >= 0) ::close(input);
        input = -1;
        if (pid > 0) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid = -1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--serve-bare") return serveBare();
    benchmark::Initialize(&argc, argv);
    auto service = quelmo::bench::startBenchmarkService();
    if (!service) return 1;
    servicePort = service->port();

    // The bare servers answer what the service answers, so only the serving differs.
    Getter first(servicePort);
    if (!first.get()) {
        std::fprintf(stderr, "the listing service does not answer %s\n", smallPath);
        return 1;
    }
    BareServers bare;
    if (!bare.start(first.body)) {
        std::fprintf(stderr, "the bare servers did not start\n");
        bare.stop();
        return 1;
    }

    quelmo::bench::RatioReporter reporter({
        {"Listing service GET / bare server GET", {"BM_ListingServiceGet"}, {"BM_BareServerGet"}},
        {"Listing service GET behind 50 idle connections / behind none",
         {"BM_ListingServiceGetBehindIdleConnections"},
         {"BM_ListingServiceGetBehindNoIdleConnections"}},
        {"Listing service GET / bare server GET, one request per connection",
         {"BM_ListingServiceGet"},
         {"BM_BareServerGetOneRequestPerConnection"}},
        {"Route mix p99 under hostile requests / without them",
         {"BM_RouteMixP99UnderHostileRequests"},
         {"BM_RouteMixP99"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bare.stop();
    const bool stopped = service->stop().ok();
    std::error_code ignored;
    std::filesystem::remove_all(quelmo::test::testHome(), ignored);
    return stopped ? 0 : 1;
}
