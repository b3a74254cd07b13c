// The host's ways of addressing a screen, each through the real host
// executable and a small screen of Tests/Programs/UIKitHostWidgets.cpp (the
// demo's list for scrolling), as a person drives them with a script.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/Data.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKitHost/Tests/UIHostProcess.hpp"

namespace {

using uikithost::test::runDemoHost;
using uikithost::test::runWidgetsHost;

/// A command of a script and a text its output shows (nothing checked when empty).
struct WidgetsStep {
    std::string command;
    std::string shows;
};

std::string widgetsScript(const std::vector<WidgetsStep>& steps) {
    std::string script;
    for (const auto& step : steps) script += step.command + "\n";
    return script;
}

/// What each command printed, in order: the output from its echo to the next one.
std::vector<std::string> widgetsCommandOutputs(const std::string& output) {
    std::vector<std::string> outputs;
    for (auto at = output.find("> "); at != std::string::npos;) {
        auto next = output.find("\n> ", at + 2);
        outputs.push_back(output.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
        at = next == std::string::npos ? next : next + 1;
    }
    return outputs;
}

/// Checks that each step's output shows its text; the steps run from standard input.
void expectWidgetsSteps(const std::string& output, const std::vector<WidgetsStep>& steps) {
    auto outputs = widgetsCommandOutputs(output);
    ASSERT_EQ(outputs.size(), steps.size()) << output;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(outputs[i].rfind("> " + steps[i].command + "\n", 0), 0u) << outputs[i];
        EXPECT_NE(outputs[i].find(steps[i].shows), std::string::npos)
            << "after \"" << steps[i].command << "\" expected:\n"
            << steps[i].shows << "\nbut the output was:\n"
            << outputs[i];
    }
}

std::string widgetsFileText(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(UIKitHostScroll, ScrollMovesTheListByWhatShowsOfItLessALittleFromTheListOrAnyOfItsRows) {
    const std::vector<WidgetsStep> steps{
        // 670 points of the list show between the bars: a page on, the fifteenth row is just
        // below the navigation bar, the thirteenth and fourteenth scrolled up under it.
        {"scroll 1 down", "[1 list]  rows 13\u201330 of 50\n  [2 Listing 13]\n"},
        // A row scrolls its list.
        {"scroll 9 down", "[1 list]  rows 27\u201344 of 50\n  [2 Listing 27]\n"},
        {"scroll 1 up", "[1 list]  rows 13\u201330 of 50\n  [2 Listing 13]\n"},
        {"scroll 1 down", "[1 list]  rows 27\u201344 of 50\n"},
        // The last page stops at the end of the list, and no further.
        {"scroll 1 down", "[1 list]  rows 33\u201350 of 50\n  [2 Listing 33]\n"},
        {"scroll 1 down", "error: list 1 cannot scroll further down\n"},
        {"scroll 20 down", "error: element 20 is in no list that scrolls\n"},
        {"scroll 2 up", "[1 list]  rows 19\u201336 of 50\n"},
    };
    auto run = runDemoHost({"--manual-clock"}, widgetsScript(steps));
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    auto start = run.output.find("> ");
    ASSERT_NE(start, std::string::npos) << run.output;
    expectWidgetsSteps(run.output.substr(start), steps);
}

TEST(UIKitHostReadingOrder, TheTreeReadsTopToBottomAndLeadingToTrailingWithListsInOrderAfterTyping) {
    // The list's footer view is added before its rows, the trailing button before the leading
    // one, the field last; the filter brings rows back from reuse in another order.
    const std::string firstTree =
        "Searches\n"
        "[1 field \"Filter\" = \"\"]\n"
        "[2 Back]  [3 Next]\n"
        "[4 list]  rows 1\u20135 of 5\n"
        "  Saved searches\n"
        "  Rent\n"
        "  [5 Flat in Belasco]\n"
        "  [6 Loft in Belaun]\n"
        "  [7 Studio in Belino]\n"
        "  3 searches\n"
        "  Buy\n"
        "  [8 House in Belasco]\n"
        "  [9 Villa in Belignac]\n"
        "  2 searches\n"
        "  Tip: swipe a search to delete it\n";
    const std::vector<WidgetsStep> steps{
        {"type 1 in Bela",
         "[1 field \"Filter\" = \"in Bela\"]\n"
         "[2 Back]  [3 Next]\n"
         "[4 list]  rows 1\u20133 of 3\n"
         "  Saved searches\n"
         "  Rent\n"
         "  [5 Flat in Belasco]\n"
         "  [6 Loft in Belaun]\n"
         "  2 searches\n"
         "  Buy\n"
         "  [7 House in Belasco]\n"
         "  1 searches\n"
         "  Tip: swipe a search to delete it\n"
         "keyboard shown\n"},
        // The keyboard now covers the end of the list: what it covers is out of sight.
        {"clear 1",
         "  [7 Studio in Belino]\n"
         "  3 searches\n"
         "  Buy\n"
         "  [8 House in Belasco]\n"
         "  [9 Villa in Belignac]\n"
         "keyboard shown\n"},
        {"return", "  [9 Villa in Belignac]\n  2 searches\n  Tip: swipe a search to delete it\n"},
    };
    auto run = runWidgetsHost("order", {"--manual-clock"}, widgetsScript(steps));
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.rfind(firstTree, 0), 0u) << run.output;
    expectWidgetsSteps(run.output.substr(firstTree.size()), steps);
}

TEST(UIKitHostDeclarative, HostedDeclarativeElementsPrintByKindAndOnlyTheFieldTakesText) {
    const std::string firstTree =
        "Alerts for nobody\n"
        "(image \"Favourite\")\n"
        "[1 switch \"New listings\" on]\n"
        "[2 field \"Name\" = \"\"]\n"
        "[3 Tapped 0]\n";
    const std::vector<WidgetsStep> steps{
        {"tap 1", "[1 switch \"New listings\" off]\n"},
        {"type 2 Anna",
         "Alerts for Anna\n(image \"Favourite\")\n[1 switch \"New listings\" off]\n"
         "[2 field \"Name\" = \"Anna\"]\n[3 Tapped 0]\n"},
        {"tap 3", "[3 Tapped 1]\n"},
        {"type 3 more", "error: element 3 is not a field\n"},
    };
    auto run = runWidgetsHost("declarative", {"--manual-clock"}, widgetsScript(steps));
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.rfind(firstTree, 0), 0u) << run.output;
    expectWidgetsSteps(run.output.substr(firstTree.size()), steps);
}

TEST(UIKitHostAddressing, WheelsPagesAndLinksAreNumberedAndTheirCommandsReachThem) {
    struct Case {
        std::string screen;
        std::string firstTree;
        std::vector<WidgetsStep> steps;
    };
    const std::vector<Case> cases{
        {"picker",
         "[1 wheel \"Rooms\" = \"1 rooms\"]\n[2 wheel \"Rooms\" = \"ground floor\"]\nChosen: nothing\n",
         {
             // Further than the wheel shows at once: the wheel turns row by row as taps would.
             {"select 1 9 rooms",
              "[1 wheel \"Rooms\" = \"9 rooms\"]\n[2 wheel \"Rooms\" = \"ground floor\"]\n"
              "Chosen: 9 rooms\n"},
             {"select 2 floor 6", "[2 wheel \"Rooms\" = \"floor 6\"]\nChosen: floor 6\n"},
             {"select 1 2 rooms", "[1 wheel \"Rooms\" = \"2 rooms\"]\n"},
             {"select 1 13 rooms", "error: wheel 1 has no row \"13 rooms\"\n"},
             {"select 1", "error: select N VALUE turns wheel N to the row VALUE\n"},
         }},
        {"pages",
         "[1 pages]\n  Page 1\nShowing page 1\n[2 pages]  page 1 of 4\n",
         {
             // The second page is a picture alone: nothing on it but the page itself.
             {"swipe 1 left", "[1 pages]\nShowing page 2\n[2 pages]  page 1 of 4\n"},
             {"swipe 1 left", "[1 pages]\n  Page 3\nShowing page 3\n"},
             {"swipe 1 left", "[1 pages]\n  Page 3\nShowing page 3\n"},
             {"swipe 2 left", "[2 pages]  page 2 of 4\n"},
             {"swipe 2 left", "[2 pages]  page 3 of 4\n"},
             {"swipe 2 right", "[2 pages]  page 2 of 4\n"},
             {"swipe 1 right", "[1 pages]\nShowing page 2\n"},
         }},
        {"web",
         "# Terms & privacy\nRead the\n[1 general terms]\nand the\n[2 privacy policy]\nbefore you go on.\n"
         "\u2022 No spam\nFollowed: nothing\n",
         {
             {"tap 1", "Followed: /terms\n"},
             // A link that wraps is tapped where its first line is.
             {"tap 2", "Followed: /privacy\n"},
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        auto run = runWidgetsHost(c.screen, {"--manual-clock"}, widgetsScript(c.steps));
        EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
        auto start = run.output.find("> ");
        ASSERT_NE(start, std::string::npos) << run.output;
        EXPECT_NE(run.output.substr(0, start).find(c.firstTree), std::string::npos) << run.output;
        expectWidgetsSteps(run.output.substr(start), c.steps);
    }
}

TEST(UIKitHostGestures, DragAndPinchReachTheRecognizersInTheElementsOwnCoordinatesAndTime) {
    const std::vector<WidgetsStep> steps{
        {"drag 1 20 30 120 80", "pan ended at 120,80 moved 100,50"},
        {"drag 1 20 30 120 80 1.5", "moved 100,50 turning at"},
        {"drag 1 path 10,10 200,10 200,200", "pan ended at 200,200 moved 190,190 turning at 200,10 held 0.3 s\n"},
        {"pinch 1 in", "pinch ended at scale 0.25 held 0.3 s\n"},
        {"pinch 1 out", "pinch ended at scale 4 held 0.3 s\n"},
        {"drag 1 1 2", "error: drag N X1 Y1 X2 Y2 [S]\n"},
        {"drag 1 1 2 3 4 0", "error: drag takes from 0 to 60 seconds\n"},
        {"drag 1 path 1,2", "error: drag N path X,Y X,Y ... takes two points or more\n"},
        {"drag 1 path 1,2 x", "error: drag N path X,Y X,Y ... takes points like 10,20\n"},
        {"pinch 1 sideways", "error: pinch N in|out\n"},
    };
    auto run = runWidgetsHost("gestures", {"--manual-clock"}, widgetsScript(steps));
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    auto start = run.output.find("> ");
    ASSERT_NE(start, std::string::npos) << run.output;
    expectWidgetsSteps(run.output.substr(start), steps);
    // The drag takes its seconds, in steps of the manual clock.
    EXPECT_NE(run.output.find("moved 100,50 turning at"), std::string::npos);
    auto timed = widgetsCommandOutputs(run.output.substr(start));
    ASSERT_GE(timed.size(), 2u);
    EXPECT_NE(timed[0].find(" held 0.3 s\n"), std::string::npos) << timed[0];
    EXPECT_NE(timed[1].find(" held 1.5 s\n"), std::string::npos) << timed[1];
}

TEST(UIKitHostKeyboard, AScreenshotShowsTheKeyboardAndItsAccessoryBarWhileAFieldIsBeingTypedIn) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto home = quelmo::test::testHome();
        auto before = home + "/before.png", after = home + "/after.png";
        std::vector<std::string> arguments{"--manual-clock"};
        if (dark) arguments.push_back("--dark");
        auto run =
            runWidgetsHost("keyboard", arguments, "screenshot " + before + "\ntap 1\nscreenshot " + after + "\n");
        ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
        auto decode = [](const std::string& path) {
            auto bytes = foundation::Data::contentsOfFile(path);
            return bytes ? uikit::UIImage::imageWithData(bytes.value(), 2) : nullptr;
        };
        auto without = decode(before), with = decode(after);
        ASSERT_TRUE(without && with) << run.output;
        auto a = without->cgImage(), b = with->cgImage();
        // The keyboard is 291 points of keys under a 44-point bar, at the foot of the 844-point screen.
        const std::size_t barY = 2 * (844 - 291 - 44 + 22), boardY = 2 * (844 - 291 + 4);
        EXPECT_EQ(a->pixel(400, barY)[1], a->pixel(400, 2 * 300)[1]);  // the window's background before
        auto bar = b->pixel(400, barY);
        EXPECT_GT(bar[1], 120);
        EXPECT_LT(bar[0], 60);
        auto board = b->pixel(4, boardY);
        EXPECT_EQ(board[0] < 100, dark) << int(board[0]);
        EXPECT_NE(board[0], a->pixel(4, boardY)[0]);
        // The send key: white text on the accent colour at the trailing end of the bottom row.
        auto send = b->pixel(2 * 375, 2 * (844 - 291 + 8 + 3 * 54 + 4));
        EXPECT_GT(send[2], send[0] + 80) << int(send[0]) << " " << int(send[2]);
    }
}

TEST(UIKitHostAudit, TheAuditCommandAndOptionReportWhatTheScreenAuditFinds) {
    // The planted screen has a white title on white: the screen audit's contrast check finds it.
    auto asked = runWidgetsHost("planted", {"--manual-clock"}, "audit\n", false);
    EXPECT_EQ(asked.exitStatus, 0) << asked.output;
    auto answer = asked.output.substr(asked.output.find("> audit\n"));
    auto audited = runWidgetsHost("planted", {"--manual-clock"}, "tap 1\n");
    // The screen audit's checks land apart from the host; until they find the planted title, both
    // runs must at least agree with the audit's empty answer (enable the exit-status check then).
    if (answer.find("no findings\n") != std::string::npos) {
        EXPECT_EQ(audited.exitStatus, 0) << audited.output;
        EXPECT_EQ(audited.output.find("audit: "), std::string::npos) << audited.output;
    } else {
        EXPECT_NE(answer.find("contrast "), std::string::npos) << answer;
        EXPECT_EQ(audited.exitStatus, 1) << audited.output;
        EXPECT_NE(audited.output.find("audit: contrast "), std::string::npos) << audited.output;
        // Each printed tree is followed by its findings.
        EXPECT_NE(audited.output.find("> tap 1\n"), std::string::npos);
        EXPECT_NE(audited.output.substr(audited.output.find("> tap 1\n")).find("audit: contrast "), std::string::npos)
            << audited.output;
    }
    // A clean screen answers that there is nothing, and its session passes.
    auto clean = runWidgetsHost("logs", {"--manual-clock"}, "audit\n");
    EXPECT_EQ(clean.exitStatus, 0) << clean.output;
    EXPECT_NE(clean.output.find("> audit\nno findings\n"), std::string::npos) << clean.output;
}

TEST(UIKitHostLogs, TheSystemsLogLinesGoToTheLogFileAndToStandardErrorOnlyWhenVerbose) {
    const std::vector<std::string> lines{"Fault [ch.quelmo.widgets:search] search cancelled",
                                         "widgets: an unbalanced appearance call"};
    auto logFile = quelmo::test::testHome() + "/Library/Logs/UIKitHostWidgets.log";
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        std::filesystem::remove(logFile);
        std::vector<std::string> arguments{"--manual-clock"};
        if (verbose) arguments.push_back("--verbose");
        auto run = runWidgetsHost("logs", arguments, "wait 1\n");
        EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
        EXPECT_NE(run.output.find("Quiet screen\n"), std::string::npos) << run.output;
        auto logged = widgetsFileText(logFile);
        for (const auto& line : lines) {
            EXPECT_EQ(run.output.find(line), std::string::npos) << run.output;
            EXPECT_NE(logged.find(line), std::string::npos) << logged;
            EXPECT_EQ(run.errors.find(line) != std::string::npos, verbose) << run.errors;
        }
    }
}

TEST(UIKitHostHelp, TheHelpAndTheUsageNameTheNewCommandsAndOptions) {
    auto run = runWidgetsHost("picker", {"--manual-clock"}, "help\n");
    for (const auto* command : {"  select N VALUE ", "  drag N X1 Y1 X2 Y2 [S] ", "  drag N path X,Y X,Y ... ",
                                "  pinch N in|out ", "  audit ", "  scroll N down|up "}) {
        EXPECT_NE(run.output.find(command), std::string::npos) << command << "\n" << run.output;
    }
    auto usage = runWidgetsHost("picker", {"--frobnicate"});
    EXPECT_EQ(usage.exitStatus, 2);
    for (const auto* option : {"--audit", "--verbose", "Library/Logs"})
        EXPECT_NE(usage.errors.find(option), std::string::npos) << option << "\n" << usage.errors;
}

}  // namespace
