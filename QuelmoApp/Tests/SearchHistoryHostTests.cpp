// The search tab's object-type button and its recent-searches button in the application
// itself, driven through the terminal host against the local listing service: the chooser
// lists the rent options with the current one marked and goes back; the history opens, and
// after two searches shows both, newest first.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::runAuditedScript;

using SearchHistoryProgram = quelmoapptest::SearchTabWalk;

TEST_F(SearchHistoryProgram, TheObjectTypeButtonListsTheOptionsMarkedAndRecentSearchesOpensTheHistory) {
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

TEST_F(SearchHistoryProgram, TwoSearchesShowAsTwoCardsNewestFirst) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto shot = (home / "history-cards.png").string();
    const auto script = (home / "two-searches.txt").string();
    // Belasco to rent from the picker, its results, then the same place to buy.
    std::ofstream(script) << "tab 1\ntap 7\ntype 2 Bel\nwait-for Belasco, Place\ntap 4\ntap \"Continue\"\n"
                             "wait-for Show 7 results\ntap 22\nwait-for results\nback\ntap 5\nwait-for Price\n"
                             "tap 22\nwait-for results\nback\ntap \"Recent searches\"\nwait-for History\nscreenshot "
                          << shot << "\nquit\n";
    auto run = runAuditedScript(script, service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    const auto history = run.output.substr(run.output.find("> tap \"Recent searches\""));
    const auto buy = history.find("Search · Buy, Flat · Any type · Belasco · Price");
    const auto rent = history.find("Search · Rent, Flat or house · Any type · Belasco · Rent");
    ASSERT_NE(buy, std::string::npos) << history;
    ASSERT_NE(rent, std::string::npos) << history;
    EXPECT_LT(buy, rent) << "the newest search first\n" << history;
    EXPECT_NE(history.find("rows 1–2 of 2"), std::string::npos) << history;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
