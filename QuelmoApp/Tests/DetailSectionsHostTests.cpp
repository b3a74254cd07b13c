// The detail page's lower sections in the application itself, in German,
// driven through the terminal host against the local listing service: a
// person opens a listing described in French, has the description translated
// on the device, reads on through the tips and tools, the fraud warnings and
// the ad number, and reports the listing in the in-app browser.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::elementNumberMatching;
using quelmoapptest::homePath;
using quelmoapptest::runQuelmoApp;
using quelmoapptest::writeScript;

// Described in French only, so a German application offers the translation.
constexpr const char* kFrenchListing = "3000000221";

quelmo::test::ChildRun runInGerman(const std::string& script, const std::string& apiBaseUrl) {
    return runQuelmoApp({"--audit", "--language", "de", "--script", script}, apiBaseUrl);
}

using DetailSectionsProgram = quelmoapptest::HostWalk;

TEST_F(DetailSectionsProgram, APersonTranslatesAFrenchDescriptionReadsOnAndReportsTheListing) {
    const std::string link = std::string("link https://www.quelmo.test/web/de/rent/") + kFrenchListing + "\n";
    const auto shot = homePath("translated.png");
    // First the page as it opens, to learn the number of its list.
    auto look = runInGerman(writeScript("look.txt", link + "wait-for zur Miete\nquit\n"), service->baseURL());
    ASSERT_EQ(look.exitStatus, 0) << look.output;
    const auto list = elementNumberMatching(look.output, "link", "list\\]");
    ASSERT_FALSE(list.empty()) << look.output;
    const std::string scroll = "scroll " + list + " down\n";

    // The second detail page of the installation points at the heart once; the person closes the tip.
    const std::string walk = link +
                             "wait-for Tippen Sie auf das Herz, um dieses Inserat in Ihrer Merkliste zu behalten.\n"
                             "tap \"Schliessen\"\n" +
                             scroll + scroll +
                             "expect Beschreibung\n"
                             "expect Bien entretenu\n"
                             "tap \"Übersetzen\"\n"
                             // The language model downloads in two seconds.
                             "wait 3\n"
                             "expect [fr→de]\n"
                             "expect Original anzeigen\n"
                             "screenshot " +
                             shot + "\n" + scroll + scroll +
                             "expect Tipps und Tools\n"
                             "expect Gemeindeinfo\n" +
                             scroll + scroll + scroll + scroll +
                             "expect Schützen Sie sich vor Betrug\n"
                             "expect Zahlen Sie nie eine Kaution\n"
                             "expect Bleiben Sie auf der Plattform in Kontakt\n"
                             "expect Inseratnummer\n"
                             "expect " +
                             kFrenchListing +
                             "\n"
                             "tap \"Inserat melden\"\n"
                             "wait-for reportFraud=true\n"
                             "expect Fertig\n"
                             "quit\n";
    auto run = runInGerman(writeScript("walk.txt", walk), service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    // The report page continues the listing's page with the fraud report's query.
    EXPECT_NE(run.output.find("/mieten/3000000221?reportFraud=true&utm_source=qel&utm_medium=ios-qmref"
                              "&utm_campaign=l-de!fraud&in-app-qm=ios"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
