#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/OSLog/OSLog.hpp"
#include "QMCore/Classes/QMCGCD.hpp"
#include "QMCore/Classes/QMCLog.hpp"

namespace fs = std::filesystem;
using qmcore::QMCLog;
using qmcore::QMCLogType;

namespace qmcoretest {

// A sink that records which of its operations received which line.
class RecordingLogger final : public qmcore::CustomLoggable {
public:
    void logInfo(const std::string& line) override { record("info", line); }
    void logTracking(const std::string& line) override { record("tracking", line); }
    void logWarning(const std::string& line) override { record("warning", line); }
    void logError(const std::string& line) override { record("error", line); }

    std::vector<std::pair<std::string, std::string>> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void record(std::string operation, const std::string& line) {
        std::lock_guard lock(mutex_);
        calls_.emplace_back(std::move(operation), line);
    }
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> calls_;
};

// Named callers, so the caller field of a line is known. The caller comes from the call
// site, so it is the same whether the compiler inlines them or not.
struct Caller {
    static void logToA(const std::string& message) { qmcore::logWarning(message, "A"); }
    void logFromMember(int value) const { QMCLog::logInfo("member %d", value); }
    void logDirectly() { QMCLog::sharedInstance().logType(QMCLogType::info, "direct", std::nullopt); }
};
template <typename T>
struct TemplateCaller {
    void log() { qmcore::logInfo("template"); }
};
void aFreeCaller(const std::vector<std::string>&, int (*)(int)) { qmcore::logInfo("free"); }
void aLambdaCaller() {
    auto log = [](auto value) { QMCLog::logInfo("lambda %d", value); };
    log(3);
}
void aCallerWhoseNameIsMuchLongerThanTheSixtyFourCharactersOfTheCallerFieldOfALine() {
    qmcore::logError("long", "Long");
}
// 64 characters with its namespace: the field holds it whole.
void aCallerWhoseQualifiedNameFillsTheCallerFieldToTheEnd() { qmcore::logInfo("exact"); }
// Always folded into its caller, in every build.
[[gnu::always_inline]] inline void anInlinedCaller(int value) { QMCLog::logWarning("inlined %d", value); }
// The C entry points and the instance operation take their caller the same way.
[[gnu::always_inline]] inline void anInlinedCCaller() { QMCLogError("from C %s", "entry"); }

}  // namespace qmcoretest

namespace {

// 2024-03-05 17:04:09 in Zurich, where the tests run.
constexpr double kMarch5At170409 = 1709654649.0;

void installClock(double secondsSince1970) {
    foundation::Clock::install(
        std::make_shared<foundation::ManualClock>(foundation::Date::withTimeIntervalSince1970(secondsSince1970)));
}

// Waits until every write queued so far has run.
void drainFileWrites() {
    QMCLog::sharedInstance().serialDispatchQueue()->sync([] {});
}

std::string documents() { return foundation::Sandbox::documentsDirectory(); }

std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> documentFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(documents())) {
        names.push_back(fs::relative(entry.path(), documents()).string());
    }
    return names;
}

std::string padded(const std::string& caller) { return std::string(64 - caller.size(), ' ') + caller; }

struct Sinks {
    std::shared_ptr<qmcoretest::RecordingLogger> first = std::make_shared<qmcoretest::RecordingLogger>();
    std::shared_ptr<qmcoretest::RecordingLogger> second = std::make_shared<qmcoretest::RecordingLogger>();
    Sinks() { QMCLog::sharedInstance().setCustomLoggers({first, second}); }
};

}  // namespace

TEST(QMCLogGate, VerbosityDecidesWhatReachesTheSystemLogAndTheSinks) {
    oslog::setLevelEnabled(oslog::OSLogType::debug, true);
    Sinks sinks;
    struct Row {
        QMCLogType type;
        std::vector<bool> emittedAtVerbosity;  // verbosity 0, 1, 2, 3
        std::string sinkOperation;
        oslog::OSLogType systemType;
    };
    const std::vector<Row> rows = {
        {QMCLogType::info, {true, false, false, false}, "info", oslog::OSLogType::debug},
        {QMCLogType::tracking, {true, false, false, false}, "info", oslog::OSLogType::debug},
        {QMCLogType::warning, {true, true, false, false}, "warning", oslog::OSLogType::fault},
        {QMCLogType::error, {true, true, true, false}, "error", oslog::OSLogType::error},
        {static_cast<QMCLogType>(7), {false, false, false, false}, "", oslog::OSLogType::debug},
    };
    auto& log = QMCLog::sharedInstance();
    for (const auto& row : rows) {
        for (unsigned verbosity = 0; verbosity < 4; ++verbosity) {
            SCOPED_TRACE("level " + std::to_string(static_cast<unsigned>(row.type)) + ", verbosity " +
                         std::to_string(verbosity));
            log.setVerbosity(verbosity);
            oslog::LogCapture capture;
            const auto before = sinks.first->calls().size();
            log.logType(row.type, "gated", std::nullopt);
            const bool emitted = row.emittedAtVerbosity[verbosity];
            auto entries = capture.entries();
            ASSERT_EQ(entries.size(), emitted ? 1u : 0u);
            auto calls = sinks.first->calls();
            ASSERT_EQ(calls.size() - before, emitted ? 1u : 0u);
            if (!emitted) continue;
            EXPECT_EQ(entries[0].type, row.systemType);
            EXPECT_EQ(entries[0].subsystem, "");
            EXPECT_EQ(entries[0].category, "");
            EXPECT_EQ(calls.back().first, row.sinkOperation);
            EXPECT_EQ(calls.back().second, entries[0].message);
        }
    }
}

TEST(QMCLogGate, GatedClassOperationsAndCFunctionsEmitAndNeverWriteFiles) {
    oslog::setLevelEnabled(oslog::OSLogType::debug, true);
    Sinks sinks;
    auto& log = QMCLog::sharedInstance();
    log.setVerbosity(1);
    QMCLog::logInfo("info %d", 1);
    QMCLog::logTracking("tracking %d", 2);
    QMCLog::logWarning("warning %d", 3);
    QMCLogError("error %s", "four");
    QMCLogInfo("info %d", 5);
    drainFileWrites();

    auto calls = sinks.first->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].second.ends_with(" - warning 3")) << calls[0].second;
    EXPECT_EQ(calls[1].first, "error");
    EXPECT_TRUE(calls[1].second.ends_with(" - error four")) << calls[1].second;
    EXPECT_EQ(sinks.second->calls(), calls) << "every sink receives every emitted line, in list order";
    EXPECT_TRUE(documentFiles().empty());
}

TEST(QMCLogGate, TheCallerIsTheCallingFunctionEvenWhenItIsInlined) {
    Sinks sinks;
    QMCLog::sharedInstance().setVerbosity(0);
    qmcoretest::anInlinedCaller(7);
    qmcoretest::anInlinedCCaller();
    auto calls = sinks.first->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].second, "\u26A0\uFE0F " + padded("qmcoretest::anInlinedCaller") + " - inlined 7");
    EXPECT_EQ(calls[1].second, "\U0001F198 " + padded("qmcoretest::anInlinedCCaller") + " - from C entry");
}

TEST(QMCLogGate, TheCallerFieldNamesTheFunctionWithItsClassAndNoPlaceOrSignature) {
    Sinks sinks;
    QMCLog::sharedInstance().setVerbosity(0);
    struct Case {
        void (*call)();
        std::string caller;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[] { qmcoretest::Caller::logToA("static"); }, "qmcoretest::Caller::logToA", "static"},
        {[] { qmcoretest::Caller().logFromMember(2); }, "qmcoretest::Caller::logFromMember", "member 2"},
        {[] { qmcoretest::Caller().logDirectly(); }, "qmcoretest::Caller::logDirectly", "direct"},
        {[] { qmcoretest::TemplateCaller<std::vector<int>>().log(); }, "qmcoretest::TemplateCaller<T>::log",
         "template"},
        {[] { qmcoretest::aFreeCaller({}, nullptr); }, "qmcoretest::aFreeCaller", "free"},
        {[] { qmcoretest::aLambdaCaller(); }, "qmcoretest::aLambdaCaller::<lambda>", "lambda 3"},
        {[] { qmcoretest::aCallerWhoseQualifiedNameFillsTheCallerFieldToTheEnd(); },
         "qmcoretest::aCallerWhoseQualifiedNameFillsTheCallerFieldToTheEnd", "exact"},
        {[] { qmcoretest::aCallerWhoseNameIsMuchLongerThanTheSixtyFourCharactersOfTheCallerFieldOfALine(); },
         "qmcoretest::aCallerWhoseNameIsMuchLongerThanTheSixtyFourCharacte", "long"},
    };
    for (const auto& c : cases) {
        ASSERT_LE(c.caller.size(), 64u) << c.caller;
        c.call();
        auto calls = sinks.first->calls();
        ASSERT_FALSE(calls.empty()) << c.caller;
        const auto& line = calls.back().second;
        // The prefix, the caller right-aligned in 64 characters, then the message.
        EXPECT_EQ(line.substr(line.find(' ') + 1), padded(c.caller) + " - " + c.message) << line;
        EXPECT_EQ(line.find(".cpp"), std::string::npos) << "no file or line in the caller field: " << line;
    }
}

TEST(QMCLogGate, TrackingLinesCarryTheirPinAndReachSinksAsInfo) {
    oslog::setLevelEnabled(oslog::OSLogType::debug, true);
    Sinks sinks;
    QMCLog::sharedInstance().setVerbosity(0);
    QMCLogTracking("screen %s", "search");
    auto calls = sinks.first->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "info");
    EXPECT_TRUE(calls[0].second.starts_with("\U0001F4CD ")) << calls[0].second;
}

TEST(QMCLogGate, ADisabledSystemLogTypeStillFeedsTheSinks) {
    oslog::setLevelEnabled(oslog::OSLogType::debug, false);
    Sinks sinks;
    oslog::LogCapture capture;
    QMCLog::sharedInstance().setVerbosity(0);
    qmcore::logInfo("quiet", "Quiet");
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(sinks.first->calls().size(), 1u);
}

TEST(QMCLogFile, LinesJoinTheDayFileInCallOrderWhateverTheVerbosity) {
    installClock(kMarch5At170409);
    auto& log = QMCLog::sharedInstance();
    log.setVerbosity(3);
    Sinks sinks;
    for (int i = 0; i < 50; ++i) qmcoretest::Caller::logToA("line " + std::to_string(i));
    QMCLog::logToFile(std::string("A"), QMCLogType::error, "formatted %d", 50);
    drainFileWrites();

    EXPECT_TRUE(sinks.first->calls().empty()) << "verbosity 3 silences the sinks";
    EXPECT_EQ(documentFiles(), std::vector<std::string>{"2024-03-05_A.log"});
    auto lines = fileLines(documents() + "/2024-03-05_A.log");
    ASSERT_EQ(lines.size(), 51u);
    const std::string caller = "qmcoretest::Caller::logToA";
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(lines[i], "2024-03-05 17:04:09 \u26A0\uFE0F " + padded(caller) + " - line " + std::to_string(i));
    }
    EXPECT_TRUE(lines[50].starts_with("2024-03-05 17:04:09 \U0001F198 ")) << lines[50];
    EXPECT_TRUE(lines[50].ends_with(" - formatted 50")) << lines[50];
}

TEST(QMCLogFile, CallerTextIsCutToTheFieldWidth) {
    installClock(kMarch5At170409);
    qmcoretest::aCallerWhoseNameIsMuchLongerThanTheSixtyFourCharactersOfTheCallerFieldOfALine();
    drainFileWrites();
    auto lines = fileLines(documents() + "/2024-03-05_Long.log");
    ASSERT_EQ(lines.size(), 1u);
    const std::string full =
        "qmcoretest::aCallerWhoseNameIsMuchLongerThanTheSixtyFourCharactersOfTheCallerFieldOfALine";
    EXPECT_EQ(lines[0], "2024-03-05 17:04:09 \U0001F198 " + full.substr(0, 64) + " - long");
}

TEST(QMCLogFile, InfoToFileWritesTheBareMessageOnly) {
    installClock(kMarch5At170409);
    Sinks sinks;
    oslog::LogCapture capture;
    QMCLog::sharedInstance().setVerbosity(0);
    QMCLog::logInfoToFile(std::string("Bare"), "%s=%d", "count", 3);
    QMCLog::logInfoToFile(std::nullopt, "dropped");
    drainFileWrites();
    EXPECT_EQ(fileLines(documents() + "/2024-03-05_Bare.log"), std::vector<std::string>{"2024-03-05 17:04:09 count=3"});
    EXPECT_TRUE(sinks.first->calls().empty());
    EXPECT_TRUE(capture.entries().empty());
}

TEST(QMCLogFile, AnUnknownLevelGoesToTheFileOnlyWithTheInfoPrefix) {
    installClock(kMarch5At170409);
    Sinks sinks;
    oslog::LogCapture capture;
    QMCLog::sharedInstance().setVerbosity(0);
    QMCLog::logToFile(std::string("Seven"), static_cast<QMCLogType>(7), "level seven");
    drainFileWrites();
    EXPECT_TRUE(sinks.first->calls().empty());
    EXPECT_TRUE(capture.entries().empty());
    auto lines = fileLines(documents() + "/2024-03-05_Seven.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("2024-03-05 17:04:09 \U0001F7E2 ")) << lines[0];
}

TEST(QMCLogFile, NamesWithPathsWriteNothingButStillReachTheSinks) {
    Sinks sinks;
    QMCLog::sharedInstance().setVerbosity(0);
    fs::create_directories(documents() + "/sub");
    qmcore::logError("escape", "../Escape");
    qmcore::logError("nested", "sub/Nested");
    qmcore::logError("parent", "..");
    qmcore::logError("default name");  // the source file's path
    drainFileWrites();
    EXPECT_EQ(documentFiles(), std::vector<std::string>{"sub"});
    std::vector<std::string> homeFiles;
    for (const auto& entry : fs::directory_iterator(foundation::Sandbox::homeDirectory())) {
        if (entry.path().extension() == ".log") homeFiles.push_back(entry.path().string());
    }
    EXPECT_TRUE(homeFiles.empty());
    EXPECT_EQ(sinks.first->calls().size(), 4u);
}

TEST(QMCGCD, RunsInlineOnTheMainThreadAndOnTheMainQueueFromElsewhere) {
    ASSERT_TRUE(foundation::Thread::isMainThread());
    bool ran = false;
    qmcore::QMCGCD::shared().dispatchSyncOnMainThread([&ran] { ran = true; });
    EXPECT_TRUE(ran) << "ran before returning, without queueing";

    std::atomic<bool> onMain{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        qmcore::QMCGCD::shared().dispatchSyncOnMainThread([&] { onMain = foundation::Thread::isMainThread(); });
        returned = true;
        foundation::RunLoop::main().wakeUp();
    });
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(onMain);
}
