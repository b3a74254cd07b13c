// The location suggestion program (the README's main command) driven through
// the terminal host with a script, against the local listing service, with
// every screen it prints audited.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

/// Runs the program with the host's options (auditing every screen); its output, stdout and stderr together.
quelmo::test::ChildRun runLocationSuggestionProgram(const std::vector<std::string>& arguments,
                                                    const std::string& apiBaseUrl) {
    std::vector<std::string> argv{quelmo::test::binaryDirectory() + "/quelmo-demo", "--audit"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    quelmo::test::ChildOptions options;
    options.environment = {"apiBaseUrl=" + apiBaseUrl,
                           "QUELMO_MAIN_BUNDLE=" + quelmo::test::sourcePath("QuelmoApp/Resources"),
                           "QUELMO_HOME=" + quelmo::test::testHome()};
    options.noInput = true;
    return quelmo::test::runChild(argv, {}, options);
}

std::string outputAfterCommand(const std::string& output, const std::string& command) {
    auto at = output.find("> " + command + "\n");
    return at == std::string::npos ? std::string() : output.substr(at);
}

TEST(LocationSuggestionProgram, APersonTypesAPlaceAddsASuggestionSeesItsTagAndComesBackWithIt) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto service = started.value();
    auto script = (std::filesystem::path(quelmo::test::testHome()) / "locations.txt").string();
    // Each keystroke asks anew and cancels the search before it; the cancelled searches log
    // faults, which belong in the log file, not between the screens.
    std::ofstream(script) << "expect Aktueller Standort\n"
                             "type 2 Bel\n"
                             "expect Belasco \xc2\xb7 Ort\n"
                             "tap 7\n"
                             // The tag bar opens with the added place and its remove button.
                             "expect Remove]\n"
                             "back\n"
                             "expect Locations: Belasco\n"
                             "quit\n";
    auto run = runLocationSuggestionProgram({"--script", script, "--language", "de"}, service->baseURL());
    EXPECT_NE(outputAfterCommand(run.output, "type 2 Bel").find("[2 field \"Ort, PLZ, Region\" = \"Bel\"]"),
              std::string::npos)
        << run.output;
    EXPECT_NE(outputAfterCommand(run.output, "back").find("Locations: Belasco"), std::string::npos) << run.output;
    // The system's log lines went to the log file, none to the terminal.
    EXPECT_EQ(run.output.find("Fault"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error: "), std::string::npos) << run.output;
}

}  // namespace
