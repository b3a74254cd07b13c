#pragma once
// The one logging facility. A line goes, by its level and the verbosity gate,
// to the system log and to the attached custom loggers on the calling thread;
// when the caller names a log it is also appended, whatever the verbosity, to
// that log's file of the day in the documents folder. File writes run one at a
// time, in call order, on the logger's own serial queue.

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Dispatch.hpp"

namespace qmcore {

/// Level of a line. Values of 4 and more are accepted and reach only the log file.
enum class QMCLogType : unsigned { info = 0, warning = 1, error = 2, tracking = 3 };

/// An extra sink for emitted lines; each call gets the complete formatted line.
/// Calls arrive on the logging thread, possibly several at once.
class CustomLoggable {
public:
    virtual ~CustomLoggable() = default;
    virtual void logInfo(const std::string& line) = 0;
    virtual void logTracking(const std::string& line) = 0;
    virtual void logWarning(const std::string& line) = 0;
    virtual void logError(const std::string& line) = 0;
};

class QMCLog final {
public:
    static QMCLog& sharedInstance();

    // Gated class operations: nothing is formatted when the level is gated away, and no file is written.
    static void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void logTracking(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    /// Logs at `type` to the named log, with no verbosity test of its own.
    static void logToFile(const std::optional<std::string>& logName, QMCLogType type, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    /// Appends the bare message (no prefix, no caller) to the named log only; nothing without a name.
    static void logInfoToFile(const std::optional<std::string>& logName, const char* format, ...)
        __attribute__((format(printf, 2, 3)));

    /// The core operation: builds the line, emits it by the gate, and queues it for the named log's file.
    void logType(QMCLogType type, const std::string& message, const std::optional<std::string>& toFile);
    /// Formats the message and, when a log is named, queues the bare message for its file.
    void logInfoWithFormat(const char* format, va_list arguments, const std::optional<std::string>& toFile)
        __attribute__((format(printf, 2, 0)));
    /// Queues the append of `line` to today's file of the named log. A name holding "/" or ".."
    /// names no file of the documents folder and writes nothing.
    void logMessage(const std::string& line, const std::string& toFile);

    /// "YYYY-MM-DD" of `date` in the device's current time zone.
    std::string dateStringFromDate(foundation::Date date) const;
    /// "YYYY-MM-DD hh:mm:ss" of `date` in the device's current time zone.
    std::string dateTimeStringFromDate(foundation::Date date) const;

    /// 0 lets everything through, 1 warnings and errors, 2 errors only, 3 and more nothing.
    /// It gates the system log and the custom loggers, never the files.
    unsigned verbosity() const { return verbosity_.load(std::memory_order_relaxed); }
    void setVerbosity(unsigned verbosity) { verbosity_.store(verbosity, std::memory_order_relaxed); }

    std::vector<std::shared_ptr<CustomLoggable>> customLoggers() const;
    void setCustomLoggers(std::vector<std::shared_ptr<CustomLoggable>> loggers);

    const std::shared_ptr<foundation::DispatchQueue>& serialDispatchQueue() const { return serialDispatchQueue_; }

    /// Whether a line of `type` passes the current verbosity.
    bool isEmitted(QMCLogType type) const;

private:
    QMCLog();

    std::atomic<unsigned> verbosity_{0};
    mutable std::mutex loggersMutex_;
    std::vector<std::shared_ptr<CustomLoggable>> customLoggers_;
    std::shared_ptr<foundation::DispatchQueue> serialDispatchQueue_;
};

// Logging for the newer code. The log name defaults to the calling source file's
// path, which names no file, so such lines reach only the system log and the sinks.
void logInfo(const std::string& message, const std::string& toFile = std::source_location::current().file_name());
void logTracking(const std::string& message, const std::string& toFile = std::source_location::current().file_name());
void logWarning(const std::string& message, const std::string& toFile = std::source_location::current().file_name());
void logError(const std::string& message, const std::string& toFile = std::source_location::current().file_name());

}  // namespace qmcore

// The older code's gated entry points; none names a log.
extern "C" {
void QMCLogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void QMCLogTracking(const char* format, ...) __attribute__((format(printf, 1, 2)));
void QMCLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void QMCLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
