// The launcher runs a test case in a process forked by the program's fork
// server and ends as that process ended. The probes below are disabled, so
// only these tests run them, through the launcher, as CTest would.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using quelmo::test::ChildOptions;
using quelmo::test::ChildProcess;

TEST(ForkServerProbe, DISABLED_EndsWithExitCodeThree) {
    std::fflush(stdout);
    std::_Exit(3);
}

TEST(ForkServerProbe, DISABLED_Aborts) { std::abort(); }

TEST(ForkServerProbe, DISABLED_PrintsItsProcess) {
    std::printf("probe-pid %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
}

TEST(ForkServerProbe, DISABLED_PrintsItsProcessAndWaits) {
    std::printf("probe-pid %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

std::unique_ptr<ChildProcess> launch(const std::string& probe, bool forking = true) {
    const auto program = std::filesystem::read_symlink("/proc/self/exe").string();
    ChildOptions options;
    options.noInput = true;
    // The probes' homes go inside this test's own, which goes when it passes.
    // Appended rather than "literal" + text, which GCC 12 misreads at -O2.
    options.environment = {std::string("QUELMO_TEST_HOME_ROOT=").append(quelmo::test::testHome())};
    if (forking) {
        options.dropEnvironment = {"QUELMO_TEST_FORK"};
    } else {
        options.environment.emplace_back("QUELMO_TEST_FORK=0");
    }
    return ChildProcess::start({quelmo::test::binaryDirectory() + "/quelmo-test-launch", program,
                                "--gtest_also_run_disabled_tests", std::string("--gtest_filter=ForkServerProbe.").append(probe)},
                               options);
}

std::chrono::steady_clock::time_point deadline() { return std::chrono::steady_clock::now() + quelmo::test::waitLimit; }

// The probe's process id as it printed it.
std::optional<int> probePid(ChildProcess& child) {
    if (!child.waitForOutput("probe-pid ", deadline())) return std::nullopt;
    auto line = child.nextLine(deadline());
    if (!line) return std::nullopt;
    return std::atoi(line->c_str());
}

TEST(ForkServer, TheLauncherEndsAsItsTestEnded) {
    struct Case {
        const char* probe;
        int status;  // -1: ended by a signal
    };
    for (const Case& c : {Case{"DISABLED_PrintsItsProcess", 0}, Case{"DISABLED_EndsWithExitCodeThree", 3},
                          Case{"DISABLED_Aborts", -1}}) {
        SCOPED_TRACE(c.probe);
        auto child = launch(c.probe);
        ASSERT_TRUE(child);
        auto status = child->wait(deadline());
        ASSERT_TRUE(status.has_value()) << child->output();
        EXPECT_EQ(*status, c.status) << child->output();
    }
}

TEST(ForkServer, EachTestRunsInAFreshProcessOtherThanTheLaunchers) {
    auto first = launch("DISABLED_PrintsItsProcess");
    auto second = launch("DISABLED_PrintsItsProcess");
    ASSERT_TRUE(first && second);
    auto firstPid = probePid(*first);
    auto secondPid = probePid(*second);
    ASSERT_TRUE(firstPid && secondPid) << first->output() << second->output();
    EXPECT_NE(*firstPid, *secondPid);
    EXPECT_NE(*firstPid, first->pid());
    EXPECT_NE(*secondPid, second->pid());
    EXPECT_NE(*firstPid, static_cast<int>(::getpid()));
    EXPECT_EQ(first->wait(deadline()), 0);
    EXPECT_EQ(second->wait(deadline()), 0);
}

TEST(ForkServer, ATestWhoseLauncherIsKilledIsKilledToo) {
    auto child = launch("DISABLED_PrintsItsProcessAndWaits");
    ASSERT_TRUE(child);
    auto pid = probePid(*child);
    ASSERT_TRUE(pid) << child->output();
    ASSERT_NE(*pid, child->pid());
    child->kill();
    EXPECT_TRUE(quelmo::test::waitUntil([&] { return ::kill(*pid, 0) != 0; })) << "the test process still runs";
}

TEST(ForkServer, WithForkingOffTheProgramRunsInTheLaunchersOwnProcess) {
    auto child = launch("DISABLED_PrintsItsProcess", false);
    ASSERT_TRUE(child);
    auto pid = probePid(*child);
    ASSERT_TRUE(pid) << child->output();
    EXPECT_EQ(*pid, child->pid());
    EXPECT_EQ(child->wait(deadline()), 0);
}

}  // namespace
