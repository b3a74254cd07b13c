/*
 * Starts a child through posix_spawn with its standard streams on pipes or a pseudo-terminal, then
 * feeds it, reads it, waits for it and ends it. What the child prints is appended to output_, and
 * consumed_ marks how far searches have got, so waitForOutput and nextLine continue where the last
 * one stopped. Both, like readToEnd and wait, take their bytes through readSome, which also
 * records the end of output. reapIfEnded stores the exit status once, and kill asks it first so
 * that a reaped pid is not signalled. runChild joins these steps under one deadline.
 */
#include "TestSupport/ChildProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace quelmo::test {

namespace {

// The pointers lead into `strings`, which must stay alive and unchanged until the spawn has
// returned. The closing null ends the list for posix_spawn.
std::vector<char*> childArgumentPointers(std::vector<std::string>& strings) {
    std::vector<char*> raw;
    raw.reserve(strings.size() + 1);
    for (auto& s : strings) raw.push_back(s.data());
    raw.push_back(nullptr);
    return raw;
}

// Copies the inherited entries that are neither replaced nor dropped, then appends the options'
// own. Only inherited names are held against the prefixes: with "LD_" dropped, an inherited
// LD_DEBUG=all goes, while an LD_DEBUG=libs given in the options still reaches the child.
std::vector<std::string> childEnvironment(const ChildOptions& options) {
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        auto name = nameOf(entry);
        bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                    [&](const std::string& own) { return nameOf(own) == name; });
        bool dropped = std::any_of(options.dropEnvironment.begin(), options.dropEnvironment.end(),
                                   [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; });
        if (!replaced && !dropped) environment.emplace_back(entry);
    }
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    return environment;
}

int millisecondsUntil(ChildProcess::Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now()).count();
    // poll takes an int and reads a negative limit as none at all, so a deadline 5 ms past becomes
    // 0, which only looks at what is ready. The upper bound, about 12 days, keeps the cast within
    // an int.
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

void closeChildDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    // With -1 stored a second call does nothing; by then the number might belong to another open
    // file.
    fd = -1;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty()) return nullptr;
    std::unique_ptr<ChildProcess> child(new ChildProcess);
    child->terminal_ = options.terminal;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Every descriptor of ours is close-on-exec, so no other child started
    // meanwhile inherits it; the child gets only its own ends.
    int childEnds[2] = {-1, -1};
    bool ready = true;
    if (options.terminal) {
        int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char slave[128];
        ready = master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
                ::ptsname_r(master, slave, sizeof slave) == 0;
        // Stored before `ready` is looked at, so the destructor closes the master when a later
        // step fails.
        child->outputFd_ = master;
        child->input_ = -1;
        if (ready) {
            // A session of its own, whose controlling terminal the slave becomes when opened.
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
            // The actions run in the child in the order added: the slave must be descriptor 0
            // before it can be copied to 1 and 2.
            posix_spawn_file_actions_addopen(&actions, 0, slave, O_RDWR, 0);
            posix_spawn_file_actions_adddup2(&actions, 0, 1);
            posix_spawn_file_actions_adddup2(&actions, 0, 2);
        }
    } else {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return nullptr;
        child->outputFd_ = out[0];
        childEnds[1] = out[1];
        if (options.noInput) {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        } else {
            int in[2];
            ready = ::pipe2(in, O_CLOEXEC) == 0;
            if (ready) {
                childEnds[0] = in[0];
                child->input_ = in[1];
                posix_spawn_file_actions_adddup2(&actions, in[0], 0);
            }
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    }
    // posix_spawn returns 0 or a positive error number, so -1 stands for a spawn that was not
    // attempted.
    int spawned = -1;
    if (ready) {
        auto arguments = argv;
        auto environment = childEnvironment(options);
        auto rawArguments = childArgumentPointers(arguments);
        auto rawEnvironment = childArgumentPointers(environment);
        spawned = ::posix_spawn(&child->pid_, rawArguments[0], &actions, &attributes, rawArguments.data(),
                                rawEnvironment.data());
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeChildDescriptor(childEnds[0]);
    // The child has its own copies by now. With the write end still open here, its output would
    // never come to an end.
    closeChildDescriptor(childEnds[1]);
    if (spawned != 0) {
        child->pid_ = -1;
        return nullptr;  // the destructor closes our ends
    }
    // Through syscall: the C library's header lacks C linkage for C++. A pidfd is close-on-exec.
    child->pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, child->pid_, 0));
    return child;
}

ChildProcess::~ChildProcess() {
    closeChildDescriptor(input_);
    closeChildDescriptor(outputFd_);
    kill();
}

bool ChildProcess::write(std::string_view text) {
    // The master carries both directions of a terminal. Otherwise input_ is -1 after closeInput or
    // with noInput, and text is refused.
    int fd = terminal_ ? outputFd_ : input_;
    while (!text.empty()) {
        if (fd < 0) return false;
        auto written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void ChildProcess::closeInput() { closeChildDescriptor(input_); }

// False has two causes, and outputEnded_ tells them apart. A deadline already past still takes
// what is ready, which the callers passing Clock::now() use to drain without waiting.
bool ChildProcess::readSome(Clock::time_point deadline) {
    if (outputEnded_ || outputFd_ < 0) return false;
    for (;;) {
        pollfd p{outputFd_, POLLIN, 0};
        int ready = ::poll(&p, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        auto n = ::read(outputFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A terminal whose last user closed it answers EIO: its end of output.
        if (n <= 0) {
            outputEnded_ = true;
            return false;
        }
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

// Searches what is already buffered before reading more. After "ready\nok", waiting for "ready"
// sets consumed_ to 5; nextLine then finds the newline at 5, returns an empty line and moves on to
// 6.
bool ChildProcess::waitForOutput(std::string_view text, Clock::time_point deadline) {
    for (;;) {
        if (auto at = output_.find(text, consumed_); at != std::string::npos) {
            consumed_ = at + text.size();
            return true;
        }
        if (!readSome(deadline)) return false;
    }
}

std::optional<std::string> ChildProcess::nextLine(Clock::time_point deadline) {
    for (;;) {
        // A last piece without a newline is not returned as a line; it stays in output_,
        // unconsumed.
        if (auto end = output_.find('\n', consumed_); end != std::string::npos) {
            auto line = output_.substr(consumed_, end - consumed_);
            consumed_ = end + 1;
            return line;
        }
        if (!readSome(deadline)) return std::nullopt;
    }
}

bool ChildProcess::readToEnd(Clock::time_point deadline) {
    while (readSome(deadline)) {
    }
    return outputEnded_;
}

bool ChildProcess::reapIfEnded() {
    // Once reaped, the pid may be given to another process, so the stored status answers later
    // calls without another waitpid.
    if (exitStatus_) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped != pid_) return false;
    // Exit codes lie between 0 and 255, so -1 cannot be mistaken for one.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    closeChildDescriptor(pidFd_);
    return true;
}

std::optional<int> ChildProcess::wait(Clock::time_point deadline) {
    // The child is looked at before the clock, so one that has already ended gives its status even
    // when the deadline is past.
    while (!reapIfEnded()) {
        if (Clock::now() >= deadline) return std::nullopt;
        // The child's end wakes the pidfd; its output is drained meanwhile, so
        // it never blocks on a full pipe. Without a pidfd, a short slice.
        std::vector<pollfd> watched;
        if (pidFd_ >= 0) watched.push_back({pidFd_, POLLIN, 0});
        // An ended output would wake poll at once each time, turning the wait into a busy loop.
        if (!outputEnded_ && outputFd_ >= 0) watched.push_back({outputFd_, POLLIN, 0});
        int limit = pidFd_ >= 0 ? millisecondsUntil(deadline) : std::min(50, millisecondsUntil(deadline));
        if (watched.empty()) {
            // poll skips a negative descriptor, so this entry makes the call a plain sleep of at
            // most one slice.
            watched.push_back({-1, 0, 0});
        }
        int ready = ::poll(watched.data(), watched.size(), limit);
        if (ready < 0 && errno != EINTR) return std::nullopt;
        for (const auto& p : watched) {
            if (p.fd == outputFd_ && p.revents != 0) readSome(Clock::now());
        }
    }
    // What it printed last is still in the pipe or the terminal.
    while (readSome(Clock::now())) {
    }
    return exitStatus_;
}

void ChildProcess::kill() {
    // A child that did not start has pid -1, and signalling -1 would reach every process this user
    // may signal.
    if (pid_ <= 0 || reapIfEnded()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exitStatus_ = -1;
    closeChildDescriptor(pidFd_);
}

ChildRun runChild(const std::vector<std::string>& argv, const std::string& input, const ChildOptions& options,
                  std::chrono::seconds limit) {
    auto deadline = ChildProcess::Clock::now() + limit;
    ChildRun run;
    auto child = ChildProcess::start(argv, options);
    if (!child) return run;
    if (!input.empty()) child->write(input);
    child->closeInput();
    // Ends early when the child closes its output, which it may do while still running; wait then
    // uses what is left of the same deadline.
    child->readToEnd(deadline);
    auto status = child->wait(deadline);
    if (!status) {
        run.timedOut = true;
        child->kill();
    }
    run.exitStatus = status.value_or(-1);
    run.output = child->output();
    return run;
}

}  // namespace quelmo::test
