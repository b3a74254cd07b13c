#pragma once
// Runs the demo application through the real host: as a child process with
// its standard input and output on pipes, or on a pseudo-terminal as a
// person's terminal would have it. Every read waits on poll with a limit.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport/Harness.hpp"

extern char** environ;

namespace uikithost::test {

inline std::string demoExecutable() { return quelmo::test::binaryDirectory() + "/UIKitHostDemo"; }

struct HostRun {
    int exitStatus = -1;
    std::string output;
};

/// Reads `fd` until end of file or until `limit` passes.
inline std::string readHostOutputUntilEnd(int fd, std::chrono::seconds limit) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        auto n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

/// Runs the demo with `arguments`, `input` on its standard input; stdout and stderr together.
inline HostRun runDemoHost(const std::vector<std::string>& arguments, const std::string& input = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> argv{demoExecutable()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    HostRun run;
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return run;
    }
    if (!input.empty()) {
        auto written = ::write(in[1], input.data(), input.size());
        (void)written;
    }
    ::close(in[1]);
    run.output = readHostOutputUntilEnd(out[0], std::chrono::seconds(120));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

/// The demo on a pseudo-terminal: what is typed goes to its terminal, what it prints is read back.
class HostTerminal {
public:
    explicit HostTerminal(const std::vector<std::string>& arguments) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        std::string slave = ::ptsname(master_);
        std::vector<std::string> argv{demoExecutable()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            int fd = ::open(slave.c_str(), O_RDWR);
            ::dup2(fd, 0);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> raw;
            for (auto& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            ::execve(raw[0], raw.data(), environ);
            ::_exit(127);
        }
    }
    ~HostTerminal() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    HostTerminal(const HostTerminal&) = delete;
    HostTerminal& operator=(const HostTerminal&) = delete;

    bool started() const { return master_ >= 0 && pid_ > 0; }
    void type(const std::string& text) {
        auto written = ::write(master_, text.data(), text.size());
        (void)written;
    }
    /// Reads until `text` has been printed (in what is read from now on) or the limit passes.
    bool waitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (screen_.find(text, seen_) == std::string::npos) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            auto n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return false;
            screen_.append(buffer, static_cast<std::size_t>(n));
        }
        seen_ = screen_.find(text, seen_) + text.size();
        return true;
    }
    /// Waits for the program to end; its exit status, or nothing when it did not end in time.
    std::optional<int> wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                waited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            // Drains the terminal so the program never blocks on a full buffer.
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                auto n = ::read(master_, buffer, sizeof buffer);
                if (n > 0) screen_.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return std::nullopt;
    }
    const std::string& screen() const { return screen_; }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool waited_ = false;
    std::string screen_;
    std::size_t seen_ = 0;
};

}  // namespace uikithost::test
