#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/Data.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKitHost/Tests/UIHostProcess.hpp"
#include "TestSupport/LoopbackListener.hpp"

namespace {

using uikithost::test::HostTerminal;
using uikithost::test::HostTmuxSession;
using uikithost::test::runDemoHost;

std::string writeHostScript(const std::string& name, const std::string& text) {
    auto path = std::filesystem::path(quelmo::test::testHome()) / name;
    std::ofstream(path) << text;
    return path.string();
}

bool hostOutputHas(const std::string& output, const std::string& text) {
    return output.find(text) != std::string::npos;
}

// The output after the script line `command` was echoed.
std::string hostOutputAfter(const std::string& output, const std::string& command) {
    auto at = output.find("> " + command + "\n");
    return at == std::string::npos ? std::string() : output.substr(at);
}

TEST(UIKitHostScript, DrivesTheDemoThroughNavigationTheTableATextFieldAndAnAlert) {
    // The folder does not exist yet: the first screenshot makes it.
    auto shots = std::filesystem::path(quelmo::test::testHome()) / "shots";
    auto script = writeHostScript("walk.txt",
                                  "# the listings tab first\n"
                                  "expect rows 1\xe2\x80\x93"
                                  "16 of 50\n"
                                  "expect [19 Watchlist (3)]\n"
                                  "tap 8\n"
                                  "expect # Apartment 7\n"
                                  "type 2 Sunny\n"
                                  "tap 4\n"
                                  "tap 1\n"
                                  "screenshot listing.png\n"
                                  "back\n"
                                  "scroll 1 down\n"
                                  "tab 2\n"
                                  "open demo://listing/12\n"
                                  "quit\n"
                                  "tap 3\n");
    auto run = runDemoHost({"--manual-clock", "--script", script, "--screenshots", shots.string()});
    const auto& out = run.output;
    ASSERT_EQ(run.exitStatus, 0) << out;

    EXPECT_TRUE(hostOutputHas(hostOutputAfter(out, "tap 8"),
                              "[1 < Listings]  Listing 7\n# Apartment 7\n"
                              "[2 field \"Note\" = \"\"]\nNotify me\n"
                              "[3 switch \"Notify me\" off]\n[4 Save]\n"))
        << out;
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(out, "type 2 Sunny"), "[2 field \"Note\" = \"Sunny\"]")) << out;
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(out, "type 2 Sunny"), "keyboard shown")) << out;
    // The alert sits in a box, and nothing behind it is numbered.
    auto alert = hostOutputAfter(out, "tap 4");
    EXPECT_TRUE(hostOutputHas(alert,
                              "\xe2\x94\x82 Saved       \xe2\x94\x82\n"
                              "\xe2\x94\x82 Note: Sunny \xe2\x94\x82\n"
                              "\xe2\x94\x82 [1 OK]      \xe2\x94\x82\n"))
        << out;
    EXPECT_FALSE(hostOutputHas(alert.substr(0, alert.find("> tap 1")), "[2 ")) << out;
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(out, "back"), "[1 list]  rows 1")) << out;
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(out, "scroll 1 down"),
                              "[1 list]  rows 13\xe2\x80\x93"
                              "30 of 50\n  [2 Listing 13]"))
        << out;
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(out, "tab 2"),
                              "segments:  [1 List (selected)]  [2 Map]\nLoading\n[3 Refresh]\nLanguage: en\n"
                              "en_CH, Version 17.0, fonts: none\ntabs:  [4 Search]  [5 *Watchlist* (3)]"))
        << out;
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(out, "open demo://listing/12"), "opened demo://listing/12\n")) << out;
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(out, "open demo://listing/12"), "# Apartment 12")) << out;
    // Nothing after quit runs.
    EXPECT_FALSE(hostOutputHas(out, "> tap 3")) << out;

    auto png = foundation::Data::contentsOfFile((shots / "listing.png").string());
    ASSERT_TRUE(png) << out;
    auto image = uikit::UIImage::imageWithData(png.value(), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 780u);
    EXPECT_EQ(image->pixelHeight(), 1688u);
}

TEST(UIKitHostScript, WhatTheProgramPrintsToItsConsoleGoesToTheLogAndTheScreenStaysClean) {
    auto run = runDemoHost({"--script", writeHostScript("console.txt", "quit\n")});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("demo: launched"), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.starts_with("Listings")) << run.output;
    std::ifstream log(std::filesystem::path(quelmo::test::testHome()) / "Library/Logs/UIKitHostDemo.log");
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(text.find("demo: launched\n"), std::string::npos) << text;
}

TEST(UIKitHostScript, UnderTheManualClockTimeMovesOnlyThroughWaitingAndPushesReachTheApplication) {
    auto payload = writeHostScript("push.json", R"({"aps": {"alert": {"title": "New listing", "body": "3.5 rooms"}}})");
    auto broken = writeHostScript("broken.json", "{\"aps\": ");
    auto script = writeHostScript("time.txt",
                                  "tab 2\n"
                                  "expect segments:  [1 List (selected)]  [2 Map]\n"
                                  "select 2\n"
                                  "expect segments:  [1 List]  [2 Map (selected)]\n"
                                  "wait 1\n"
                                  "expect Loading\n"
                                  "wait-for 3 saved listings\n"
                                  "push " +
                                      payload +
                                      "\n"
                                      "expect [5 *Watchlist* (4)]\n"
                                      "push " +
                                      broken +
                                      "\n"
                                      "select 4\n");
    auto run = runDemoHost({"--manual-clock", "--script", script});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(run.output, "push " + payload), "delivered 1 notification\n"))
        << run.output;
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(run.output, "push " + broken), "error: The push payloads are not JSON"))
        << run.output;
    // The number of a tab is a tab: select takes it; a later command still runs.
    EXPECT_TRUE(hostOutputHas(hostOutputAfter(run.output, "select 4"), "tabs:  [18 *Search*]")) << run.output;
}

TEST(UIKitHostScript, TheTreeAfterACommandWaitsForTheNetworkWorkItStarted) {
    quelmo::test::LoopbackListener service;
    service.get("/watchlist", [](const quelmo::test::LoopbackRequest&, quelmo::test::LoopbackResponse& response) {
        response.setContent("2 new listings", "text/plain");
    });
    service.start();
    ::setenv("QUELMO_DEMO_WATCHLIST_URL", service.url("/watchlist").c_str(), 1);
    // Under both clocks: the manual one moves only by waiting, the system one runs in real time.
    // The watchlist's own timed text comes first, so under load it cannot overwrite the answer.
    for (const auto& clock : std::vector<std::vector<std::string>>{{"--manual-clock"}, {}}) {
        auto script =
            writeHostScript("network.txt", "tab 2\nwait-for 3 saved listings\ntap 3\nexpect 2 new listings\n");
        auto arguments = clock;
        arguments.insert(arguments.end(), {"--script", script});
        auto run = runDemoHost(arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_TRUE(hostOutputHas(hostOutputAfter(run.output, "tap 3"), "\n2 new listings\n[3 Refresh]")) << run.output;
    }
    ::unsetenv("QUELMO_DEMO_WATCHLIST_URL");
}

TEST(UIKitHostScript, TheDeviceAndAppearanceOptionsShapeTheScreenAndItsScreenshots) {
    struct Case {
        std::vector<std::string> options;
        std::size_t width, height;
        bool dark;
    };
    for (const auto& c : std::vector<Case>{{{}, 780, 1688, false},
                                           {{"--device", "pad", "--dark", "--language", "de"}, 1640, 2360, true}}) {
        auto shot = quelmo::test::testHome() + "/device-" + std::to_string(c.width) + ".png";
        auto script = writeHostScript("device.txt", "screenshot " + shot + "\n");
        std::vector<std::string> arguments{"--manual-clock", "--script", script};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        auto run = runDemoHost(arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        auto png = foundation::Data::contentsOfFile(shot);
        ASSERT_TRUE(png) << run.output;
        auto image = uikit::UIImage::imageWithData(png.value(), 2);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        // Far right of the list, where no text is drawn: the background.
        auto pixels = image->cgImage();
        auto background = pixels->pixel(c.width - 10, c.height / 2);
        EXPECT_EQ(background[0] < 64, c.dark) << int(background[0]);
    }
}

TEST(UIKitHostScript, TheLanguageComesWithTheServicesRegionAndTheDeviceReportsItsOwnSystemVersion) {
    struct Case {
        std::vector<std::string> options;
        std::string shown;
    };
    for (const auto& c : std::vector<Case>{
             {{}, "Language: en\nexpect en_CH, Version 17.0,"},
             {{"--language", "fr"}, "Language: fr\nexpect fr_CH, Version 17.0,"},
             {{"--language", "it"}, "Language: it\nexpect it_CH, Version 17.0,"},
             {{"--language", "de", "--region", "de"}, "Language: de\nexpect de_DE, Version 17.0,"},
             {{"--system-version", "15.4.1"}, "Language: en\nexpect en_CH, Version 15.4.1,"},
         }) {
        auto script = writeHostScript("device-settings.txt", "tab 2\nexpect " + c.shown + "\n");
        std::vector<std::string> arguments{"--manual-clock", "--script", script};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        auto run = runDemoHost(arguments);
        EXPECT_EQ(run.exitStatus, 0) << c.shown << "\n" << run.output;
    }
}

TEST(UIKitHostScript, TheApplicationLaunchesWithTheFacesItsInfoPlistListsUnderUIAppFonts) {
    namespace fs = std::filesystem;
    const auto bundle = fs::path(quelmo::test::testHome()) / "Demo.resources";
    fs::create_directories(bundle);
    for (const char* face : {"OpenSans-Light.ttf", "OpenSans-Bold.ttf"})
        fs::copy_file(fs::path(quelmo::test::binaryDirectory()) / "Fonts" / face, bundle / face);
    std::ofstream(bundle / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>test.demo</string>"
           "<key>UIAppFonts</key><array><string>OpenSans-Light.ttf</string><string>OpenSans-Bold.ttf</string>"
           "<string>Missing.ttf</string></array></dict></plist>\n";
    auto script = writeHostScript("fonts.txt", "tab 2\nexpect fonts: OpenSans-Light OpenSans-Bold\n");
    auto run = quelmo::test::runChild(uikithost::test::demoCommand({"--manual-clock", "--script", script}), {},
                                      {.environment = {uikithost::test::hostHomeEnvironment(),
                                                       "QUELMO_MAIN_BUNDLE=" + bundle.string()}});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
}

TEST(UIKitHostScript, FreshStartsFromAnEmptyStateFolderButLeavesAFolderOfOtherFilesAlone) {
    namespace fs = std::filesystem;
    const auto home = fs::path(quelmo::test::testHome()) / "state";
    const auto script = writeHostScript("fresh.txt", "quit\n");
    auto runFresh = [&] {
        return quelmo::test::runChild(uikithost::test::demoCommand({"--fresh", "--script", script}), {},
                                      {.environment = {"QUELMO_HOME=" + home.string()}});
    };
    for (const char* stored : {"Documents/saved.json", "Library/Preferences/app.plist", "tmp/upload.part"}) {
        fs::create_directories((home / stored).parent_path());
        std::ofstream(home / stored) << "stored";
    }
    auto run = runFresh();
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    for (const char* stored : {"Documents/saved.json", "Library/Preferences/app.plist", "tmp/upload.part"})
        EXPECT_FALSE(fs::exists(home / stored)) << stored;
    // The run's own log is written after the folder was emptied.
    EXPECT_TRUE(fs::exists(home / "Library/Logs/UIKitHostDemo.log"));

    std::ofstream(home / "notes.txt") << "someone's own";
    auto refused = runFresh();
    EXPECT_EQ(refused.exitStatus, 2) << refused.output;
    EXPECT_TRUE(hostOutputHas(refused.output, "it holds notes.txt")) << refused.output;
    EXPECT_TRUE(fs::exists(home / "notes.txt"));
    EXPECT_TRUE(fs::exists(home / "Library/Logs/UIKitHostDemo.log"));
}

TEST(UIKitHostScript, RotationAndTheBackgroundGoThroughTheApplicationDriver) {
    auto shots = quelmo::test::testHome();
    auto script = writeHostScript("lifecycle.txt",
                                  "rotate\n"
                                  "screenshot " +
                                      shots +
                                      "/landscape.png\n"
                                      "rotate\n"
                                      "screenshot " +
                                      shots +
                                      "/portrait.png\n"
                                      "background\n"
                                      "background\n"
                                      "foreground\n"
                                      "foreground\n"
                                      "tap 8\n"
                                      "expect # Apartment 7\n");
    auto run = runDemoHost({"--manual-clock", "--script", script});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(hostOutputHas(run.output, "/landscape.png (1688\u00d7780)")) << run.output;
    EXPECT_TRUE(hostOutputHas(run.output, "/portrait.png (780\u00d71688)")) << run.output;
    auto second = hostOutputAfter(run.output, "background");
    EXPECT_TRUE(hostOutputHas(second.substr(second.find("> background", 1)),
                              "error: the application is already in the background\n"))
        << run.output;
    EXPECT_TRUE(hostOutputHas(run.output, "error: the application is already in the foreground\n")) << run.output;
}

TEST(UIKitHostScript, AFailedExpectationOrAnUnknownCommandFailsTheScriptButItGoesOn) {
    struct Case {
        std::string name;
        std::string badLine;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"expect", "expect Penthouse", "error: expected \"Penthouse\" is not on the screen\n"},
             {"unknown", "fly 3", "error: unknown command \"fly\" (help lists the commands)\n"},
         }) {
        auto script = writeHostScript(c.name + ".txt", c.badLine + "\ntap 8\nexpect # Apartment 7\n");
        auto run = runDemoHost({"--manual-clock", "--script", script});
        EXPECT_EQ(run.exitStatus, 1) << c.name << "\n" << run.output;
        EXPECT_TRUE(hostOutputHas(run.output, c.error)) << c.name << "\n" << run.output;
        EXPECT_TRUE(hostOutputHas(hostOutputAfter(run.output, "tap 8"), "# Apartment 7")) << c.name;
        EXPECT_FALSE(hostOutputHas(hostOutputAfter(run.output, "expect # Apartment 7"), "error:")) << c.name;
    }
}

TEST(UIKitHostScript, CommandsThatCannotBeDoneSayWhyInOneLineAndTheSessionGoesOn) {
    auto run = runDemoHost({"--manual-clock"},
                           "tap 99\ntype 3 Zurich\nback\nwait soon\nscroll 1 left\nlocation 95 8\n"
                           "push /nonexistent/payload.json\nfly\ntap 8\n");
    // Standard input without quit: the end of input ends the session cleanly.
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    for (const auto& line :
         {"error: no element 99 on the screen\n", "error: element 3 is not a field\n",
          "error: there is no back button\n", "error: wait takes seconds, e.g. wait 1.5\n", "error: scroll N down|up\n",
          "error: location takes a latitude and a longitude in degrees, e.g. location 47.37 8.54\n",
          "error: unknown command \"fly\" (help lists the commands)\n"}) {
        EXPECT_TRUE(hostOutputHas(run.output, line)) << line << "\n" << run.output;
    }
    EXPECT_TRUE(hostOutputHas(run.output, "# Apartment 7")) << run.output;
}

TEST(UIKitHostScript, BadOptionsAndAMissingScriptExitWithTwo) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--device", "watch"},
             {"--language"},
             {"--frobnicate"},
             {"--script", "/nonexistent/script.txt"},
             {"--region", "Switzerland"},
             {"--region"},
             {"--system-version", "seventeen"},
             {"--system-version", "0.9"},
         }) {
        auto run = runDemoHost(arguments);
        EXPECT_EQ(run.exitStatus, 2) << arguments.front() << "\n" << run.output;
        EXPECT_TRUE(hostOutputHas(run.output, "error: ")) << run.output;
    }
}

TEST(UIKitHostTerminal, AnswersCommandsTypedAtATerminal) {
    HostTerminal terminal({"--manual-clock"});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("Watchlist (3)]")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("> ")) << terminal.screen();
    terminal.type("tap 8\r");
    ASSERT_TRUE(terminal.waitFor("# Apartment 7")) << terminal.screen();
    terminal.type("fly\r");
    ASSERT_TRUE(terminal.waitFor("unknown command \"fly\"")) << terminal.screen();
    terminal.type("back\r");
    ASSERT_TRUE(terminal.waitFor("[1 list]")) << terminal.screen();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.wait(), 0) << terminal.screen();
}

TEST(UIKitHostTerminal, UnderTmuxAPersonTypesCommandsAndReadsTheScreen) {
    if (!HostTmuxSession::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed (scripts/bootstrap installs it)";
    HostTmuxSession tmux({"--manual-clock"});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitForPane("[19 Watchlist (3)]")) << tmux.pane();
    ASSERT_TRUE(tmux.typeLine("tap 8"));
    ASSERT_TRUE(tmux.waitForPane("# Apartment 7")) << tmux.pane();
    ASSERT_TRUE(tmux.typeLine("type 2 Sunny"));
    ASSERT_TRUE(tmux.waitForPane("[2 field \"Note\" = \"Sunny\"]")) << tmux.pane();
    ASSERT_TRUE(tmux.typeLine("tap 4"));
    ASSERT_TRUE(tmux.waitForPane("\xe2\x94\x82 Note: Sunny \xe2\x94\x82")) << tmux.pane();
    ASSERT_TRUE(tmux.typeLine("quit"));
    EXPECT_TRUE(tmux.waitForExit()) << tmux.pane();
}

}  // namespace
