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
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"
#include "bench/RatioReporter.hpp"

extern char** environ;

namespace {

struct Run {
    bool started = false;
    bool printed = false;  // something reached standard output
    double seconds = 0;    // from the spawn to the first output (or to the exit when none came)
};

// Starts the program with `environment` added, standard input empty, and times it until its
// first output on standard output, then lets it finish.
Run timedStart(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    Run run;
    int out[2];
    if (::pipe(out) != 0) return run;
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    envText.insert(envText.end(), environment.begin(), environment.end());
    std::vector<char*> envp, argv;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const auto begin = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    run.started = true;
    char buffer[4096];
    ssize_t read = 0;
    while ((read = ::read(out[0], buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    run.printed = read > 0;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    while (::read(out[0], buffer, sizeof buffer) > 0) {
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!run.printed) {
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    return run;
}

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
    if (!info.environmentValue("QUELMO_BIN_DIR")) info.setEnvironmentOverride("QUELMO_BIN_DIR", QUELMO_BENCH_BIN_DIR);
    if (!info.environmentValue("QUELMO_SOURCE_DIR"))
        info.setEnvironmentOverride("QUELMO_SOURCE_DIR", QUELMO_BENCH_SOURCE_DIR);
    quelmo::test::prepareProcess();
    quelmo::bench::RatioReporter reporter({
        {"Host start to first screen / loading its libraries", {"BM_HostToFirstScreen"}, {"BM_LoadLibrariesAndExit"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quelmo::test::testHome(), ignored);
    return 0;
}
