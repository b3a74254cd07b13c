// The search tab's object-type button and its recent-searches button in the application
// itself, driven through the terminal host against the local listing service: the chooser
// lists the rent options with the current one marked and goes back; the history opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::runAuditedScript;

TEST(SearchHistoryProgram, TheObjectTypeButtonListsTheOptionsMarkedAndRecentSearchesOpensTheHistory) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto service = started.value();
    quelmoapptest::setRemoteEntries(*service, {{"newStartScreenEnabled", "false"}});
    const auto home = std::filesystem::path(quelmo::test::testHome());

    // The first start shows the privacy notice in place of the title row with its
    // recent-searches button; from the next start on the title row shows.
    const auto first = (home / "search-first.txt").string();
    std::ofstream(first) << "tab 1\nexpect We have updated our privacy policy.\nquit\n";
    auto firstRun = runAuditedScript(first, service->baseURL());
    ASSERT_EQ(firstRun.exitStatus, 0) << firstRun.output;

    const auto chooser = (home / "object-type.png").string();
    const auto history = (home / "history.png").string();
    const auto walk = (home / "search-walk.txt").string();
    std::ofstream(walk) << "tab 1\ntap \"Flat or house\"\nexpect Property type\nexpect House\n"
                           "expect Flat or house (selected)\nscreenshot "
                        << chooser << "\nback\nexpect Recent searches\ntap \"Recent searches\"\n"
                        << "expect History\nexpect No searches yet\nscreenshot " << history << "\nquit\n";
    auto walked = runAuditedScript(walk, service->baseURL());
    ASSERT_EQ(walked.exitStatus, 0) << walked.output;
    EXPECT_EQ(walked.output.find("audit: "), std::string::npos) << walked.output;
    EXPECT_TRUE(std::filesystem::exists(chooser));
    EXPECT_TRUE(std::filesystem::exists(history));
}

}  // namespace
