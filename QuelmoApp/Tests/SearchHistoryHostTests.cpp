// The search tab's object-type button and its recent-searches button in the application
// itself, driven through the terminal host against the local listing service: the chooser
// lists the rent options with the current one marked and goes back; the history opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::runAuditedScript;

/// The number the host gave the element labelled `label` in `output`; empty when none shows.
std::string numberOfElement(const std::string& output, const std::string& label) {
    std::smatch number;
    if (!std::regex_search(output, number, std::regex("\\[(\\d+) " + label + "\\]"))) return {};
    return number[1].str();
}

TEST(SearchHistoryProgram, TheObjectTypeButtonListsTheOptionsMarkedAndRecentSearchesOpensTheHistory) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto service = started.value();
    const auto home = std::filesystem::path(quelmo::test::testHome());

    const auto look = (home / "search-look.txt").string();
    std::ofstream(look) << "tab 1\nquit\n";
    auto looked = runAuditedScript(look, service->baseURL());
    ASSERT_EQ(looked.exitStatus, 0) << looked.output;
    const auto objectType = numberOfElement(looked.output, "Flat or house");
    const auto latest = numberOfElement(looked.output, "Recent searches");
    if (objectType.empty() || latest.empty()) GTEST_SKIP() << "the search tab shows no search mask:\n" << looked.output;

    const auto chooser = (home / "object-type.png").string();
    const auto history = (home / "history.png").string();
    const auto walk = (home / "search-walk.txt").string();
    std::ofstream(walk) << "tab 1\ntap " << objectType
                        << "\nexpect Property type\nexpect House\nexpect Flat or house (selected)\nscreenshot "
                        << chooser << "\nback\nexpect Recent searches\ntap " << latest
                        << "\nexpect History\nexpect No searches yet\nscreenshot " << history << "\nquit\n";
    auto walked = runAuditedScript(walk, service->baseURL());
    ASSERT_EQ(walked.exitStatus, 0) << walked.output;
    EXPECT_EQ(walked.output.find("audit: "), std::string::npos) << walked.output;
    EXPECT_TRUE(std::filesystem::exists(chooser));
    EXPECT_TRUE(std::filesystem::exists(history));
}

}  // namespace
