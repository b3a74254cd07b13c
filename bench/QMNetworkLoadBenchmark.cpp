// Building and loading one typed resource from the local listing service
// through QMNetwork (endpoint, default headers with the app token, URL session,
// JSON decoding), beside the platform URL session alone and a raw libcurl
// request of the same URL on one reused handle. The ratios to the raw request,
// printed at the end, show the layer's overhead and the session's share of it.

#include "bench/RatioReporter.hpp"
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <string>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using qmnetwork::HttpEndpoint;
using qmnetwork::HttpResource;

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

void BM_QMNetworkLoad(benchmark::State& state) {
    const auto& session = qmnetwork::URLSessionQMSession::shared();
    for (auto _ : state) {
        std::promise<foundation::Result<LocationsById>> done;
        auto future = done.get_future();
        (void)session->load<LocationsById>(
            HttpResource<LocationsById>::get(HttpEndpoint::location(locationIds), std::nullopt),
            [&done](foundation::Result<LocationsById> result) { done.set_value(std::move(result)); });
        auto result = future.get();
        if (!result.ok() || result.value().size() != 2) {
            state.SkipWithError("the load failed");
            break;
        }
    }
}
BENCHMARK(BM_QMNetworkLoad)->UseRealTime();

// The platform session alone, to tell the layer's share from the session's.
void BM_URLSessionLoad(benchmark::State& state) {
    const foundation::URLRequest request(HttpEndpoint::location(locationIds).url());
    const auto& session = foundation::URLSession::shared();
    for (auto _ : state) {
        std::promise<bool> done;
        auto future = done.get_future();
        session
            ->dataTask(request,
                       [&done](std::optional<foundation::Data> data, std::shared_ptr<const foundation::URLResponse>,
                               foundation::ErrorPtr error) { done.set_value(data && !error); })
            ->resume();
        if (!future.get()) {
            state.SkipWithError("the request failed");
            break;
        }
    }
}
BENCHMARK(BM_URLSessionLoad)->UseRealTime();

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_RawCurlLoad(benchmark::State& state) {
    const std::string url = HttpEndpoint::location(locationIds).url().absoluteString();
    CURL* handle = curl_easy_init();
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    for (auto _ : state) {
        body.clear();
        long status = 0;
        if (curl_easy_perform(handle) != CURLE_OK ||
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            state.SkipWithError("the request failed");
            break;
        }
        benchmark::DoNotOptimize(body);
    }
    curl_easy_cleanup(handle);
}
BENCHMARK(BM_RawCurlLoad)->UseRealTime();


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto& info = foundation::ProcessInfo::processInfo();
    if (!info.environmentValue("QUELMO_BIN_DIR")) info.setEnvironmentOverride("QUELMO_BIN_DIR", QUELMO_BENCH_BIN_DIR);
    quelmo::test::prepareProcess();
    auto service = quelmo::test::ListingService::start();
    if (!service.ok()) {
        std::fprintf(stderr, "%s\n", service.error()->localizedDescription().c_str());
        return 1;
    }
    quelmo::bench::RatioReporter reporter({
        {"Building a resource (CPU time) / 5 us goal", {"BM_QMNetworkBuildResource"}, {}, 5e-6, true},
        {"QMNetwork load / raw libcurl request", {"BM_QMNetworkLoad"}, {"BM_RawCurlLoad"}},
        {"URL session load / raw libcurl request", {"BM_URLSessionLoad"}, {"BM_RawCurlLoad"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool stopped = service.value()->stop().ok();
    std::error_code ignored;
    std::filesystem::remove_all(quelmo::test::testHome(), ignored);
    return stopped ? 0 : 1;
}
