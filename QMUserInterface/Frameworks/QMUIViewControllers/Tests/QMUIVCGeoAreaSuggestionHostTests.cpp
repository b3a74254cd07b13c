// The location suggestion program (the README's main command) driven through
// the terminal host with a script, against the local listing service.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

extern char** environ;

namespace {

struct LocationProgramRun {
    int exitStatus = -1;
    std::string output;
};

/// Reads `fd` until end of file or until `limit` passes.
std::string readLocationProgramOutput(int fd, std::chrono::seconds limit) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        auto n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

/// Runs the program with the host's options; its output, stdout and stderr together.
LocationProgramRun runLocationSuggestionProgram(const std::vector<std::string>& arguments,
                                                const std::string& apiBaseUrl) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> argv{quelmo::test::binaryDirectory() + "/quelmo-demo"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> rawArguments;
    for (auto& a : argv) rawArguments.push_back(a.data());
    rawArguments.push_back(nullptr);
    std::vector<std::string> environment{"apiBaseUrl=" + apiBaseUrl,
                                         "QUELMO_MAIN_BUNDLE=" + quelmo::test::sourcePath("QuelmoApp/Resources")};
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        if (entry.rfind("apiBaseUrl=", 0) != 0 && entry.rfind("QUELMO_MAIN_BUNDLE=", 0) != 0)
            environment.emplace_back(entry);
    }
    std::vector<char*> rawEnvironment;
    for (auto& e : environment) rawEnvironment.push_back(e.data());
    rawEnvironment.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, rawArguments[0], &actions, nullptr, rawArguments.data(), rawEnvironment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    LocationProgramRun run;
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    run.output = readLocationProgramOutput(out[0], std::chrono::seconds(120));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string outputAfterCommand(const std::string& output, const std::string& command) {
    auto at = output.find("> " + command + "\n");
    return at == std::string::npos ? std::string() : output.substr(at);
}

TEST(LocationSuggestionProgram, APersonTypesAPlaceAddsASuggestionAndComesBackWithIt) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto service = started.value();
    auto script = (std::filesystem::path(quelmo::test::testHome()) / "locations.txt").string();
    std::ofstream(script) << "expect Aktueller Standort\n"
                             "type 2 Bel\n"
                             "expect Belasco \xc2\xb7 Ort\n"
                             "tap 7\n"
                             "expect [3 list]  rows 1\xe2\x80\x93"
                             "1 of 1\n"
                             "tap 1\n"
                             "expect Locations: Belasco\n"
                             "quit\n";
    auto run = runLocationSuggestionProgram({"--script", script, "--language", "de"}, service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(outputAfterCommand(run.output, "type 2 Bel").find("[2 field \"Ort, PLZ, Region\" = \"Bel\"]"),
              std::string::npos)
        << run.output;
    EXPECT_NE(outputAfterCommand(run.output, "tap 1").find("Locations: Belasco"), std::string::npos) << run.output;
}

}  // namespace
