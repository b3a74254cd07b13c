#include "QMCore/Classes/QMCLog.hpp"

#include <cstdio>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CallStack.hpp"
#include "Platform/Foundation/FileHandle.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/OSLog/OSLog.hpp"

namespace qmcore {
namespace {

constexpr std::size_t kCallerWidth = 64;

std::string formatArguments(const char* format, va_list arguments) {
    if (!format) return {};
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string_view prefixOf(QMCLogType type) {
    switch (type) {
        case QMCLogType::warning:
            return "\u26A0\uFE0F";
        case QMCLogType::error:
            return "\U0001F198";
        case QMCLogType::tracking:
            return "\U0001F4CD";
        case QMCLogType::info:
        default:
            return "\U0001F7E2";
    }
}

bool isOpening(char c) { return c == '(' || c == '<' || c == '[' || c == '{'; }
bool isClosing(char c) { return c == ')' || c == '>' || c == ']' || c == '}'; }

// The function name of a demangled symbol: without its parameter list, its
// qualifiers and a template's return type ("void a::b<int>(int) const" gives "a::b<int>").
std::string functionName(std::string symbol) {
    const auto close = symbol.rfind(')');
    if (close != std::string::npos) {
        int depth = 0;
        for (std::size_t i = close + 1; i-- > 0;) {
            if (isClosing(symbol[i])) ++depth;
            if (isOpening(symbol[i]) && --depth == 0) {
                symbol.resize(i);
                break;
            }
        }
    }
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < symbol.size(); ++i) {
        if (isOpening(symbol[i])) ++depth;
        if (isClosing(symbol[i]) && depth > 0) --depth;
        if (symbol[i] == ' ' && depth == 0 && symbol.compare(0, 8, "operator") != 0) start = i + 1;
    }
    return symbol.substr(start);
}

// The symbol of one call-stack line, "<index> <image> 0x<address> <symbol> + <offset>".
std::string symbolOfLine(const std::string& line) {
    const auto address = line.find(" 0x");
    if (address == std::string::npos) return line;
    const auto start = line.find(' ', address + 1);
    if (start == std::string::npos) return {};
    const auto offset = line.rfind(" + ");
    if (offset == std::string::npos || offset <= start) return line.substr(start + 1);
    return line.substr(start + 1, offset - start - 1);
}

bool isLoggingFrame(const std::string& name) {
    static constexpr std::string_view kLoggingNames[] = {
        "QMCLogInfo",      "QMCLogTracking",      "QMCLogWarning",      "QMCLogError",
        "qmcore::logInfo", "qmcore::logTracking", "qmcore::logWarning", "qmcore::logError",
    };
    if (name.starts_with("qmcore::QMCLog::")) return true;
    for (auto logging : kLoggingNames) {
        if (name == logging) return true;
    }
    return false;
}

// The function that called the public logging operation, cut to the caller field's width.
// The stack is searched past the logging frames rather than at a fixed depth, since the
// compiler may fold an entry point into its callee.
std::string callerText(const std::vector<std::string>& stack) {
    std::string caller;
    for (const auto& line : stack) {
        std::string name = functionName(symbolOfLine(line));
        if (!isLoggingFrame(name)) {
            caller = std::move(name);
            break;
        }
    }
    if (caller.size() > kCallerWidth) caller.resize(kCallerWidth);
    return caller;
}

// A log name is a plain file name inside the documents folder: one with a path
// separator or a parent reference would write elsewhere, so it writes nothing.
bool namesDocumentsFile(const std::string& logName) {
    return logName.find('/') == std::string::npos && logName.find("..") == std::string::npos;
}

void appendToFile(const std::string& path, const std::string& fileLine) {
    if (auto handle = foundation::FileHandle::forWritingAtPath(path)) {
        if (handle->seekToEnd().ok()) {
            (void)handle->write(fileLine);
        }
        (void)handle->close();
        return;
    }
    // A failure (a missing folder, no space) drops the line; later lines try again.
    (void)foundation::FileManager::defaultManager().writeAtomically(path, fileLine);
}

std::string dateText(foundation::Date date, bool withTime) {
    using foundation::CalendarComponent;
    const foundation::Calendar calendar(foundation::Calendar::Identifier::gregorian);
    const auto c =
        calendar.dateComponents({CalendarComponent::year, CalendarComponent::month, CalendarComponent::day,
                                 CalendarComponent::hour, CalendarComponent::minute, CalendarComponent::second},
                                date);
    char text[64];
    if (withTime) {
        std::snprintf(text, sizeof text, "%04li-%02li-%02li %02li:%02li:%02li", c.year.value_or(0), c.month.value_or(0),
                      c.day.value_or(0), c.hour.value_or(0), c.minute.value_or(0), c.second.value_or(0));
    } else {
        std::snprintf(text, sizeof text, "%04li-%02li-%02li", c.year.value_or(0), c.month.value_or(0),
                      c.day.value_or(0));
    }
    return text;
}

void emitToSystemLog(QMCLogType type, const std::string& line) {
    oslog::OSLogType logType = oslog::OSLogType::debug;
    switch (type) {
        case QMCLogType::info:
        case QMCLogType::tracking:
            logType = oslog::OSLogType::debug;
            break;
        case QMCLogType::warning:
            logType = oslog::OSLogType::fault;
            break;
        case QMCLogType::error:
            logType = oslog::OSLogType::error;
            break;
        default:
            return;
    }
    const auto& log = oslog::OSLog::defaultLog();
    if (log->isEnabled(logType)) oslog::os_log(logType, *log, line);
}

}  // namespace

QMCLog::QMCLog() : serialDispatchQueue_(foundation::DispatchQueue::serial("ch.quelmo.logging")) {}

QMCLog& QMCLog::sharedInstance() {
    static QMCLog* instance = new QMCLog();
    return *instance;
}

bool QMCLog::isEmitted(QMCLogType type) const {
    const unsigned level = verbosity();
    switch (type) {
        case QMCLogType::info:
        case QMCLogType::tracking:
            return level == 0;
        case QMCLogType::warning:
            return level <= 1;
        case QMCLogType::error:
            return level <= 2;
        default:
            return false;
    }
}

std::vector<std::shared_ptr<CustomLoggable>> QMCLog::customLoggers() const {
    std::lock_guard lock(loggersMutex_);
    return customLoggers_;
}

void QMCLog::setCustomLoggers(std::vector<std::shared_ptr<CustomLoggable>> loggers) {
    std::lock_guard lock(loggersMutex_);
    customLoggers_ = std::move(loggers);
}

void QMCLog::logType(QMCLogType type, const std::string& message, const std::optional<std::string>& toFile) {
    const std::string caller = callerText(foundation::callStackSymbols());
    std::string line;
    line.reserve(message.size() + kCallerWidth + 16);
    line.append(prefixOf(type));
    line.push_back(' ');
    line.append(kCallerWidth - caller.size(), ' ');
    line.append(caller);
    line.append(" - ");
    line.append(message);

    if (isEmitted(type)) {
        emitToSystemLog(type, line);
        // A copy of the list, so no lock is held while the sinks run.
        for (const auto& logger : customLoggers()) {
            if (!logger) continue;
            switch (type) {
                case QMCLogType::warning:
                    logger->logWarning(line);
                    break;
                case QMCLogType::error:
                    logger->logError(line);
                    break;
                default:
                    logger->logInfo(line);
                    break;
            }
        }
    }
    if (toFile) logMessage(line, *toFile);
}

void QMCLog::logInfoWithFormat(const char* format, va_list arguments, const std::optional<std::string>& toFile) {
    std::string message = formatArguments(format, arguments);
    if (toFile) logMessage(message, *toFile);
}

void QMCLog::logMessage(const std::string& line, const std::string& toFile) {
    if (!namesDocumentsFile(toFile)) return;
    const std::string folder = foundation::Sandbox::documentsDirectory();
    if (folder.empty()) return;
    // Day and time stamp come from the moment of the call, not of the write.
    const foundation::Date date = foundation::Date::now();
    const std::string day = dateStringFromDate(date);
    serialDispatchQueue_->async([this, line, toFile, date, day, folder] {
        const std::string path = folder + "/" + day + "_" + toFile + ".log";
        appendToFile(path, dateTimeStringFromDate(date) + " " + line + "\n");
    });
}

std::string QMCLog::dateStringFromDate(foundation::Date date) const { return dateText(date, false); }

std::string QMCLog::dateTimeStringFromDate(foundation::Date date) const { return dateText(date, true); }

#define QMC_LOG_GATED(type)                                                 \
    do {                                                                    \
        QMCLog& log = QMCLog::sharedInstance();                             \
        if (!log.isEmitted(type)) return;                                   \
        va_list arguments;                                                  \
        va_start(arguments, format);                                        \
        std::string message = ::qmcore::formatArguments(format, arguments); \
        va_end(arguments);                                                  \
        log.logType(type, message, std::nullopt);                           \
    } while (false)

void QMCLog::logInfo(const char* format, ...) { QMC_LOG_GATED(QMCLogType::info); }
void QMCLog::logTracking(const char* format, ...) { QMC_LOG_GATED(QMCLogType::tracking); }
void QMCLog::logWarning(const char* format, ...) { QMC_LOG_GATED(QMCLogType::warning); }
void QMCLog::logError(const char* format, ...) { QMC_LOG_GATED(QMCLogType::error); }

void QMCLog::logToFile(const std::optional<std::string>& logName, QMCLogType type, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string message = formatArguments(format, arguments);
    va_end(arguments);
    sharedInstance().logType(type, message, logName);
}

void QMCLog::logInfoToFile(const std::optional<std::string>& logName, const char* format, ...) {
    if (!logName) return;
    va_list arguments;
    va_start(arguments, format);
    sharedInstance().logInfoWithFormat(format, arguments, logName);
    va_end(arguments);
}

void logInfo(const std::string& message, const std::string& toFile) {
    QMCLog::sharedInstance().logType(QMCLogType::info, message, toFile);
}
void logTracking(const std::string& message, const std::string& toFile) {
    QMCLog::sharedInstance().logType(QMCLogType::tracking, message, toFile);
}
void logWarning(const std::string& message, const std::string& toFile) {
    QMCLog::sharedInstance().logType(QMCLogType::warning, message, toFile);
}
void logError(const std::string& message, const std::string& toFile) {
    QMCLog::sharedInstance().logType(QMCLogType::error, message, toFile);
}

}  // namespace qmcore

using qmcore::QMCLog;
using qmcore::QMCLogType;

extern "C" {
void QMCLogInfo(const char* format, ...) { QMC_LOG_GATED(QMCLogType::info); }
void QMCLogTracking(const char* format, ...) { QMC_LOG_GATED(QMCLogType::tracking); }
void QMCLogWarning(const char* format, ...) { QMC_LOG_GATED(QMCLogType::warning); }
void QMCLogError(const char* format, ...) { QMC_LOG_GATED(QMCLogType::error); }
}
