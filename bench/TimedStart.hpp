#pragma once
// A program started afresh and timed until its first output: how the
// benchmarks of a start-up see it, as wall time in the parent.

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

/// Starts the program with `environment` added, standard input empty, and times it until its
/// first output on standard output, then lets it finish.
inline TimedRun timedStart(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    TimedRun run;
    int out[2];
    if (::pipe(out) != 0) return run;
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    envText.insert(envText.end(), environment.begin(), environment.end());
    std::vector<char*> envp, argv;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const auto begin = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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

}  // namespace quelmo::bench
