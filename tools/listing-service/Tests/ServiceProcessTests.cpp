/*
 * Runs the real listing-service program as a separate process and checks how it starts, stops and
 * refuses to start. Most tests go through ListingService, which starts the program and reports its
 * port and process id; runProgram instead launches it directly with chosen arguments and returns
 * its wait status. endsWithin watches a process by id, which also works for one that is not a
 * child of the test. A service that a test starts is stopped or signalled before that test ends,
 * so the next one begins with a new process.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "TestSupport/Harness.hpp"
#include "tools/listing-service/Tests/ServiceTest.hpp"

// Handed to posix_spawn so that the program inherits the environment of the test process.
extern char** environ;

namespace listingservice::test {
namespace {

using quelmo::test::ListingService;

// Waits until the process `pid` (not necessarily our child) has ended.
// Nothing when the kernel offers no process descriptors.
std::optional<bool> endsWithin(pid_t pid, int milliseconds) {
    // A process descriptor becomes readable when its process ends, even before anyone has
    // collected its exit status. waitpid would not do here, as it accepts only children of the
    // caller.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // No such process means it has already ended, which is the answer wanted and not a
        // failure.
        if (errno == ESRCH) return true;
        return std::nullopt;
    }
    pollfd entry{pidfd, POLLIN, 0};
    int ready = ::poll(&entry, 1, milliseconds);
    ::close(pidfd);
    // One ready descriptor means the process has ended; a timeout returns 0 and so gives false.
    return ready == 1;
}

// Runs the service program with `arguments` to its end; its wait status.
int runProgram(std::vector<std::string> arguments) {
    std::string program = quelmo::test::binaryDirectory() + "/listing-service";
    arguments.insert(arguments.begin(), program);
    // argv points into the strings of arguments, so it is built only after the program name has
    // been inserted, which may move them. posix_spawn needs the null pointer at the end.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // As a wait status, -1 does not count as a normal exit, so the WIFEXITED check in the callers
    // also catches a program that could not be launched.
    if (spawned != 0) return -1;
    int status = 0;
    // A signal may interrupt the wait before the program has ended; only that case is retried.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(ListingServiceProcess, StartsOnFreePortsAndStopsCleanlyOnSIGTERM) {
    auto first = ListingService::start();
    ASSERT_TRUE(first) << first.error()->localizedDescription();
    auto second = ListingService::start();
    ASSERT_TRUE(second) << second.error()->localizedDescription();
    // Both services are running at this point, so neither can have been given the port of the
    // other.
    EXPECT_NE(first.value()->port(), second.value()->port());
    for (const auto& service : {first.value(), second.value()}) {
        EXPECT_EQ(get(service->port(), "/geo/locations-by-id", {{"ids", "geo-country-montavia"}}).status, 200);
    }
    for (const auto& service : {first.value(), second.value()}) {
        auto stopped = service->stop();
        EXPECT_TRUE(stopped) << stopped.error()->localizedDescription();
    }
}

TEST(ListingServiceProcess, PointsApiBaseUrlAtTheRunningServiceUntilStopped) {
    auto& info = foundation::ProcessInfo::processInfo();
    // The value is remembered because stopping has to restore it, including the case where it was
    // not set at all.
    auto before = info.environmentValue("apiBaseUrl");
    auto started = ListingService::start();
    ASSERT_TRUE(started) << started.error()->localizedDescription();
    auto service = started.value();
    EXPECT_EQ(info.environmentValue("apiBaseUrl"), "http://localhost:" + std::to_string(service->port()));
    EXPECT_EQ(service->baseURL(), "http://localhost:" + std::to_string(service->port()));
    ASSERT_TRUE(service->stop());
    EXPECT_EQ(info.environmentValue("apiBaseUrl"), before);
}

TEST(ListingServiceProcess, StopsCleanlyOnSIGINT) {
    auto started = ListingService::start();
    ASSERT_TRUE(started) << started.error()->localizedDescription();
    auto service = started.value();
    ASSERT_EQ(::kill(service->processIdentifier(), SIGINT), 0);
    // Up to a minute for the process to end by itself, before stop is called and could be the
    // cause. Without process descriptors this check is left out and only the result of stop
    // counts.
    auto ended = endsWithin(service->processIdentifier(), 60'000);
    if (ended) {
        EXPECT_TRUE(*ended);
    }
    // stop must also report success for a service that has already ended after the signal.
    auto stopped = service->stop();
    EXPECT_TRUE(stopped) << stopped.error()->localizedDescription();
}

TEST(ListingServiceProcess, EndsWhenTheProcessThatStartedItEnds) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // The forked child acts as the starter, which makes the service a grandchild of the test. The
    // pipe carries the service's process id back, with 0 standing for a failed start.
    pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        ::close(pipe[0]);
        auto started = ListingService::start();
        pid_t service = started ? started.value()->processIdentifier() : 0;
        (void)!::write(pipe[1], &service, sizeof service);
        ::_exit(0);  // without stopping the service
    }
    ::close(pipe[1]);
    pid_t service = 0;
    ASSERT_EQ(::read(pipe[0], &service, sizeof service), static_cast<ssize_t>(sizeof service));
    ::close(pipe[0]);
    int status = 0;
    // Once the starter has been collected it has certainly ended, so the minute allowed below is
    // for the service alone.
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    ASSERT_GT(service, 0) << "the starter could not start the service";
    auto ended = endsWithin(service, 60'000);
    // Without a way to watch the process the outcome is unknown, so it is killed rather than left
    // running after the skipped test.
    if (!ended) {
        ::kill(service, SIGKILL);
        GTEST_SKIP() << "no process descriptors to watch a process that is not our child";
    }
    EXPECT_TRUE(*ended);
    if (!*ended) ::kill(service, SIGKILL);
}

TEST(ListingServiceProcess, RefusesBadCommandLinesAndMissingData) {
    struct Case {
        const char* behaviour;
        std::vector<std::string> arguments;
        int exitStatus;
    };
    // A command line that cannot be understood ends with 2; one that is well formed but cannot be
    // carried out, here for lack of data, ends with 1. 70000 is a number but exceeds 65535, the
    // highest port.
    const Case cases[] = {
        {"an unknown option", {"--verbose"}, 2},
        {"a port that is no number", {"--port", "http"}, 2},
        {"a port out of range", {"--port", "70000"}, 2},
        {"a port without value", {"--port"}, 2},
        {"a data folder without data", {"--data-dir", quelmo::test::testHome()}, 1},
    };
    for (const auto& c : cases) {
        int status = runProgram(c.arguments);
        ASSERT_TRUE(WIFEXITED(status)) << c.behaviour;
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus) << c.behaviour;
    }
}

TEST(ListingServiceProcess, RefusesAPortThatIsTaken) {
    auto started = ListingService::start();
    ASSERT_TRUE(started) << started.error()->localizedDescription();
    // The first service still holds the port while the second program runs. The option itself is
    // valid, so the status is 1 and not 2.
    int status = runProgram({"--port", std::to_string(started.value()->port())});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(started.value()->stop());
}

TEST(ListingServiceProcess, AnswersANewRequestPromptlyBehindIdleConnections) {
    auto started = ListingService::start();
    ASSERT_TRUE(started) << started.error()->localizedDescription();
    const int port = started.value()->port();
    // Open and silent, as a browser's spare sockets: each used to keep one of
    // a few server threads for seconds.
    std::vector<int> idle;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connections are completed but nothing is ever sent on them, so the service has fifty
    // clients whose requests never arrive.
    for (int i = 0; i < 50; ++i) {
        int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(socket, 0);
        idle.push_back(socket);
        ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    }
    // Generous for a loaded machine, yet far below the seconds a request used to wait.
    std::string failure;
    auto answer = quelmo::test::httpCall(
        port, {.path = "/geo/locations-by-id?ids=geo-country-montavia", .readLimit = std::chrono::seconds(5)},
        &failure);
    // The sockets are closed before the answer is asserted, because a failed ASSERT returns at
    // once and would leave them open.
    for (int socket : idle) ::close(socket);
    ASSERT_TRUE(answer) << failure;
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(started.value()->stop());
}

}  // namespace
}  // namespace listingservice::test
