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
#include <string>
#include <vector>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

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

/// The function a logging call stands in, taken at the call itself: the defaulted argument is
/// filled in at each call site, so every build (inlined or not) names the calling function.
/// Where the standard library offers it, the name is the full signature (class and namespaces
/// included); otherwise it is the compiler's bare function name.
struct QMCLogCaller {
    const char* function;

#if defined(__cpp_lib_source_location)
    constexpr QMCLogCaller(const char* function = std::source_location::current().function_name()) noexcept
#else
    constexpr QMCLogCaller(const char* function = __builtin_FUNCTION()) noexcept
#endif
        : function(function) {
    }
};

/// A printf format text together with the place of the call that passes it; a text literal
/// converts to it, so the callers write only the format.
struct QMCLogFormat {
    const char* format;
    QMCLogCaller caller;

    QMCLogFormat(const char* format, QMCLogCaller caller = QMCLogCaller()) noexcept  // NOLINT(implicit)
        : format(format), caller(caller) {}
};

class QMCLog final {
public:
    static QMCLog& sharedInstance();

    // Gated class operations: nothing is formatted when the level is gated away, and no file is written.
    static void logInfo(QMCLogFormat format, ...);
    static void logTracking(QMCLogFormat format, ...);
    static void logWarning(QMCLogFormat format, ...);
    static void logError(QMCLogFormat format, ...);
    /// Logs at `type` to the named log, with no verbosity test of its own.
    static void logToFile(const std::optional<std::string>& logName, QMCLogType type, QMCLogFormat format, ...);
    /// Appends the bare message (no prefix, no caller) to the named log only; nothing without a name.
    static void logInfoToFile(const std::optional<std::string>& logName, const char* format, ...)
        __attribute__((format(printf, 2, 3)));

    /// The core operation: builds the line, emits it by the gate, and queues it for the named log's file.
    /// The line's caller field is `caller`'s function in its qualified shape, without return type,
    /// parameters or template arguments' values ("quelmodal::SearchApiService::loadPage"), cut to 64 characters.
    void logType(QMCLogType type, const std::string& message, const std::optional<std::string>& toFile,
                 QMCLogCaller caller = QMCLogCaller());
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
void logInfo(const std::string& message, const std::string& toFile = __builtin_FILE(),
             QMCLogCaller caller = QMCLogCaller());
void logTracking(const std::string& message, const std::string& toFile = __builtin_FILE(),
                 QMCLogCaller caller = QMCLogCaller());
void logWarning(const std::string& message, const std::string& toFile = __builtin_FILE(),
                QMCLogCaller caller = QMCLogCaller());
void logError(const std::string& message, const std::string& toFile = __builtin_FILE(),
              QMCLogCaller caller = QMCLogCaller());

}  // namespace qmcore

// The older code's gated entry points; none names a log. The format carries its caller.
extern "C" {
void QMCLogInfo(qmcore::QMCLogFormat format, ...);
void QMCLogTracking(qmcore::QMCLogFormat format, ...);
void QMCLogWarning(qmcore::QMCLogFormat format, ...);
void QMCLogError(qmcore::QMCLogFormat format, ...);
}
