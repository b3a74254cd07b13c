#pragma once
// The system log stand-in: log objects with a subsystem and a category, the
// platform's five levels, a process-wide switch per level, lines written to
// stderr as "<time> <process>[<pid>:<thread>] <Level> [<subsystem>:<category>] <message>",
// and sinks that receive every emitted entry (tests capture with them).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oslog {

/// The platform's levels with their raw values.
enum class OSLogType : std::uint8_t { default_ = 0x00, info = 0x01, debug = 0x02, error = 0x10, fault = 0x11 };

std::uint8_t rawValue(OSLogType type);
std::optional<OSLogType> logTypeFromRawValue(std::uint8_t raw);
/// "Default", "Info", "Debug", "Error", "Fault": the level column of a line.
std::string_view levelName(OSLogType type);

/// Whether lines of a level are emitted. Debug is off at start, the others on.
bool isLevelEnabled(OSLogType type);
void setLevelEnabled(OSLogType type, bool enabled);

struct LogEntry {
    OSLogType type;
    std::string subsystem;
    std::string category;
    std::string message;
};

using LogSink = std::function<void(const LogEntry&)>;
using SinkToken = std::uint64_t;

/// Installs a sink that receives every emitted entry on the emitting thread, from any thread.
SinkToken addSink(LogSink sink);
/// Removes a sink; when it returns, the sink is not running and is never called again.
/// Must not be called from inside the sink itself.
void removeSink(SinkToken token);

class OSLog {
public:
    OSLog(std::string subsystem, std::string category);
    /// The log with no subsystem and no category.
    static const std::shared_ptr<OSLog>& defaultLog();

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }
    bool isEnabled(OSLogType type) const;

private:
    std::string subsystem_;
    std::string category_;
};

/// Emits `message` at `type` to `log` when the level is enabled.
void os_log(OSLogType type, const OSLog& log, std::string_view message);
void os_log(OSLogType type, const std::shared_ptr<OSLog>& log, std::string_view message);

/// The structured logger: one subsystem and category, one method per level.
class Logger {
public:
    /// The default log.
    Logger();
    Logger(std::string subsystem, std::string category);
    explicit Logger(std::shared_ptr<OSLog> log);

    void log(OSLogType level, std::string_view message) const;
    void debug(std::string_view message) const { log(OSLogType::debug, message); }
    void info(std::string_view message) const { log(OSLogType::info, message); }
    void notice(std::string_view message) const { log(OSLogType::default_, message); }
    void error(std::string_view message) const { log(OSLogType::error, message); }
    void fault(std::string_view message) const { log(OSLogType::fault, message); }

    const std::shared_ptr<OSLog>& osLog() const { return log_; }

private:
    std::shared_ptr<OSLog> log_;
};

/// Records every emitted entry while it lives: a test's view of the system log.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    /// Messages of the entries, in emission order.
    std::vector<std::string> messages() const;
    void clear();

private:
    struct Storage {
        mutable std::mutex mutex;
        std::vector<LogEntry> entries;
    };
    std::shared_ptr<Storage> storage_;
    SinkToken token_;
};

}  // namespace oslog
