// The application itself in the terminal host, driven by a script against the
// local listing service: it launches, goes to the background and back, and
// ends cleanly.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

TEST(QuelmoAppProgram, TheAlertsQuickActionOpensTheAlertsTab) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto service = started.value();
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
    EXPECT_TRUE(service->stop().ok());
}

}  // namespace
