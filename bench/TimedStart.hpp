#pragma once
// A program started afresh and timed until its first output: how the
// benchmarks of a start-up see it, as wall time in the parent; and a program
// in conversation, timed from a line sent to the answer it prints.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace quelmo::bench {

struct TimedRun {
    bool started = false;
    bool printed = false;  // something reached standard output
    double seconds = 0;    // from the spawn to the first output (or to the exit when none came)
};

/// The argument and environment arrays `posix_spawn` takes: the arguments, and this process's
/// environment with `environment` added.
struct SpawnArguments {
    SpawnArguments(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
        : args(arguments) {
        for (char** e = environ; *e; ++e) envText.emplace_back(*e);
        envText.insert(envText.end(), environment.begin(), environment.end());
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
    }
    SpawnArguments(const SpawnArguments&) = delete;
    SpawnArguments& operator=(const SpawnArguments&) = delete;

    std::vector<std::string> args, envText;
    std::vector<char*> argv, envp;
};

/// Starts the program with `environment` added, standard input empty, and times it until its
/// first output on standard output, then lets it finish.
inline TimedRun timedStart(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    TimedRun run;
    int out[2];
    if (::pipe(out) != 0) return run;
    SpawnArguments spawn(arguments, environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const auto begin = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, spawn.argv[0], &actions, nullptr, spawn.argv.data(), spawn.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    run.started = true;
    char buffer[4096];
    ssize_t read = 0;
    while ((read = ::read(out[0], buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    run.printed = read > 0;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    while (::read(out[0], buffer, sizeof buffer) > 0) {
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!run.printed) {
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    return run;
}

/// A program started afresh with its standard input and output in pipes, for timing what it
/// prints in answer to a line: the terminal host answers each command with a screen.
class Conversation {
public:
    Conversation(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        int in[2], out[2];
        if (::pipe(in) != 0) return;
        if (::pipe(out) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        SpawnArguments spawn(arguments, environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int spawned = posix_spawn(&pid_, spawn.argv[0], &actions, nullptr, spawn.argv.data(), spawn.envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(in[1]);
            ::close(out[0]);
            pid_ = -1;
            return;
        }
        input_ = in[1];
        output_ = out[0];
    }

    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    /// Ends the input, reads what is left and waits for the program to exit.
    ~Conversation() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) {
            char buffer[4096];
            while (::read(output_, buffer, sizeof buffer) > 0) {
            }
            ::close(output_);
        }
        int status = 0;
        if (pid_ > 0) {
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    bool started() const { return pid_ > 0; }

    /// Reads until a line beginning with `linePrefix` has come whole; false when the output ended first.
    bool readThroughLine(const std::string& linePrefix) {
        for (;;) {
            for (std::size_t start = 0;;) {
                const auto end = pending_.find('\n', start);
                if (end == std::string::npos) {
                    pending_.erase(0, start);
                    break;
                }
                const bool found = pending_.compare(start, linePrefix.size(), linePrefix) == 0;
                start = end + 1;
                if (found) {
                    pending_.erase(0, start);
                    return true;
                }
            }
            char buffer[4096];
            ssize_t read = 0;
            while ((read = ::read(output_, buffer, sizeof buffer)) < 0 && errno == EINTR) {
            }
            if (read <= 0) return false;
            pending_.append(buffer, static_cast<std::size_t>(read));
        }
    }

    /// Sends `line` and times it until a line beginning with `linePrefix` came back (negative when none came).
    double timeAnswer(const std::string& line, const std::string& linePrefix) {
        const auto text = line + "\n";
        const auto begin = std::chrono::steady_clock::now();
        if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
        if (!readThroughLine(linePrefix)) return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

}  // namespace quelmo::bench
