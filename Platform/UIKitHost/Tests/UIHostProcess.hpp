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

/// The demo in a tmux session of its own server, as a person would run it:
/// keys are sent to its pane and the pane is read back, through tmux's control
/// mode on pipes. Each look at the pane follows an output notification, so
/// nothing polls on a timer.
class HostTmuxSession {
public:
    static bool tmuxAvailable() { return ::access("/usr/bin/tmux", X_OK) == 0; }

    explicit HostTmuxSession(const std::vector<std::string>& arguments)
        : socket_(quelmo::test::testHome() + "/tmux.socket") {
        std::string command = demoExecutable();
        for (const auto& a : arguments) command += " " + a;
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> argv{"/usr/bin/tmux", "-S", socket_, "-f", "/dev/null", "-C",   "new-session", "-x",
                                      "100",           "-y", "60",    "-s", "host",      command};
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            if (std::string_view(*e).rfind("TERM=", 0) != 0 && std::string_view(*e).rfind("TMUX", 0) != 0)
                environment.emplace_back(*e);
        }
        environment.emplace_back("TERM=xterm");
        std::vector<char*> rawEnvironment;
        for (auto& e : environment) rawEnvironment.push_back(e.data());
        rawEnvironment.push_back(nullptr);
        if (posix_spawn(&client_, raw[0], &actions, nullptr, raw.data(), rawEnvironment.data()) != 0) client_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toTmux_ = in[1];
        fromTmux_ = out[0];
    }
    ~HostTmuxSession() {
        if (toTmux_ >= 0) ::close(toTmux_);
        if (fromTmux_ >= 0) ::close(fromTmux_);
        // The server outlives its control client; it belongs to this test alone.
        std::vector<std::string> argv{"/usr/bin/tmux", "-S", socket_, "kill-server"};
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        pid_t killer = -1;
        if (posix_spawn(&killer, raw[0], nullptr, nullptr, raw.data(), environ) == 0) ::waitpid(killer, nullptr, 0);
        if (client_ > 0) ::waitpid(client_, nullptr, 0);
    }
    HostTmuxSession(const HostTmuxSession&) = delete;
    HostTmuxSession& operator=(const HostTmuxSession&) = delete;

    bool started() const { return client_ > 0; }

    /// Types `keys` into the pane and presses Enter.
    bool typeLine(const std::string& keys) {
        return command("send-keys -t host -l '" + keys + "'") && command("send-keys -t host Enter");
    }

    /// Waits until the pane shows `text`; the pane as last seen is in pane().
    bool waitForPane(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            std::vector<std::string> lines;
            if (!command("capture-pane -p -t host", &lines)) return false;
            pane_.clear();
            for (const auto& l : lines) pane_ += l + "\n";
            if (pane_.find(text) != std::string::npos) return true;
            if (!nextLineStartingWith("%output", deadline)) return false;
        }
    }
    /// Waits until the session ends (the program quit).
    bool waitForExit(std::chrono::seconds limit = std::chrono::seconds(60)) {
        return nextLineStartingWith("%exit", std::chrono::steady_clock::now() + limit);
    }
    const std::string& pane() const { return pane_; }

private:
    /// Sends a command and collects its output block; false on an error block or a lost client.
    bool command(const std::string& text, std::vector<std::string>* output = nullptr) {
        auto line = text + "\n";
        if (::write(toTmux_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool inBlock = false;
        for (;;) {
            auto next = readLine(deadline);
            if (!next) return false;
            if (!inBlock) {
                // Output notifications may come first; the reply starts with %begin.
                inBlock = next->rfind("%begin", 0) == 0;
                continue;
            }
            if (next->rfind("%end", 0) == 0) return true;
            if (next->rfind("%error", 0) == 0) return false;
            if (output) output->push_back(*next);
        }
    }
    bool nextLineStartingWith(std::string_view prefix, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            auto next = readLine(deadline);
            if (!next) return false;
            if (next->rfind(prefix, 0) == 0) return true;
        }
    }
    std::optional<std::string> readLine(std::chrono::steady_clock::time_point deadline) {
        char buffer[4096];
        for (;;) {
            if (auto end = buffered_.find('\n'); end != std::string::npos) {
                auto line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fromTmux_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            auto n = ::read(fromTmux_, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            buffered_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::string socket_;
    pid_t client_ = -1;
    int toTmux_ = -1;
    int fromTmux_ = -1;
    std::string buffered_;
    std::string pane_;
};

}  // namespace uikithost::test
