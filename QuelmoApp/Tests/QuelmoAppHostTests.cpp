// The application itself in the terminal host, driven by a script against the
// local listing service: it launches on its five tabs, a person moves between
// them, it goes to the background and back, and it ends cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/UIKit/UIImage.hpp"
#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

quelmo::test::ChildRun runQuelmoApp(const std::vector<std::string>& arguments, const std::string& apiBaseUrl) {
    std::vector<std::string> argv{quelmo::test::binaryDirectory() + "/QuelmoApp"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    quelmo::test::ChildOptions options;
    options.environment = {"apiBaseUrl=" + apiBaseUrl, "QUELMO_HOME=" + quelmo::test::testHome()};
    options.noInput = true;
    return quelmo::test::runChild(argv, {}, options);
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(QuelmoAppProgram, LaunchesRunsTheLifecycleAndEndsCleanly) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto service = started.value();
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
    EXPECT_TRUE(service->stop().ok());
}

TEST(QuelmoAppProgram, OpensOnItsFiveTabsInEachLanguageAndShowsTheChosenTab) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto service = started.value();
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
        std::ofstream(script) << "expect " << c.tabs << "\ntab 3\nexpect " << c.alertsTabs << "\nscreenshot " << shot
                              << "\nquit\n";
        auto run = runQuelmoApp({"--audit", "--language", c.language, "--script", script}, service->baseURL());
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        // The screen alone: no console or log line among the printed screens.
        EXPECT_TRUE(run.output.starts_with(c.tabs.substr(4, c.tabs.find('*', 4) - 4) + "\ntabs:  " + c.tabs))
            << run.output;
        const auto image = uikit::UIImage::imageWithContentsOfFile(shot);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->pixelWidth(), 780u);
        ASSERT_EQ(image->pixelHeight(), 1688u);
        // The tab bar is white, from its hairline to the bottom edge.
        const auto& rgba = image->rgba();
        auto pixel = [&](int x, int y) {
            const auto at = (static_cast<std::size_t>(y) * 780 + static_cast<std::size_t>(x)) * 4;
            return std::array<int, 3>{rgba[at], rgba[at + 1], rgba[at + 2]};
        };
        EXPECT_EQ(pixel(10, 1680), (std::array<int, 3>{255, 255, 255}));
        EXPECT_EQ(pixel(770, 1560), (std::array<int, 3>{255, 255, 255}));
        // A grey hairline tops the bar.
        int hairlines = 0;
        for (int y = 1400; y < 1600; ++y) {
            const auto p = pixel(200, y);
            const auto [low, high] = std::minmax({p[0], p[1], p[2]});
            if (high <= 240 && low >= 160 && high - low <= 16) ++hairlines;
        }
        EXPECT_GE(hairlines, 1);
        EXPECT_LE(hairlines, 3) << "a hairline, not a band";
        // The chosen tab alone is drawn in the brand's magenta.
        auto magentaIn = [&](int left, int right) {
            int count = 0;
            for (int y = 1530; y < 1630; ++y) {
                for (int x = left; x < right; ++x) {
                    const auto p = pixel(x, y);
                    if (p[0] > p[1] + 80 && p[2] > p[1] + 20) ++count;
                }
            }
            return count;
        };
        EXPECT_GT(magentaIn(312, 468), 100);
        EXPECT_EQ(magentaIn(0, 156), 0);
    }
    EXPECT_TRUE(service->stop().ok());
}

}  // namespace
