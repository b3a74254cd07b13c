/*
 * Gives a test process its own home folder and a manual clock, and collects checks for work left
 * pending. The home and the checks share one State behind a mutex; prepareProcess fills in the
 * home once, and testHome calls it on demand.
 */
#include "TestSupport/Harness.hpp"

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"

namespace quelmo::test {

namespace {
struct State {
    std::mutex mutex;
    std::string home;
    std::vector<std::pair<std::string, std::function<std::string()>>> checks;
};
// Allocated and not freed, so it can still be used while other static objects are destroyed at
// exit.
State& state() {
    static auto* s = new State();
    return *s;
}
}  // namespace

void prepareProcess() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.home.empty()) return;
    auto& info = foundation::ProcessInfo::processInfo();
    std::string root = info.environmentValue("QUELMO_TEST_HOME_ROOT").value_or(std::filesystem::temp_directory_path());
    std::filesystem::create_directories(root);
    std::string pattern = root + "/home-XXXXXX";
    // mkdtemp writes the chosen name over the X's in `pattern`, which is the finished path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) foundation::fatalError("cannot create a test home under " + root);
    s.home = pattern;
    info.setEnvironmentOverride("QUELMO_HOME", s.home);
}

const std::string& testHome() {
    // Runs before the reference is taken; the home does not change once set, so reading it needs
    // no lock.
    prepareProcess();
    return state().home;
}

std::string sourcePath(const std::string& relative) {
    auto root = foundation::ProcessInfo::processInfo().environmentValue("QUELMO_SOURCE_DIR").value_or(".");
    return root + "/" + relative;
}

std::string binaryDirectory() {
    return foundation::ProcessInfo::processInfo().environmentValue("QUELMO_BIN_DIR").value_or(".");
}

void addQuiescenceCheck(std::string name, std::function<std::string()> check) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.checks.emplace_back(std::move(name), std::move(check));
}

foundation::ManualClock& useManualClock() {
    static foundation::ManualClock* clock = [] {
        auto manual = std::make_shared<foundation::ManualClock>();
        foundation::Clock::install(manual);
        return manual.get();
    }();
    return *clock;
}

std::string runQuiescenceChecks() {
    std::vector<std::pair<std::string, std::function<std::string()>>> checks;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // Copied so that the checks run without the mutex: one that calls addQuiescenceCheck would
        // otherwise deadlock.
        checks = s.checks;
    }
    std::string failures;
    for (auto& [name, check] : checks) {
        auto pending = check();
        if (!pending.empty()) failures += name + ": " + pending + "\n";
    }
    return failures;
}

}  // namespace quelmo::test
