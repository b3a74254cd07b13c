// The application itself in the terminal host, driven by a script against the
// local listing service: it launches on its five tabs, a person moves between
// them, it goes to the background and back, and it ends cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::PhoneShot;
using quelmoapptest::runQuelmoApp;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

using QuelmoAppProgram = quelmoapptest::HostWalk;

TEST_F(QuelmoAppProgram, LaunchesRunsTheLifecycleAndEndsCleanly) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto script = (home / "lifecycle.txt").string();
    std::ofstream(script) << "background\nforeground\nquit\n";

    auto run = runQuelmoApp({"--script", script}, service->baseURL());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.output.find("> foreground"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    // The map key is a build setting that no output or log line shows.
    const auto log = fileText(home / "Library" / "Logs" / "QuelmoApp.log");
    for (const auto& text : {run.output, log}) EXPECT_EQ(text.find("devMapsKey"), std::string::npos);
}

TEST_F(QuelmoAppProgram, OpensOnItsFiveTabsInEachLanguageAndShowsTheChosenTab) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    struct Case {
        std::string language;
        std::string tabs;
        std::string alertsTabs;
    };
    const Case cases[] = {
        {"en", "[1 *Search*]  [2 Watchlist]  [3 Alerts]  [4 Advertise]  [5 More]",
         "[1 Search]  [2 Watchlist]  [3 *Alerts*]  [4 Advertise]  [5 More]"},
        {"de", "[1 *Suchen*]  [2 Merkliste]  [3 Suchabos]  [4 Inserieren]  [5 Mehr]",
         "[1 Suchen]  [2 Merkliste]  [3 *Suchabos*]  [4 Inserieren]  [5 Mehr]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const auto shot = (home / ("alerts-" + c.language + ".png")).string();
        const auto script = (home / ("tabs-" + c.language + ".txt")).string();
        // The search tab opens on the search form, whose controls come first: its tab is the chosen one.
        const auto chosen = c.tabs.substr(3, c.tabs.find(']') - 3) + "]";
        std::ofstream(script) << "expect " << chosen << "\ntab 3\nexpect " << c.alertsTabs << "\nscreenshot " << shot
                              << "\nquit\n";
        auto run = runQuelmoApp({"--audit", "--language", c.language, "--script", script}, service->baseURL());
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        // The screen alone: no console or log line among the printed screens.
        // The first run shows the search form; later ones the start screen the fetched flag turns on.
        EXPECT_TRUE(run.output.starts_with("[1 ") ||
                    run.output.starts_with(c.tabs.substr(4, c.tabs.find('*', 4) - 4) + "\ntabs:  " + c.tabs))
            << run.output;
        const PhoneShot image(shot);
        ASSERT_TRUE(image.ok());
        // The tab bar is white, from its hairline to the bottom edge.
        EXPECT_EQ(image.pixel(10, 1680), PhoneShot::white);
        EXPECT_EQ(image.pixel(770, 1560), PhoneShot::white);
        // A grey hairline tops the bar.
        const int hairlines = image.countIn(200, 1400, 201, 1600, [](const PhoneShot::Pixel& p) {
            const auto [low, high] = std::minmax({p[0], p[1], p[2]});
            return high <= 240 && low >= 160 && high - low <= 16;
        });
        EXPECT_GE(hairlines, 1);
        EXPECT_LE(hairlines, 3) << "a hairline, not a band";
        // The chosen tab alone is drawn in the brand's magenta.
        auto magentaIn = [&](int left, int right) {
            return image.countIn(left, 1530, right, 1630, PhoneShot::magenta);
        };
        EXPECT_GT(magentaIn(312, 468), 100);
        EXPECT_EQ(magentaIn(0, 156), 0);
    }
}

TEST_F(QuelmoAppProgram, TheAlertsQuickActionOpensTheAlertsTab) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto script = (home / "shortcut.txt").string();
    const auto screenshot = home / "alerts-quick-action.png";
    std::ofstream(script) << "tab 5\nshortcut ShortcutItemTypeSearchSubscription\nscreenshot " << screenshot.string()
                          << "\nquit\n";

    auto run = runQuelmoApp({"--script", script}, service->baseURL());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(run.timedOut);
    // What the host printed for the quick action: its answer, then the screen.
    const auto start = run.output.find("> shortcut ShortcutItemTypeSearchSubscription\n");
    ASSERT_NE(start, std::string::npos) << run.output;
    const auto answer = run.output.substr(start, run.output.find("\n> ", start + 1) - start);
    EXPECT_NE(answer.find("performed quick action ShortcutItemTypeSearchSubscription\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("[3 *Alerts*]"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("*More*"), std::string::npos) << answer;
    EXPECT_EQ(fileText(screenshot).substr(0, 4), "\x89PNG");
}

TEST_F(QuelmoAppProgram, ALinkToAListingOpensItsPageOverTheSearchTabAndDoneClosesIt) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto shot = (home / "link.png").string();
    const auto script = (home / "link.txt").string();
    // The link is tapped in another application while this one is in front. Links of other
    // senders (another host, plain http) are declined first and open nothing.
    const std::string link = "https://www.quelmo.test/web/en/rent/3000000001";
    const std::string foreign = "https://evil.example/web/en/rent/3000000001";
    const std::string plain = service->baseURL() + "/web/en/rent/3000000001";
    std::ofstream(script) << "link " << foreign << "\nlink " << plain << "\nlink " << link << "\n"
                          << "expect [1 Done]\nexpect Main information\nscreenshot " << shot << "\ntap 1\n"
                          << "expect *Search*]\nquit\n";
    auto run = runQuelmoApp({"--audit", "--script", script}, service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("the application declined " + foreign), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the application declined " + plain), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("continued " + link), std::string::npos) << run.output;

    const PhoneShot image(shot);
    ASSERT_TRUE(image.ok());
    auto light = [](const PhoneShot::Pixel& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    // The listing's picture runs under the transparent bar, with Done light in its leading corner.
    EXPECT_NE(image.pixel(390, 300), PhoneShot::white) << "the picture under the bar";
    EXPECT_GT(image.countIn(0, 100, 200, 180, light), 100) << "the Done button";
    // The page covers the screen: its sections and its contact bar, no tab bar underneath.
    const auto from = run.output.find("continued " + link);
    const auto page = run.output.substr(from, run.output.find("> expect", from) - from);
    EXPECT_EQ(page.find("tabs:"), std::string::npos) << "the tab bar shows through: " << page;
    EXPECT_NE(page.find(" Message]"), std::string::npos) << page;
}

// What the application and its SDKs keep in the home (logs, the SDKs' state and sinks, the
// identifier for vendor, the restoration archive, the store, the defaults, caches) is the user's
// alone, whatever the umask: after a walk through the application every file is 0600 and every
// folder 0700.
TEST_F(QuelmoAppProgram, AfterAWalkEveryFileInTheHomeIsTheUsersAlone) {
    const auto testHome = std::filesystem::path(quelmo::test::testHome());
    const auto home = testHome / "walked-home";
    const auto script = (testHome / "walk.txt").string();
    std::ofstream(script) << "tap 2\ntap 3\ntap 5\ntap 1\nbackground\n"
                          << "link https://www.quelmo.test/web/en/rent/3000000001\nforeground\n"
                          << "expect [1 Done]\ntap 1\nbackground\nforeground\nquit\n";
    std::vector<std::string> argv{quelmo::test::binaryDirectory() + "/QuelmoApp", "--script", script};
    quelmo::test::ChildOptions options;
    options.environment = {"apiBaseUrl=" + service->baseURL(), "QUELMO_HOME=" + home.string()};
    options.noInput = true;
    const auto run = quelmo::test::runChild(argv, {}, options);
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    namespace fs = std::filesystem;
    auto mode = [](const fs::path& path) {
        return static_cast<unsigned>(fs::symlink_status(path).permissions() & fs::perms::mask);
    };
    std::vector<std::string> open;
    std::set<std::string> seen;
    EXPECT_EQ(mode(home), 0700u);
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        const auto relative = fs::relative(entry.path(), home).string();
        seen.insert(relative);
        const unsigned wanted = entry.is_directory() ? 0700u : 0600u;
        if (mode(entry.path()) != wanted) {
            char text[8];
            std::snprintf(text, sizeof text, "%03o", mode(entry.path()));
            open.push_back(relative + " " + text);
        }
    }
    EXPECT_TRUE(open.empty()) << ::testing::PrintToString(open);
    // The walk reached the files this is about.
    for (const char* kept : {"Library/identifierForVendor", "Library/Logs/QuelmoApp.log",
                             "Library/SDKs/RemoteConfig.json", "Documents/ObjectData.sqlite"}) {
        EXPECT_TRUE(seen.count(kept)) << kept << " in " << ::testing::PrintToString(seen);
    }
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& name) {
        return name.starts_with("Library/SDKSinks/") && name.ends_with(".jsonl");
    })) << ::testing::PrintToString(seen);
}

// In German the page's bar button is the platform's German "Fertig", and it closes the page.
TEST_F(QuelmoAppProgram, InGermanTheLinkedPagesDoneButtonIsFertig) {
    const auto script = (std::filesystem::path(quelmo::test::testHome()) / "link-de.txt").string();
    // From the background, the link brings the application to the front.
    std::ofstream(script) << "background\nlink https://www.quelmo.test/web/de/rent/3000000001\n"
                          << "expect [1 Fertig]\nexpect Hauptangaben\ntap 1\nexpect *Suchen*]\nquit\n";
    auto run = runQuelmoApp({"--language", "de", "--audit", "--script", script}, service->baseURL());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
}

}  // namespace
