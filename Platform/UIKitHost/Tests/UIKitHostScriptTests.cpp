#include <gtest/gtest.h>

#include "Platform/UIKitHost/Tests/UIHostProcess.hpp"

namespace {

using uikithost::test::runDemoHost;

TEST(UIKitHostScript, Placeholder) {
    auto run = runDemoHost({"--manual-clock"}, "quit\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    std::cout << run.output;
}

}  // namespace
