// The more tab in the application itself, driven through the terminal host by
// scripts against the local listing service: a person opens the menu, opens a
// legal page in the card and closes it, then asks for the feedback mail and
// cancels it; calculates from the menu, goes back and closes the calculator;
// follows the buttons that lead to the website; and shares the application from the menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::elementNumber;
using quelmoapptest::PhoneShot;
using quelmoapptest::runAuditedScript;

using MainMenuProgram = quelmoapptest::HostWalk;

TEST_F(MainMenuProgram, APersonOpensTheMenuALegalPageAndTheFeedbackMailAndCancelsIt) {
    const auto home = std::filesystem::path(quelmo::test::testHome());

    // The menu, its screenshot, and the numbers of the rows to tap.
    const auto shot = (home / "menu.png").string();
    const auto look = (home / "menu-look.txt").string();
    std::ofstream(look) << "tab 5\nexpect Place an ad\nexpect Send feedback\nexpect Legal notice\nscreenshot " << shot
                        << "\nquit\n";
    auto run = runAuditedScript(look, service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    const auto legal = elementNumber(run.output, "tab 5", "Legal notice");
    const auto feedback = elementNumber(run.output, "tab 5", "Send feedback");
    ASSERT_FALSE(legal.empty()) << run.output;
    ASSERT_FALSE(feedback.empty()) << run.output;

    // The rows' dark text shows on light rows from top to bottom of the list.
    const PhoneShot image(shot);
    ASSERT_TRUE(image.ok());
    const int dark = image.countIn(0, 0, 780, 1688 * 3 / 4,
                                   [](const PhoneShot::Pixel& p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; });
    EXPECT_GT(dark, 5000) << "the menu's rows show";

    // A legal row opens the browser page in the card, whose close button brings the menu back; the
    // feedback row opens the composer, whose cancel shows the failure alert.
    const auto walk = (home / "menu-walk.txt").string();
    const auto card = (home / "legal-card.png").string();
    std::ofstream(walk) << "tab 5\ntap " << legal << "\nexpect Refresh\nscreenshot " << card
                        << "\ntap 1\nexpect Legal notice\ntap " << feedback
                        << "\nwait-for Cancel\nexpect To: \nexpect Devicetype: \ntap 1\n"
                           "wait-for Your feedback was not sent.\nexpect Feedback\ntap 1\nexpect Send feedback\nquit\n";
    auto walked = runAuditedScript(walk, service->baseURL());
    ASSERT_EQ(walked.exitStatus, 0) << walked.output;
    // The card stands over the tabs, dimmed and blurred behind it: the bar's corner is no longer white,
    // while the card's own page is.
    const PhoneShot cardImage(card);
    ASSERT_TRUE(cardImage.ok());
    const auto corner = cardImage.pixel(4, 1688 - 4);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 200) << "the backdrop dims what is behind the card";
    EXPECT_EQ(cardImage.pixel(390, 1688 / 2), PhoneShot::white) << "the card's page";
    EXPECT_EQ(walked.output.find("audit: "), std::string::npos) << walked.output;
    EXPECT_EQ(walked.output.find("error"), std::string::npos) << walked.output;
}

/// The number of the first element on the screen printed after `command` whose label begins with `label`.
std::string elementNumberStartingWith(const std::string& output, const std::string& command, const std::string& label) {
    const auto from = output.find("> " + command);
    if (from == std::string::npos) return {};
    const auto after = output.substr(from);
    const auto at = after.find(" " + label);
    if (at == std::string::npos) return {};
    const auto open = after.rfind('[', at);
    return open == std::string::npos ? std::string() : after.substr(open + 1, at - open - 1);
}

TEST_F(MainMenuProgram, APersonCalculatesFromTheMenuGoesBackToTheFormAndClosesTheCalculator) {
    const auto home = std::filesystem::path(quelmo::test::testHome());

    // The numbers of the menu's row, then of the calculator's fields and button.
    const auto look = (home / "calculator-look.txt").string();
    std::ofstream(look) << "tab 5\nquit\n";
    auto menu = runAuditedScript(look, service->baseURL());
    ASSERT_EQ(menu.exitStatus, 0) << menu.output;
    const auto row = elementNumber(menu.output, "tab 5", "Affordability calculator");
    ASSERT_FALSE(row.empty()) << menu.output;
    std::ofstream(look) << "tab 5\ntap " << row << "\nexpect Calculate\nquit\n";
    auto form = runAuditedScript(look, service->baseURL());
    ASSERT_EQ(form.exitStatus, 0) << form.output;
    const auto opened = "tap " + row;
    const auto ownFunds = elementNumberStartingWith(form.output, opened, "field \"e.g. 200");
    const auto income = elementNumberStartingWith(form.output, opened, "field \"e.g. 120");
    const auto calculate = elementNumber(form.output, opened, "Calculate");
    ASSERT_FALSE(ownFunds.empty() || income.empty() || calculate.empty()) << form.output;

    // The result opens inside the card with Back beside Close; Back returns to the form as typed, whose
    // Close brings the menu back. Calculate is in reach while the keyboard still shows.
    const auto walk = (home / "calculator-walk.txt").string();
    std::ofstream(walk) << "tab 5\ntap " << row << "\nclear " << ownFunds << "\ntype " << ownFunds << " 200000\nclear "
                        << income << "\ntype " << income << " 150000\ntap " << calculate
                        << "\nwait-for Maximum purchase price\nexpect Share result\nquit\n";
    auto result = runAuditedScript(walk, service->baseURL());
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const auto calculated = "tap " + calculate;
    const auto back = elementNumber(result.output, calculated, "Back");
    const auto close = elementNumber(result.output, calculated, "Close");
    ASSERT_FALSE(back.empty()) << "the result page has a way back\n" << result.output;
    ASSERT_FALSE(close.empty()) << result.output;

    std::ofstream(walk) << "tab 5\ntap " << row << "\nclear " << ownFunds << "\ntype " << ownFunds << " 200000\nclear "
                        << income << "\ntype " << income << " 150000\nreturn\ntap " << calculate
                        << "\nwait-for Maximum purchase price\ntap " << back << "\nexpect Calculate\nexpect 200'000\n"
                        << "tap " << elementNumber(form.output, opened, "Close")
                        << "\nexpect Affordability calculator\nexpect Send feedback\nquit\n";
    auto walked = runAuditedScript(walk, service->baseURL());
    ASSERT_EQ(walked.exitStatus, 0) << walked.output;
    for (const auto* run : {&form, &result, &walked}) {
        EXPECT_EQ(run->output.find("audit: "), std::string::npos) << run->output;
        EXPECT_EQ(run->output.find("error"), std::string::npos) << run->output;
    }
}

/// The address the host printed as opened in answer to `command`, if any.
std::string openedAfter(const std::string& output, const std::string& command) {
    const auto from = output.find("> " + command + "\n");
    if (from == std::string::npos) return {};
    const auto answer = output.substr(from, output.find("\n> ", from + 1) - from);
    std::smatch opened;
    if (!std::regex_search(answer, opened, std::regex("\nopened (\\S+)\n"))) return {};
    return opened[1].str();
}

TEST_F(MainMenuProgram, TheButtonsThatLeadToTheWebsiteOpenItsPagesInTheBrowser) {
    const auto script = (std::filesystem::path(quelmo::test::testHome()) / "website.txt").string();
    std::ofstream(script) << "tab 5\ntap \"Place an ad\"\ntap \"Living blog\"\n"
                             "tab 4\ntap \"Create an ad\"\ntap \"My ads\"\nquit\n";
    auto run = runAuditedScript(script, service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    const std::pair<const char*, const char*> buttons[] = {
        {"tap \"Place an ad\"", "https://www.quelmo.test/en/advertise/"},
        {"tap \"Living blog\"", "http://blog.quelmo.example/en"},
        {"tap \"Create an ad\"", "https://www.quelmo.test/en/advertise?"},
        {"tap \"My ads\"", "https://www.quelmo.test/en/my-ads/"},
    };
    for (const auto& [command, page] : buttons)
        EXPECT_TRUE(openedAfter(run.output, command).starts_with(page)) << command << "\n" << run.output;
}

TEST_F(MainMenuProgram, APersonSharesTheAppFromTheMenuAndReadsTheSheetsChoices) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto shot = (home / "share.png").string();
    const auto script = (home / "share.txt").string();
    std::ofstream(script) << "tab 5\ntap \"Recommend the app\"\nexpect [1 Copy]\nexpect [2 Cancel]\nscreenshot "
                          << shot << "\ntap \"Cancel\"\nexpect Recommend the app\nquit\n";
    auto run = runAuditedScript(script, service->baseURL());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;

    // The sheet's titles are drawn where a person reads them: ink below the status bar, not white on white.
    const PhoneShot image(shot);
    ASSERT_TRUE(image.ok()) << run.output;
    const int ink =
        image.countIn(0, 100, 780, 1688, [](const PhoneShot::Pixel& p) { return p[0] + p[1] + p[2] < 3 * 160; });
    EXPECT_GT(ink, 800) << "the share sheet's titles show";
}

}  // namespace
