/*
 * Exercises logging through real sinks: what an entry carries, how level switches filter, and what
 * removing a sink guarantees, also while other threads log. Levels and sinks belong to the whole
 * process, so a capture sees every enabled entry emitted while it lives, whichever logger sent it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/OSLog/OSLog.hpp"
#include "TestSupport/Wait.hpp"

using namespace oslog;

TEST(OSLog, SinksReceiveLevelSubsystemCategoryAndMessage) {
    LogCapture capture;
    Logger logger("com.quelmo.tracking", "queue");
    logger.notice("started");
    logger.error("upload failed");
    logger.fault("queue file corrupt");
    os_log(OSLogType::default_, OSLog::defaultLog(), "plain line");

    auto entries = capture.entries();
    // Stops the test on a wrong count, because the checks below index the vector.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].type, OSLogType::default_);
    EXPECT_EQ(entries[0].subsystem, "com.quelmo.tracking");
    EXPECT_EQ(entries[0].category, "queue");
    EXPECT_EQ(entries[0].message, "started");
    EXPECT_EQ(entries[1].type, OSLogType::error);
    EXPECT_EQ(entries[2].type, OSLogType::fault);
    EXPECT_EQ(entries[3].subsystem, "");
    EXPECT_EQ(entries[3].category, "");
    EXPECT_EQ(entries[3].message, "plain line");
}

TEST(OSLog, LevelsAreSwitchedOnAndOffProcessWide) {
    LogCapture capture;
    Logger logger("s", "c");
    EXPECT_FALSE(logger.osLog()->isEnabled(OSLogType::debug)) << "debug starts off";
    EXPECT_TRUE(logger.osLog()->isEnabled(OSLogType::info));
    logger.debug("hidden");
    logger.info("shown");
    setLevelEnabled(OSLogType::debug, true);
    setLevelEnabled(OSLogType::info, false);
    logger.debug("now shown");
    logger.info("now hidden");
    // The level is checked at the moment of the call, so "hidden" is not delivered later when
    // debug is switched on.
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"shown", "now shown"}));
}

TEST(OSLog, RemovedSinksHearNothingMore) {
    std::vector<std::string> heard;
    auto token = addSink([&heard](const LogEntry& entry) { heard.push_back(entry.message); });
    Logger().notice("one");
    removeSink(token);
    Logger().notice("two");
    // The token is no longer in the list, so the call returns without waiting.
    removeSink(token);  // twice is harmless
    EXPECT_EQ(heard, std::vector<std::string>{"one"});
}

TEST(OSLog, RemovalWaitsForCallsInProgressOnOtherThreads) {
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    // Cleared right after removal, so a late sink call fails the expectation inside the sink.
    // Shared ownership keeps the flag valid for such a call.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    auto token = addSink([&calls, alive](const LogEntry&) {
        EXPECT_TRUE(alive->load()) << "called after removal";
        calls.fetch_add(1);
    });
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        writers.emplace_back([&stop] {
            Logger logger("writer", "thread");
            // The limit bounds the run to 3 × 2000 = 6000 lines even if stop is never seen.
            for (int i = 0; i < 2000 && !stop.load(); ++i) logger.notice("busy");
        });
    }
    // Stored rather than asserted: leaving the test early would destroy joinable threads, which
    // terminates the process.
    const bool called = quelmo::test::waitUntil([&calls] { return calls.load() >= 30; });
    // The writers are not told to stop until after this, so removal can meet calls in progress.
    removeSink(token);
    alive->store(false);
    stop = true;
    for (auto& writer : writers) writer.join();
    EXPECT_TRUE(called) << "the sink saw " << calls.load() << " calls";
}

TEST(OSLogType, RawValuesMatchThePlatform) {
    const std::pair<OSLogType, std::uint8_t> cases[] = {
        {OSLogType::default_, 0x00}, {OSLogType::info, 0x01},  {OSLogType::debug, 0x02},
        {OSLogType::error, 0x10},    {OSLogType::fault, 0x11},
    };
    for (const auto& [type, raw] : cases) {
        EXPECT_EQ(rawValue(type), raw);
        EXPECT_EQ(logTypeFromRawValue(raw), type);
    }
    // 0x03 lies in the gap between debug (0x02) and error (0x10).
    EXPECT_EQ(logTypeFromRawValue(0x03), std::nullopt);
}
