/*
 * Checks where log lines end up: on standard error, in a file, in both, or only on the console
 * when the file cannot be made. The destination is one setting for the whole process, so each step
 * sets it, writes, and then reads back the captured stream or the file. The last test has four
 * threads share one file and looks for torn or lost lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/LogDestination.hpp"
#include "TestSupport/Harness.hpp"

namespace {

// A file that cannot be opened reads as empty text, because the stream iterator is at its end from
// the start.
std::string logDestinationFileText(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(LogDestination, LinesGoToStandardErrorUnlessAHostRoutesThemToAFile) {
    // The defaults are read before this test sets a destination.
    EXPECT_FALSE(foundation::logDestination().filePath);
    EXPECT_TRUE(foundation::logDestination().standardError);
    testing::internal::CaptureStderr();
    foundation::writeLogLine("to the console");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the console\n");

    // The file's folders are made with the first line.
    auto path = quelmo::test::testHome() + "/Library/Logs/program.log";
    foundation::setLogDestination({path, false});
    testing::internal::CaptureStderr();
    foundation::writeLogLine("to the file");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(logDestinationFileText(path), "to the file\n");

    // Setting the same path again must append: the earlier line is still expected in the file.
    foundation::setLogDestination({path, true});
    testing::internal::CaptureStderr();
    foundation::writeLogLine("to both");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to both\n");
    EXPECT_EQ(logDestinationFileText(path), "to the file\nto both\n");

    // A file that cannot be made loses its lines and nothing else.
    foundation::setLogDestination({"/proc/no-such-folder/program.log", true});
    testing::internal::CaptureStderr();
    foundation::writeLogLine("still on the console");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "still on the console\n");
}

TEST(LogDestination, LinesOfSeveralThreadsNeverInterleave) {
    auto path = quelmo::test::testHome() + "/threads.log";
    foundation::setLogDestination({path, false});
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, since the loop changes it while the thread runs.
        writers.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                foundation::writeLogLine("thread " + std::to_string(t) + " line " + std::to_string(i) +
                                         std::string(100, 'x'));
        });
    }
    // All writers must finish before the file is read, or lines could still be on their way.
    for (auto& writer : writers) writer.join();
    std::ifstream file(path);
    std::set<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        // Each line whole: its start, and its run of x to the end.
        EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
        // Stops the test before size() - 100 below could wrap around.
        ASSERT_GT(line.size(), 100u) << line;
        EXPECT_EQ(line.substr(line.size() - 100), std::string(100, 'x')) << line;
        lines.insert(line);
    }
    // Four threads with 200 lines each give 800 distinct texts, so a lost or doubled line lowers
    // the count.
    EXPECT_EQ(lines.size(), 800u);
}

}  // namespace
