#pragma once
// A program a test starts and talks to: its standard input and output on
// pipes, or on a pseudo-terminal as a person's terminal would have it. Every
// read and wait has a limit; a child still running when its owner goes is
// killed and reaped, and no descriptor of it stays open in the test process.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::test {

struct ChildOptions {
    /// NAME=VALUE entries that replace the inherited ones of the same name.
    std::vector<std::string> environment{};
    /// Inherited entries whose names start with one of these are left out.
    std::vector<std::string> dropEnvironment{};
    /// The child's standard input, output and error on a pseudo-terminal that
    /// becomes its controlling terminal; otherwise output and error share one pipe.
    bool terminal = false;
    /// Without a terminal: standard input from /dev/null instead of a pipe.
    bool noInput = false;
};

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    /// Starts `argv` (argv[0] the program's path); null when it cannot start.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Writes all of `text` to the child's input; false when it no longer reads.
    bool write(std::string_view text);
    /// Ends the child's input (not on a terminal, where input and output are one).
    void closeInput();

    /// Reads what the child prints until `text` appears after what earlier
    /// waits consumed, and consumes up to its end; false on end of output or at the deadline.
    bool waitForOutput(std::string_view text, Clock::time_point deadline);
    /// The next line after what was consumed, without its newline; nothing on end of output or at the deadline.
    std::optional<std::string> nextLine(Clock::time_point deadline);
    /// Reads until the child closes its output or the deadline passes; whether it closed it.
    bool readToEnd(Clock::time_point deadline);

    /// Waits for the child to end, reading its output meanwhile; its exit status
    /// (-1 when a signal ended it), or nothing when it still runs at the deadline.
    std::optional<int> wait(Clock::time_point deadline);
    /// Kills the child if it still runs and reaps it.
    void kill();

    /// Everything the child printed so far.
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }

private:
    ChildProcess() = default;
    /// One read of what is there, waiting until the deadline; false on end of output or at the deadline.
    bool readSome(Clock::time_point deadline);
    /// Reaps the child if it has ended.
    bool reapIfEnded();

    pid_t pid_ = -1;
    int pidFd_ = -1;
    int input_ = -1;
    int outputFd_ = -1;
    bool terminal_ = false;
    bool outputEnded_ = false;
    std::optional<int> exitStatus_;
    std::string output_;
    std::size_t consumed_ = 0;
};

struct ChildRun {
    /// -1 when the program did not start, was ended by a signal or ran past the limit.
    int exitStatus = -1;
    bool timedOut = false;
    /// Standard output and error together.
    std::string output;
};

/// Runs `argv` with `input` on its standard input to its end, at most `limit` long
/// (then it is killed).
ChildRun runChild(const std::vector<std::string>& argv, const std::string& input = {}, const ChildOptions& options = {},
                  std::chrono::seconds limit = std::chrono::seconds(120));

}  // namespace quelmo::test
