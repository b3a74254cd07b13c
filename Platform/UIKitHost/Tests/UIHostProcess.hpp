#pragma once
// Runs the demo application and the widget screens through the real host: as
// a child process with its standard input and output on pipes, or on a
// pseudo-terminal as a person's terminal would have it, or in tmux; every read
// and wait has a limit. Every run audits the screens it prints (--audit), as
// every host script of the project does; the children share the test's home.

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"

namespace uikithost::test {

inline std::string demoExecutable() { return quelmo::test::binaryDirectory() + "/UIKitHostDemo"; }

inline std::vector<std::string> demoCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{demoExecutable(), "--audit"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

inline std::string hostHomeEnvironment() { return "QUELMO_HOME=" + quelmo::test::testHome(); }

/// Runs the demo with `arguments`, `input` on its standard input; stdout and stderr together.
inline quelmo::test::ChildRun runDemoHost(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return quelmo::test::runChild(demoCommand(arguments), input, {.environment = {hostHomeEnvironment()}});
}

/// What a run of the widget screens printed, its standard output and error apart.
struct WidgetsRun {
    int exitStatus = -1;
    std::string output;
    std::string errors;
};

/// Runs the widget screen `screen` with the host's `arguments` (--audit first unless
/// `audited` is false) and `input` on its standard input.
inline WidgetsRun runWidgetsHost(const std::string& screen, const std::vector<std::string>& arguments,
                                 const std::string& input = {}, bool audited = true) {
    // The shell sends standard error to a file of its own, so standard output is seen alone.
    auto errors = quelmo::test::testHome() + "/widgets-stderr.txt";
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$WIDGETS_STDERR\"",
                                  quelmo::test::binaryDirectory() + "/UIKitHostWidgets"};
    if (audited) argv.push_back("--audit");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto run = quelmo::test::runChild(
        argv, input,
        {.environment = {hostHomeEnvironment(), "QUELMO_WIDGETS_SCREEN=" + screen, "WIDGETS_STDERR=" + errors}});
    WidgetsRun result{run.exitStatus, run.output, {}};
    if (std::ifstream file{errors}) result.errors.assign(std::istreambuf_iterator<char>(file), {});
    return result;
}

/// The demo on a pseudo-terminal: what is typed goes to its terminal, what it prints is read back.
class HostTerminal {
public:
    explicit HostTerminal(const std::vector<std::string>& arguments)
        : child_(quelmo::test::ChildProcess::start(demoCommand(arguments),
                                                   {.environment = {hostHomeEnvironment()}, .terminal = true})) {}

    bool started() const { return child_ != nullptr; }
    void type(const std::string& text) { child_->write(text); }
    /// Reads until `text` has been printed (in what is read from now on) or the limit passes.
    bool waitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
        return child_->waitForOutput(text, std::chrono::steady_clock::now() + limit);
    }
    /// Waits for the program to end; its exit status, or nothing when it did not end in time.
    std::optional<int> wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        return child_->wait(std::chrono::steady_clock::now() + limit);
    }
    const std::string& screen() const { return child_->output(); }

private:
    std::unique_ptr<quelmo::test::ChildProcess> child_;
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
        std::string command;
        for (const auto& a : demoCommand(arguments)) command += (command.empty() ? "" : " ") + a;
        client_ = quelmo::test::ChildProcess::start(
            {"/usr/bin/tmux", "-S", socket_, "-f", "/dev/null", "-C", "new-session", "-x", "100", "-y", "60", "-s",
             "host", command},
            {.environment = {"TERM=xterm", hostHomeEnvironment()}, .dropEnvironment = {"TMUX"}});
    }
    ~HostTmuxSession() {
        if (!client_) return;
        client_->closeInput();
        // The server outlives its control client; it belongs to this test alone.
        quelmo::test::runChild({"/usr/bin/tmux", "-S", socket_, "kill-server"}, {}, {.noInput = true},
                               std::chrono::seconds(30));
        client_->wait(std::chrono::steady_clock::now() + std::chrono::seconds(30));
    }
    HostTmuxSession(const HostTmuxSession&) = delete;
    HostTmuxSession& operator=(const HostTmuxSession&) = delete;

    bool started() const { return client_ != nullptr; }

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
        if (!client_->write(text + "\n")) return false;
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
        return client_->nextLine(deadline);
    }

    std::string socket_;
    std::unique_ptr<quelmo::test::ChildProcess> client_;
    std::string pane_;
};

}  // namespace uikithost::test
