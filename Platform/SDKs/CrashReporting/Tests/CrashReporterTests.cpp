#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/SDKs/CrashReporting/CrashReporter.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace {

using crashreporting::CrashReporter;

// Runs `body` in a child process of the same sandbox; returns its wait status.
int runInChildProcess(void (*body)()) {
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::vector<foundation::Value> crashRecords() {
    auto records = sdksupport::EventSink::named("crashreporting")->records();
    EXPECT_TRUE(records.ok());
    return records.ok() ? records.value() : std::vector<foundation::Value>{};
}

TEST(CrashReporter, ACrashMarkerOfOneProcessIsReportedByTheNextOnce) {
    const int crashed = runInChildProcess([] {
        CrashReporter::sharedInstance().log("about to fail");
        std::raise(SIGABRT);
    });
    ASSERT_TRUE(WIFSIGNALED(crashed)) << "the handler passes the signal on";
    EXPECT_EQ(WTERMSIG(crashed), SIGABRT);
    EXPECT_TRUE(foundation::FileManager::defaultManager().fileExists(CrashReporter::crashMarkerPath()));

    // The next run reports it...
    const int reported = runInChildProcess([] { _exit(CrashReporter::sharedInstance().didCrashDuringPreviousExecution() ? 3 : 4); });
    ASSERT_TRUE(WIFEXITED(reported));
    EXPECT_EQ(WEXITSTATUS(reported), 3);
    // ...and the one after that does not.
    EXPECT_FALSE(CrashReporter::sharedInstance().didCrashDuringPreviousExecution());

    auto records = crashRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["line"].stringOr(""), "about to fail");
    EXPECT_EQ(records[1]["event"].stringOr(""), "previousCrash");
    EXPECT_EQ(records[1]["signal"].asInt64(), SIGABRT);
}

TEST(CrashReporter, ACleanRunLeavesNoMarkerAndNonFatalErrorsKeepDomainAndCode) {
    const int clean = runInChildProcess([] { CrashReporter::sharedInstance().log("fine"); });
    ASSERT_TRUE(WIFEXITED(clean));
    auto& reporter = CrashReporter::sharedInstance();
    EXPECT_FALSE(reporter.didCrashDuringPreviousExecution());
    reporter.recordError(*foundation::NSError::withDescription("HttpError", 503, "Service Unavailable"));
    auto records = crashRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["event"].stringOr(""), "nonFatal");
    EXPECT_EQ(records[1]["domain"].stringOr(""), "HttpError");
    EXPECT_EQ(records[1]["code"].asInt64(), 503);
    EXPECT_EQ(records[1]["description"].stringOr(""), "Service Unavailable");
}

}  // namespace
