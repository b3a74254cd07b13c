// Test entry: prepares the process, runs the tests on the process's first
// thread (the main thread), then fails when work is still pending.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Platform/Foundation/Dispatch.hpp"
#include "TestSupport/ForkServer.hpp"
#include "TestSupport/Harness.hpp"

namespace {
class QuiescenceEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        auto failures = quelmo::test::runQuiescenceChecks();
        EXPECT_TRUE(failures.empty()) << "Work still pending after the tests:\n" << failures;
    }
};

bool listingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    }
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    // No test reaches a host but this machine, nor the programs it starts (they inherit it).
    ::setenv("QUELMO_NETWORK", "loopback", 1);
    quelmo::test::serveForksIfAsked(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (listingOnly(argc, argv)) return RUN_ALL_TESTS();
    quelmo::test::prepareProcess();
    // First of the checks: the queues are drained before anything else is inspected.
    quelmo::test::addQuiescenceCheck("platform queues", [] { return foundation::drainPlatformQueues(10); });
    ::testing::AddGlobalTestEnvironment(new QuiescenceEnvironment());
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    if (rc == 0 && !std::getenv("QUELMO_KEEP_TEST_HOME")) std::filesystem::remove_all(quelmo::test::testHome(), ec);
    return rc;
}
