// The cold start of a host program: the terminal host of the location screen
// (quelmo-demo), launched with the manual clock, from the process's start to
// its first printed screen. Beside it the baseline: the same program started
// without its service address, which loads the same shared libraries, runs
// their initializers and exits, so the libraries' loading is measured on its
// own. The ratio, printed last, is the start-up's cost over loading the
// program. Each run is a fresh process; the time is the wall time the parent
// sees. Run from the release build:
//   build/release/bin/ColdStartBenchmark

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchmarkProcess.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"
#include "bench/RatioReporter.hpp"
#include "bench/TimedStart.hpp"

namespace {

using quelmo::bench::timedStart;

std::string program() { return quelmo::test::binaryDirectory() + "/quelmo-demo"; }

std::vector<std::string> hostEnvironment(bool withService) {
    std::vector<std::string> environment = {"QUELMO_MAIN_BUNDLE=" + quelmo::test::sourcePath("QuelmoApp/Resources"),
                                            "QUELMO_HOME=" + quelmo::test::testHome()};
    // The first screen asks the service nothing: an address where none listens will do.
    if (withService) environment.push_back("apiBaseUrl=http://127.0.0.1:9");
    return environment;
}

void BM_HostToFirstScreen(benchmark::State& state) {
    const auto environment = hostEnvironment(true);
    for (auto _ : state) {
        auto run = timedStart({program(), "--manual-clock"}, environment);
        if (!run.started || !run.printed) {
            state.SkipWithError("the host printed no screen");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_HostToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadLibrariesAndExit(benchmark::State& state) {
    const auto environment = hostEnvironment(false);
    for (auto _ : state) {
        auto run = timedStart({program(), "--manual-clock"}, environment);
        if (!run.started || run.printed) {
            state.SkipWithError("the program did not exit before its screen");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_LoadLibrariesAndExit)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto& info = foundation::ProcessInfo::processInfo();
    if (!info.environmentValue("QUELMO_SOURCE_DIR"))
        info.setEnvironmentOverride("QUELMO_SOURCE_DIR", QUELMO_BENCH_SOURCE_DIR);
    quelmo::bench::prepareBenchmarkProcess();
    quelmo::bench::RatioReporter reporter({
        {"Host start to first screen / loading its libraries", {"BM_HostToFirstScreen"}, {"BM_LoadLibrariesAndExit"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quelmo::test::testHome(), ignored);
    return 0;
}
