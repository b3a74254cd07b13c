#pragma once
// The SDK's single log channel. Lines are formatted printf-style ("%@" for
// any argument) only while logging is switched on, and handed as verbose
// entries to a log dispatcher, which writes them asynchronously, in order, to
// its sinks; the facade's start adds a system-log sink. Without a dispatcher a
// line goes nowhere.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FormatString.hpp"

namespace oslog {
class OSLog;
}

namespace tervonativesdk {

/// Levels of the dispatcher, most severe first.
enum class TervoNativeLogLevel : std::uint8_t { error = 1, warning = 2, info = 4, debug = 8, verbose = 16 };

/// A level filter that lets every level through.
inline constexpr std::uint8_t TervoNativeLogLevelAll = 0xFF;

/// One entry as the dispatcher hands it to its sinks.
struct TervoNativeLogMessage {
    std::string message;
    TervoNativeLogLevel flag = TervoNativeLogLevel::verbose;
    std::uint8_t level = TervoNativeLogLevelAll;
    int context = 0;
    std::optional<std::string> tag;
    std::string file;
    std::string function;
    unsigned line = 0;
    foundation::Date timestamp;
};

/// Where a dispatcher writes; called on the dispatcher's queue.
class TervoNativeLogSink {
public:
    virtual ~TervoNativeLogSink() = default;
    virtual void logMessage(const TervoNativeLogMessage& message) = 0;
};

/// Writes entries to the system log under a subsystem and a category. Entries go out at the
/// default level: the system log drops its debug level unless switched on, and every SDK line
/// is meant to reach it.
class TervoNativeOSLogSink final : public TervoNativeLogSink {
public:
    TervoNativeOSLogSink(std::string subsystem, std::string category);
    void logMessage(const TervoNativeLogMessage& message) override;
    const std::shared_ptr<oslog::OSLog>& log() const { return log_; }

private:
    std::shared_ptr<oslog::OSLog> log_;
};

/// The logging framework's dispatcher: takes entries from any thread and hands them to every
/// sink, one at a time and in the order they were logged, on a serial queue of its own.
class TervoNativeLogDispatcher : public std::enable_shared_from_this<TervoNativeLogDispatcher> {
public:
    static std::shared_ptr<TervoNativeLogDispatcher> create();

    void addLogger(std::shared_ptr<TervoNativeLogSink> sink);
    std::vector<std::shared_ptr<TervoNativeLogSink>> allLoggers() const;

    /// Queues the entry; an entry that is not asynchronous is written before log returns.
    void log(bool asynchronous, TervoNativeLogMessage message);
    /// Returns once every entry logged before reached the sinks.
    void flushLog();

    TervoNativeLogDispatcher(const TervoNativeLogDispatcher&) = delete;
    TervoNativeLogDispatcher& operator=(const TervoNativeLogDispatcher&) = delete;

private:
    TervoNativeLogDispatcher();
    std::shared_ptr<foundation::DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<TervoNativeLogSink>> sinks_;
};

class TervoNativeLogger {
public:
    /// The process's logger, created on first use and never destroyed.
    static const std::shared_ptr<TervoNativeLogger>& defaultLogger();

    /// NO until switched on.
    bool isEnabled() const { return isEnabled_.load(); }
    void setIsEnabled(bool isEnabled) { isEnabled_.store(isEnabled); }
    std::shared_ptr<TervoNativeLogDispatcher> ddlog() const;
    void setDdlog(std::shared_ptr<TervoNativeLogDispatcher> ddlog);

    /// Formats and logs one line while switched on; does nothing (not even formatting) while off.
    template <class... Args>
    void logMessage(std::string_view format, const Args&... arguments) {
        if (!isEnabled()) return;
        logFormattedMessage(format, {foundation::FormatArgument(arguments)...});
    }
    void logFormattedMessage(std::string_view format, const std::vector<foundation::FormatArgument>& arguments);

    /// "Manual" for 2, "Discrete" for 1, "Auto" for any other value.
    static std::string stringFromDispatchMode(std::uint64_t dispatchMode);
    /// The text an absent object gives for "%@".
    static std::string describe(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

    TervoNativeLogger() = default;
    TervoNativeLogger(const TervoNativeLogger&) = delete;
    TervoNativeLogger& operator=(const TervoNativeLogger&) = delete;

private:
    std::atomic<bool> isEnabled_{false};
    mutable std::mutex mutex_;
    std::shared_ptr<TervoNativeLogDispatcher> ddlog_;
};

}  // namespace tervonativesdk
