// The cold start of a host program: the terminal host of the location screen
// (quelmo-demo), launched with the manual clock, from the process's start to
// its first printed screen. Beside it the baseline: the same program started
// without its service address, which loads the same shared libraries, runs
// their initializers and exits, so the libraries' loading is measured on its
// own. The application itself (QuelmoApp against the local listing service) is
// measured the same way: a returning start (its home kept from an earlier run)
// and a first launch (a fresh home each run) to its first printed screen, over
// the application started with an option it refuses, which loads its libraries,
// runs their initializers and exits before it starts. The ratios, printed last,
// are the starts' cost over loading the program, and the main menu's first
// opening over a later one in the same run of the application. Each run is a
// fresh process; the time is the wall time the parent sees. Run from the release build:
//   build/release/bin/ColdStartBenchmark

#include <benchmark/benchmark.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "bench/BenchmarkProcess.hpp"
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

std::string application() { return quelmo::test::binaryDirectory() + "/QuelmoApp"; }

std::shared_ptr<quelmo::test::ListingService>& listingService() {
    static auto* service = new std::shared_ptr<quelmo::test::ListingService>();
    return *service;
}

/// A home of its own for `name`, emptied.
std::string emptyHome(const std::string& name) {
    const auto home = std::filesystem::path(quelmo::test::testHome()) / name;
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::filesystem::create_directories(home / "Documents", ignored);
    return home.string();
}

quelmo::bench::TimedRun startApplication(const std::string& home, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), application());
    return timedStart(arguments, {"apiBaseUrl=" + listingService()->baseURL(), "QUELMO_HOME=" + home});
}

void BM_ApplicationReturningStart(benchmark::State& state) {
    const auto home = emptyHome("returning");
    // The first launch, untimed: the starts timed find what it left.
    if (!startApplication(home).printed) return state.SkipWithError("the application printed no screen");
    for (auto _ : state) {
        auto run = startApplication(home);
        if (!run.started || !run.printed) {
            state.SkipWithError("the application printed no screen");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_ApplicationReturningStart)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ApplicationFirstLaunch(benchmark::State& state) {
    int launch = 0;
    for (auto _ : state) {
        // Timed by the run itself, so emptying the home stays outside it.
        const auto home = emptyHome("first-" + std::to_string(++launch));
        auto run = startApplication(home);
        if (!run.started || !run.printed) {
            state.SkipWithError("the application printed no screen");
            break;
        }
        state.SetIterationTime(run.seconds);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
}
BENCHMARK(BM_ApplicationFirstLaunch)->UseManualTime()->Unit(benchmark::kMillisecond);

// The host refuses an option it does not know before anything starts: what is left is
// loading the libraries, their initializers and the exit.
void BM_ApplicationLoadLibrariesAndExit(benchmark::State& state) {
    const auto home = emptyHome("refused");
    for (auto _ : state) {
        auto run = startApplication(home, {"--no-such-option"});
        if (!run.started || run.printed) {
            state.SkipWithError("the application did not exit before its screen");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_ApplicationLoadLibrariesAndExit)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main menu (the fifth tab) opened in a running application: the first time, while what it
// shows is built for the first time, and again after going back to the first tab. Each run is a
// fresh process started untimed; the time is from the command sent to its screen printed whole.
enum class MenuOpening { first, later };

void measureMenuOpening(benchmark::State& state, MenuOpening opening) {
    const auto home = emptyHome(opening == MenuOpening::first ? "menu-first" : "menu-later");
    // The first launch, untimed: the runs timed start as a person's later starts do.
    if (!startApplication(home).printed) return state.SkipWithError("the application printed no screen");
    const std::string screenEnd = "tabs:";
    for (auto _ : state) {
        quelmo::bench::Conversation running({application()},
                                            {"apiBaseUrl=" + listingService()->baseURL(), "QUELMO_HOME=" + home});
        if (!running.started() || !running.readThroughLine(screenEnd)) {
            state.SkipWithError("the application printed no screen");
            break;
        }
        double seconds = running.timeAnswer("tab 5", screenEnd);
        if (opening == MenuOpening::later && seconds >= 0)
            seconds = running.timeAnswer("tab 1", screenEnd) < 0 ? -1 : running.timeAnswer("tab 5", screenEnd);
        if (seconds < 0) {
            state.SkipWithError("the application did not show the menu");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_MainMenuFirstOpening(benchmark::State& state) { measureMenuOpening(state, MenuOpening::first); }
BENCHMARK(BM_MainMenuFirstOpening)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MainMenuLaterOpening(benchmark::State& state) { measureMenuOpening(state, MenuOpening::later); }
BENCHMARK(BM_MainMenuLaterOpening)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A program that ends early closes its input: the write fails rather than stopping the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    auto& info = foundation::ProcessInfo::processInfo();
    if (!info.environmentValue("QUELMO_SOURCE_DIR"))
        info.setEnvironmentOverride("QUELMO_SOURCE_DIR", QUELMO_BENCH_SOURCE_DIR);
    listingService() = quelmo::bench::startBenchmarkService();
    if (!listingService()) return 1;
    quelmo::bench::RatioReporter reporter({
        {"Host start to first screen / loading its libraries", {"BM_HostToFirstScreen"}, {"BM_LoadLibrariesAndExit"}},
        {"Application first launch to first screen / loading its libraries",
         {"BM_ApplicationFirstLaunch"},
         {"BM_ApplicationLoadLibrariesAndExit"}},
        {"Application returning start to first screen / loading its libraries",
         {"BM_ApplicationReturningStart"},
         {"BM_ApplicationLoadLibrariesAndExit"}},
        {"Main menu's first opening / a later one", {"BM_MainMenuFirstOpening"}, {"BM_MainMenuLaterOpening"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    (void)listingService()->stop();
    std::error_code ignored;
    std::filesystem::remove_all(quelmo::test::testHome(), ignored);
    return 0;
}
