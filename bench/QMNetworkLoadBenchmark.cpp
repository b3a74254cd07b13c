// Building and loading one typed resource from the local listing service
// through QMNetwork (endpoint, default headers with the app token, URL session,
// JSON decoding), beside the platform URL session alone and a raw libcurl
// request of the same URL on one reused handle, alone and with the three thread
// hand-offs of an asynchronous load. The ratios, printed at the end, show the
// layer's overhead, the session's share of it, and what is left of both once
// the hand-offs are counted.
//
// Where the rest goes (callgrind, instructions a load, by thread; the counts move by 1-3k
// from run to run with the allocator's state and libcurl's polling; most of a load's time is
// the kernel's loopback TCP work and the threads' wake-ups, which callgrind does not count).
// The raw request with hand-offs is about 107k: its transfer thread 104.7k, the caller 0.7k,
// the delivery thread 0.6k; it sends the session's fields, so libcurl costs both the same.
// The URL session is about 124k: its transfer thread 116.6k, the caller 4.7k, the delegate
// queue's thread 3.5k. On the transfer thread (+12k): the answer's head 4.5k (libcurl calling
// the header function 1.4k, our reading of the lines 0.9k, the response with its type, length
// and encoding 1.2k, the session's own handling 0.6k, the joined fields 0.3k); the allocator 2.3k more
// than the raw thread's (what this thread allocates is mostly freed on the delegate queue's
// thread, so most of its allocations find its own cache of free blocks empty);
// the end handed to the delegate queue 1.5k (the block operation, the queue, the pool); locks
// 0.7k; the worker's rounds 0.5k. The caller's 4k make the task and its core, copy the request
// and start the exchange with its time-out; the delegate queue's 3k run and finish the
// operation and the task's end. Some 46 allocations a load against the raw request's 30.
// QMNetwork is about 171k, 45k over the session (QUELMO_BENCH_LOADS=qmnetwork:N against
// session:N gives a load's count as the difference of two runs' totals over the difference
// of their loads). The caller's 19k (+14k): building the resource 8k (the default fields
// 4.6k of which the user agent read anew 1.9k and writing the three into the request 1.8k,
// the URL 2.9k of which checking its text 1k, the endpoint 1.7k with the selected
// environment read from the user defaults 1k), the task and its exchange with the three
// fields as the transport writes them 7k (the session's caller pays 4.7k without fields).
// The transfer thread's 130.7k (+13k): libcurl formatting the three fields (its printf adds
// a field's text a byte at a time; the raw request sending them costs the same). The
// delegate queue's 20.9k (+17k): decoding the JSON answer 14.8k (simdjson's parse 7.9k, the
// typed decoding 6.3k, some 1.6k an object of the answer), the task's end with the request
// and its fields 1.6k more. Some 76 allocations a load, 30 more than the session's: the
// endpoint's texts and items, the fields and their texts in the request (written straight
// into it, no map of their own), the parse function and the completion, the decoded map and
// its texts; a typed resource is loaded as it is, its value type not erased.

#include "bench/BenchmarkProcess.hpp"
#include "bench/RatioReporter.hpp"
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using qmnetwork::HttpEndpoint;
using qmnetwork::HttpResource;
using foundation::UniqueFunction;

constexpr const char* locationIds = "geo-country-montavia,geo-canton-lindmatt";

struct GeoLocation {
    std::string id;
    std::string type;
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("id", &GeoLocation::id),
                               foundation::field("type", &GeoLocation::type));
    }
};
using LocationsById = std::map<std::string, GeoLocation>;

void BM_QMNetworkBuildResource(benchmark::State& state) {
    for (auto _ : state) {
        auto resource = HttpResource<LocationsById>::get(HttpEndpoint::location(locationIds), std::nullopt);
        benchmark::DoNotOptimize(resource);
    }
}
BENCHMARK(BM_QMNetworkBuildResource);

// One load through QMNetwork; true when both locations came back.
bool loadThroughQMNetwork() {
    const auto& session = qmnetwork::URLSessionQMSession::shared();
    std::promise<foundation::Result<LocationsById>> done;
    auto future = done.get_future();
    (void)session->load<LocationsById>(
        HttpResource<LocationsById>::get(HttpEndpoint::location(locationIds), std::nullopt),
        [&done](foundation::Result<LocationsById> result) { done.set_value(std::move(result)); });
    auto result = future.get();
    return result.ok() && result.value().size() == 2;
}

void BM_QMNetworkLoad(benchmark::State& state) {
    for (auto _ : state) {
        if (!loadThroughQMNetwork()) {
            state.SkipWithError("the load failed");
            break;
        }
    }
}
BENCHMARK(BM_QMNetworkLoad)->UseRealTime();

// The platform session alone, to tell the layer's share from the session's.
bool loadThroughSession(const foundation::URLRequest& request) {
    std::promise<bool> done;
    auto future = done.get_future();
    foundation::URLSession::shared()
        ->dataTask(request,
                   [&done](std::optional<foundation::Data> data, std::shared_ptr<const foundation::URLResponse>,
                           foundation::ErrorPtr error) { done.set_value(data && !error); })
        ->resume();
    return future.get();
}

void BM_URLSessionLoad(benchmark::State& state) {
    const foundation::URLRequest request(HttpEndpoint::location(locationIds).url());
    for (auto _ : state) {
        if (!loadThroughSession(request)) {
            state.SkipWithError("the request failed");
            break;
        }
    }
}
BENCHMARK(BM_URLSessionLoad)->UseRealTime();

// The Accept-Encoding field libcurl sends for an empty CURLOPT_ACCEPT_ENCODING: every coding it decodes.
std::string acceptEncodingField() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    std::string codings;
    auto add = [&codings](const char* coding) { codings.append(codings.empty() ? "" : ", ").append(coding); };
    if (info->features & CURL_VERSION_LIBZ) {
        add("deflate");
        add("gzip");
    }
    if (info->features & CURL_VERSION_BROTLI) add("br");
    if (info->features & CURL_VERSION_ZSTD) add("zstd");
    return "Accept-Encoding: " + codings;
}

// One reused libcurl handle for the location URL, as a client of libcurl alone would hold it.
// It asks for compressed answers as the session does, so both send the same fields: the
// field in the header list, libcurl's cheaper way to send it (given as the option alone,
// libcurl formats it twice, some 4k instructions more a request).
class RawRequest {
public:
    // `fields` are sent before Accept-Encoding, as the session sends a request's own fields.
    explicit RawRequest(const foundation::HTTPHeaderFields& fields = {})
        : url_(HttpEndpoint::location(locationIds).url().absoluteString()), handle_(curl_easy_init()) {
        for (const auto& [name, value] : fields) fields_ = curl_slist_append(fields_, (name + ": " + value).c_str());
        fields_ = curl_slist_append(fields_, acceptEncodingField().c_str());
        curl_easy_setopt(handle_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(handle_, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(handle_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, fields_);
    }
    ~RawRequest() {
        curl_easy_cleanup(handle_);
        curl_slist_free_all(fields_);
    }
    RawRequest(const RawRequest&) = delete;
    RawRequest& operator=(const RawRequest&) = delete;

    // True when the answer is a 200.
    bool perform() {
        body_.clear();
        long status = 0;
        const bool ok = curl_easy_perform(handle_) == CURLE_OK &&
                        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
        benchmark::DoNotOptimize(body_);
        return ok;
    }

private:
    static std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    std::string url_;
    CURL* handle_;
    curl_slist* fields_ = nullptr;
    std::string body_;
};

void BM_RawCurlLoad(benchmark::State& state) {
    RawRequest request;
    for (auto _ : state) {
        if (!request.perform()) {
            state.SkipWithError("the request failed");
            break;
        }
    }
}
BENCHMARK(BM_RawCurlLoad)->UseRealTime();

// The raw request with the thread hand-offs an asynchronous load makes: the
// caller hands it to a transfer thread, that thread hands the answer to a
// delivery thread, and the delivery thread completes the caller's wait. The
// session's load over this one is its cost beyond the hand-offs themselves.
class HandOff {
public:
    void put(UniqueFunction<void()> work) {
        {
            std::lock_guard lock(mutex_);
            work_ = std::move(work);
        }
        ready_.notify_one();
    }
    void serve() {
        for (;;) {
            UniqueFunction<void()> work;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return work_ || stopped_; });
                if (!work_) return;
                work = std::move(work_);
                work_ = nullptr;
            }
            work();
        }
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        ready_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    UniqueFunction<void()> work_;
    bool stopped_ = false;
};

void rawLoadWithHandOffs(benchmark::State& state, RawRequest& request) {
    HandOff transfer, delivery;
    std::thread transferThread([&] { transfer.serve(); });
    std::thread deliveryThread([&] { delivery.serve(); });
    for (auto _ : state) {
        std::promise<bool> done;
        auto future = done.get_future();
        transfer.put([&] {
            const bool ok = request.perform();
            delivery.put([&done, ok] { done.set_value(ok); });
        });
        if (!future.get()) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    transfer.stop();
    delivery.stop();
    transferThread.join();
    deliveryThread.join();
}

void BM_RawCurlLoadWithHandOffs(benchmark::State& state) {
    RawRequest request;
    rawLoadWithHandOffs(state, request);
}
BENCHMARK(BM_RawCurlLoadWithHandOffs)->UseRealTime();

// The same with the fields of a QMNetwork request (the application's three, made once), to
// tell what sending them costs libcurl and the service from the layer's own work.
void BM_RawCurlLoadWithFieldsAndHandOffs(benchmark::State& state) {
    RawRequest request(
        HttpResource<LocationsById>::get(HttpEndpoint::location(locationIds), std::nullopt).urlRequest().allHTTPHeaderFields());
    rawLoadWithHandOffs(state, request);
}
BENCHMARK(BM_RawCurlLoadWithFieldsAndHandOffs)->UseRealTime();


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto service = quelmo::bench::startBenchmarkService();
    if (!service) return 1;
    // "QUELMO_BENCH_LOADS=qmnetwork:N" (or "session:N") makes N loads and nothing else, so that
    // an instruction counter's totals of two counts give the cost of one load.
    if (const char* loads = std::getenv("QUELMO_BENCH_LOADS")) {
        const std::string asked(loads);
        const auto colon = asked.find(':');
        const int count = colon == std::string::npos ? 0 : std::atoi(asked.c_str() + colon + 1);
        const foundation::URLRequest request(HttpEndpoint::location(locationIds).url());
        bool ok = count > 0;
        for (int i = 0; ok && i < count; ++i)
            ok = asked.starts_with("session:") ? loadThroughSession(request) : loadThroughQMNetwork();
        ok = service->stop().ok() && ok;
        std::error_code ignored;
        std::filesystem::remove_all(quelmo::test::testHome(), ignored);
        return ok ? 0 : 1;
    }
    quelmo::bench::RatioReporter reporter({
        {"Building a resource (CPU time) / 5 us goal", {"BM_QMNetworkBuildResource"}, {}, 5e-6, true},
        {"QMNetwork load / raw libcurl request", {"BM_QMNetworkLoad"}, {"BM_RawCurlLoad"}},
        {"URL session load / raw libcurl request", {"BM_URLSessionLoad"}, {"BM_RawCurlLoad"}},
        {"Raw libcurl request with three thread hand-offs / without", {"BM_RawCurlLoadWithHandOffs"}, {"BM_RawCurlLoad"}},
        {"QMNetwork load / raw libcurl request with three hand-offs", {"BM_QMNetworkLoad"}, {"BM_RawCurlLoadWithHandOffs"}},
        {"URL session load / raw libcurl request with three hand-offs", {"BM_URLSessionLoad"}, {"BM_RawCurlLoadWithHandOffs"}},
        {"QMNetwork load / raw libcurl request of its fields with three hand-offs", {"BM_QMNetworkLoad"},
         {"BM_RawCurlLoadWithFieldsAndHandOffs"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool stopped = service->stop().ok();
    std::error_code ignored;
    std::filesystem::remove_all(quelmo::test::testHome(), ignored);
    return stopped ? 0 : 1;
}
