// The insertion tab in the application itself, driven through the terminal
// host by a script against the local listing service: a person opens the tab,
// reads the offer, sees both buttons and taps one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::runAuditedScript;

using InsertTabProgram = quelmoapptest::HostWalk;

TEST_F(InsertTabProgram, APersonOpensTheInsertionTabReadsTheOfferAndTapsItsButton) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto shot = (home / "insert-tab.png").string();
    const auto look = (home / "insert-look.txt").string();
    std::ofstream(look) << "tab 4\n"
                           "expect Our offer\n"
                           "expect Create an ad\n"
                           "expect My ads\n"
                           "screenshot "
                        << shot << "\nquit\n";
    auto run = runAuditedScript(look, service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;

    // The create button is magenta across the lower part of the page, above the tab bar.
    const quelmoapptest::PhoneShot image(shot);
    ASSERT_TRUE(image.ok());
    const int magenta = image.countIn(0, 1688 / 2, 780, 1688, [](const quelmoapptest::PhoneShot::Pixel& p) {
        return p[0] > p[1] + 120 && p[2] > p[1] + 40;
    });
    EXPECT_GT(magenta, 20000) << "the create-ad button shows";

    // The button's number on the printed screen, then a second walk that taps it.
    const auto create = quelmoapptest::elementNumber(run.output, "tab 4", "Create an ad");
    ASSERT_FALSE(create.empty()) << run.output;
    const auto tap = (home / "insert-tap.txt").string();
    std::ofstream(tap) << "tab 4\ntap " << create << "\nexpect My ads\nquit\n";
    auto tapped = runAuditedScript(tap, service->baseURL());
    ASSERT_EQ(tapped.exitStatus, 0) << tapped.output;
    EXPECT_EQ(tapped.output.find("error"), std::string::npos) << tapped.output;
}

}  // namespace
