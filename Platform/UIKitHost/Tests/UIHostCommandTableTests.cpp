#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/UIKitHost/Tests/UIHostProcess.hpp"
#include "Platform/UIKitHost/UIHostSession.hpp"

namespace {

using uikithost::UIHostSession;
using uikithost::test::runDemoHost;

std::string writeCommandScript(const std::string& name, const std::string& text) {
    auto path = std::filesystem::path(quelmo::test::testHome()) / name;
    std::ofstream(path) << text;
    return path.string();
}

/// What the session printed after echoing `line`, up to the next echoed line.
std::string answerTo(const std::string& output, const std::string& line) {
    auto at = output.find("> " + line + "\n");
    if (at == std::string::npos) return "<not echoed>";
    at += line.size() + 3;
    auto next = output.find("\n> ", at - 1);
    return output.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
}

TEST(UIHostCommandTable, HelpListsExactlyTheTableRowsInTheirOrder) {
    auto run = runDemoHost({"--manual-clock"}, "help\n");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    auto start = run.output.find("commands (");
    ASSERT_NE(start, std::string::npos) << run.output;
    std::istringstream lines(run.output.substr(start));
    std::string line;
    std::getline(lines, line);
    std::vector<std::pair<std::string, std::string>> listed;
    while (std::getline(lines, line) && line.starts_with("  ")) {
        auto gap = line.find("  ", 2);
        ASSERT_NE(gap, std::string::npos) << line;
        listed.emplace_back(line.substr(2, gap - 2), line.substr(line.find_first_not_of(' ', gap)));
    }
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& command : UIHostSession::commands()) {
        std::string usage(command.name);
        if (!command.arguments.empty()) usage += " " + std::string(command.arguments);
        rows.emplace_back(usage, std::string(command.help));
    }
    EXPECT_EQ(listed, rows) << run.output;
    EXPECT_EQ(run.output.substr(start), UIHostSession::helpText()) << "help prints the list and nothing after it";
}

TEST(UIHostCommandTable, RowsOfOneNameShareTheirHandlerAndEveryRowSaysWhatItDoes) {
    std::set<std::string_view> names;
    std::string_view previous;
    for (const auto& command : UIHostSession::commands()) {
        EXPECT_FALSE(command.name.empty());
        EXPECT_EQ(command.name.find_first_of(" \t#"), std::string_view::npos) << command.name;
        EXPECT_FALSE(command.help.empty()) << command.name;
        EXPECT_NE(command.handler, nullptr) << command.name;
        // A second way of writing a command follows the first, with the same handler.
        if (!names.insert(command.name).second) {
            EXPECT_EQ(command.name, previous) << "the rows of " << command.name << " are apart";
            for (const auto& other : UIHostSession::commands()) {
                if (other.name == command.name) {
                    EXPECT_EQ(other.handler, command.handler) << command.name;
                }
            }
        }
        previous = command.name;
    }
}

TEST(UIHostCommandTable, EveryCommandOfTheTableIsAnsweredAsACommand) {
    std::set<std::string> names;
    std::string script;
    for (const auto& command : UIHostSession::commands()) {
        std::string name(command.name);
        if (name == "quit" || !names.insert(name).second) continue;
        script += name + "\n";
    }
    script += "quit\nfly\n";
    auto shots = std::filesystem::path(quelmo::test::testHome()) / "shots";
    auto run = runDemoHost(
        {"--manual-clock", "--screenshots", shots.string(), "--script", writeCommandScript("every.txt", script)});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    for (const auto& name : names) {
        EXPECT_EQ(answerTo(run.output, name).find("unknown command"), std::string::npos) << name << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("> fly"), std::string::npos) << "quit ends the script";
}

TEST(UIHostCommandTable, AnUnknownCommandGetsItsOneLineErrorAndTheSessionGoesOn) {
    // Names that differ from a row's by case, by a letter missing or added, or that only begin like one.
    auto script = writeCommandScript("unknown.txt", "fly 3\nTAP 8\nta 8\ntaps 8\nhelp-me\ntap 8\n");
    auto run = runDemoHost({"--manual-clock", "--script", script});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    for (const std::string name : {"fly", "TAP", "ta", "taps", "help-me"}) {
        std::string line = name == "help-me" ? name : name + (name == "fly" ? " 3" : " 8");
        EXPECT_EQ(answerTo(run.output, line), "error: unknown command \"" + name + "\" (help lists the commands)\n")
            << run.output;
    }
    EXPECT_NE(answerTo(run.output, "tap 8").find("# Apartment 7"), std::string::npos) << run.output;
}

}  // namespace
