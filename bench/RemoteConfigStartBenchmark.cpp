// The application's start in its terminal host (QuelmoApp against the local
// listing service, each run in a fresh home) until its first screen is
// printed: with many remote-configuration entries served (10,000, the most an
// answer may hold, and 40,000, which is refused), or with many local overrides
// stored (4,000, about as many as fit the file's megabyte, and 40,000, which are
// not read), beside the same start with neither. The ratios, printed last, are
// each of those starts over the plain one; the goal is at most 2. Run from the
// release build:
//   build/release/bin/RemoteConfigStartBenchmark

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchmarkProcess.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "bench/RatioReporter.hpp"
#include "bench/TimedStart.hpp"

namespace {

using foundation::Value;

constexpr int kRuns = 5;

std::shared_ptr<quelmo::test::ListingService>& listingService() {
    static auto* service = new std::shared_ptr<quelmo::test::ListingService>();
    return *service;
}

/// The service's own entries (the application's feature keys), read once.
const Value::Dictionary& serviceEntries() {
    static const auto* entries = [] {
        auto answer = listingService()->controlAnswer("GET", "remote-config");
        auto state = foundation::JSONSerialization::jsonObject(answer.ok() ? answer.value() : "{}");
        const auto* found = state.ok() ? state.value()["entries"].asDictionary() : nullptr;
        return new Value::Dictionary(found ? *found : Value::Dictionary());
    }();
    return *entries;
}

/// Has the service answer its own entries and `extra` more.
bool serveRemoteEntries(std::size_t extra) {
    Value::Dictionary entries = serviceEntries();
    entries.reserve(entries.size() + extra);
    for (std::size_t i = 0; i < extra; ++i) entries.appendUnchecked("benchEntry" + std::to_string(i), "on");
    Value::Dictionary body;
    body.set("entries", Value(std::move(entries)));
    auto text = foundation::JSONSerialization::string(Value(std::move(body)));
    return text.ok() && listingService()->controlAnswer("POST", "remote-config", text.value()).ok();
}

/// A fresh home; with `overrides`, that many override entries stored in its documents folder.
std::string freshHome(std::size_t overrides) {
    static int counter = 0;
    const auto home = std::filesystem::path(quelmo::test::testHome()) / ("run-" + std::to_string(++counter));
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::filesystem::create_directories(home / "Documents", ignored);
    if (overrides > 0) {
        Value::Dictionary file;
        file.reserve(overrides);
        for (std::size_t i = 0; i < overrides; ++i) {
            const std::string name = "ABBenchOverride" + std::to_string(i);
            file.appendUnchecked(name, Value(Value::Dictionary{{"Name", name},
                                                               {"Value", foundation::Data(std::string_view("1"))},
                                                               {"Active", false},
                                                               {"ValueType", 0u}}));
        }
        (void)foundation::PropertyListSerialization::writePropertyList(
            Value(std::move(file)), (home / "Documents" / "RemoteConfigOverrideEntries.plist").string(),
            foundation::PropertyListFormat::xml);
    }
    return home.string();
}

void timeStarts(benchmark::State& state, std::size_t remoteEntries, std::size_t overrides) {
    if (!serveRemoteEntries(remoteEntries)) {
        state.SkipWithError("the listing service took no entries");
        return;
    }
    const std::string program = quelmo::test::binaryDirectory() + "/QuelmoApp";
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = freshHome(overrides);
        state.ResumeTiming();
        auto run = quelmo::bench::timedStart({program}, {"apiBaseUrl=" + listingService()->baseURL(), "QUELMO_HOME=" + home});
        if (!run.started || !run.printed) {
            state.SkipWithError("the application printed no screen");
            break;
        }
        state.SetIterationTime(run.seconds);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
}

void BM_StartPlain(benchmark::State& state) { timeStarts(state, 0, 0); }
void BM_StartWith10000RemoteEntries(benchmark::State& state) { timeStarts(state, 10000, 0); }
void BM_StartWith40000RemoteEntries(benchmark::State& state) { timeStarts(state, 40000, 0); }
void BM_StartWith4000Overrides(benchmark::State& state) { timeStarts(state, 0, 4000); }
void BM_StartWith40000Overrides(benchmark::State& state) { timeStarts(state, 0, 40000); }

BENCHMARK(BM_StartPlain)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWith10000RemoteEntries)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWith40000RemoteEntries)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWith4000Overrides)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWith40000Overrides)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    listingService() = quelmo::bench::startBenchmarkService();
    if (!listingService()) return 1;
    quelmo::bench::RatioReporter reporter({
        {"Start with 10,000 remote entries / without", {"BM_StartWith10000RemoteEntries"}, {"BM_StartPlain"}},
        {"Start with 4,000 overrides / without", {"BM_StartWith4000Overrides"}, {"BM_StartPlain"}},
        {"Start with 40,000 overrides / without", {"BM_StartWith40000Overrides"}, {"BM_StartPlain"}},
        {"Start with 40,000 remote entries / without", {"BM_StartWith40000RemoteEntries"}, {"BM_StartPlain"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    (void)listingService()->stop();
    std::error_code ignored;
    std::filesystem::remove_all(quelmo::test::testHome(), ignored);
    return 0;
}
