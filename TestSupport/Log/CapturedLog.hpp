#pragma once
// The log lines a test looks for. While installed, a CapturedLog is the core
// library's custom logger (every emitted line, whatever its level, reaches it
// on the logging thread) and a sink of the system log (the platform's entries,
// which go on to foundation::writeLogLine as before). Thread-safe.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Platform/OSLog/OSLog.hpp"

namespace quelmo::test {

class CapturedLog {
public:
    /// Replaces the core logger's custom loggers with this capture and adds the system-log sink.
    static std::shared_ptr<CapturedLog> install();
    /// Removes the system-log sink; the core logger goes on feeding the lines until its loggers are replaced.
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    /// The core logger's lines, in emission order.
    std::vector<std::string> lines() const;
    /// The core logger's error-level lines.
    std::vector<std::string> errorLines() const;
    /// The system log's entries.
    std::vector<oslog::LogEntry> systemEntries() const;

    /// How many of the core logger's lines hold `text`.
    std::size_t count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }
    /// Waits (bounded) until a line holding `text` arrives.
    bool waitFor(const std::string& text) const;

    /// The lines, shared with the capture's logger and sink.
    struct Storage;

private:
    CapturedLog() = default;

    // The logger and the sink hold the lines, not the capture, so the capture never ends inside one of their calls.
    std::shared_ptr<Storage> storage_;
    oslog::SinkToken sink_ = 0;
};

}  // namespace quelmo::test
