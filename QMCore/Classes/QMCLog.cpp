#include "QMCore/Classes/QMCLog.hpp"

#include <cstdio>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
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

// The qualifiers that may follow a parameter list.
constexpr std::string_view kCallerQualifiers[] = {" const", " volatile", " &&", " &", " noexcept"};

// The part of a signature after "operator" that names the operator: its symbol, or for a
// conversion, allocation or literal operator the word after the blank.
std::size_t operatorNameLength(std::string_view rest) {
    if (rest.starts_with("()")) return 2;
    std::size_t length = 0;
    while (length < rest.size() && std::string_view("[]<>=!+-*/%^&|~,").find(rest[length]) != std::string_view::npos)
        ++length;
    if (length == 0 && rest.starts_with(' ')) {
        length = 1;
        while (length < rest.size() && rest[length] != '(' && rest[length] != ':') ++length;
    }
    return length;
}

// The caller field: the calling function as "namespace::Class::function", its return type,
// parameter lists (of every enclosing function too), qualifiers and template argument values
// left out; a lambda shows as "<lambda>" inside its function. A bare name stays as it is.
std::string callerText(const QMCLogCaller& caller) {
    std::string_view signature = caller.function ? caller.function : "";
    if (auto with = signature.find(" [with "); with != std::string_view::npos)
        signature.remove_suffix(signature.size() - with);
    std::string name;
    name.reserve(signature.size());
    for (std::size_t i = 0; i < signature.size();) {
        if (signature.substr(i).starts_with("operator")) {
            const auto length = 8 + operatorNameLength(signature.substr(i + 8));
            name.append(signature.substr(i, length));
            i += length;
            continue;
        }
        if (signature[i] != '(') {
            name.push_back(signature[i++]);
            continue;
        }
        for (int depth = 0; i < signature.size();) {
            depth += signature[i] == '(' ? 1 : signature[i] == ')' ? -1 : 0;
            ++i;
            if (depth == 0) break;
        }
        for (bool more = true; more;) {
            more = false;
            for (auto qualifier : kCallerQualifiers) {
                if (signature.substr(i).starts_with(qualifier)) {
                    i += qualifier.size();
                    more = true;
                    break;
                }
            }
        }
    }
    // The return type and "static" end at the last blank outside template arguments.
    std::size_t start = 0;
    int angles = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::string_view(name).substr(i).starts_with("operator")) {
            i += 7 + operatorNameLength(std::string_view(name).substr(i + 8));
        } else if (name[i] == '<') {
            ++angles;
        } else if (name[i] == '>' && angles > 0) {
            --angles;
        } else if (name[i] == ' ' && angles == 0) {
            start = i + 1;
        }
    }
    std::string text = name.substr(start);
    if (text.size() > kCallerWidth) text.resize(kCallerWidth);
    return text;
}

// A log name is a plain file name inside the documents folder: one with a path
// separator or a parent reference would write elsewhere, so it writes nothing.
bool namesDocumentsFile(const std::string& logName) {
    return logName.find('/') == std::string::npos && logName.find("..") == std::string::npos;
}

void appendToFile(const std::string& path, const std::string& fileLine) {
    // A failure (a missing folder, no space) drops the line; later lines try again.
    (void)foundation::appendToPrivateFile(path, fileLine);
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

void QMCLog::logType(QMCLogType type, const std::string& message, const std::optional<std::string>& toFile,
                     QMCLogCaller where) {
    const std::string caller = callerText(where);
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

#define QMC_LOG_GATED(type)                                                        \
    do {                                                                           \
        QMCLog& log = QMCLog::sharedInstance();                                    \
        if (!log.isEmitted(type)) return;                                          \
        va_list arguments;                                                         \
        va_start(arguments, format);                                               \
        std::string message = ::qmcore::formatArguments(format.format, arguments); \
        va_end(arguments);                                                         \
        log.logType(type, message, std::nullopt, format.caller);                   \
    } while (false)

void QMCLog::logInfo(QMCLogFormat format, ...) { QMC_LOG_GATED(QMCLogType::info); }
void QMCLog::logTracking(QMCLogFormat format, ...) { QMC_LOG_GATED(QMCLogType::tracking); }
void QMCLog::logWarning(QMCLogFormat format, ...) { QMC_LOG_GATED(QMCLogType::warning); }
void QMCLog::logError(QMCLogFormat format, ...) { QMC_LOG_GATED(QMCLogType::error); }

void QMCLog::logToFile(const std::optional<std::string>& logName, QMCLogType type, QMCLogFormat format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string message = formatArguments(format.format, arguments);
    va_end(arguments);
    sharedInstance().logType(type, message, logName, format.caller);
}

void QMCLog::logInfoToFile(const std::optional<std::string>& logName, const char* format, ...) {
    if (!logName) return;
    va_list arguments;
    va_start(arguments, format);
    sharedInstance().logInfoWithFormat(format, arguments, logName);
    va_end(arguments);
}

void logInfo(const std::string& message, const std::string& toFile, QMCLogCaller caller) {
    QMCLog::sharedInstance().logType(QMCLogType::info, message, toFile, caller);
}
void logTracking(const std::string& message, const std::string& toFile, QMCLogCaller caller) {
    QMCLog::sharedInstance().logType(QMCLogType::tracking, message, toFile, caller);
}
void logWarning(const std::string& message, const std::string& toFile, QMCLogCaller caller) {
    QMCLog::sharedInstance().logType(QMCLogType::warning, message, toFile, caller);
}
void logError(const std::string& message, const std::string& toFile, QMCLogCaller caller) {
    QMCLog::sharedInstance().logType(QMCLogType::error, message, toFile, caller);
}

}  // namespace qmcore

using qmcore::QMCLog;
using qmcore::QMCLogFormat;
using qmcore::QMCLogType;

extern "C" {
void QMCLogInfo(QMCLogFormat format, ...) { QMC_LOG_GATED(QMCLogType::info); }
void QMCLogTracking(QMCLogFormat format, ...) { QMC_LOG_GATED(QMCLogType::tracking); }
void QMCLogWarning(QMCLogFormat format, ...) { QMC_LOG_GATED(QMCLogType::warning); }
void QMCLogError(QMCLogFormat format, ...) { QMC_LOG_GATED(QMCLogType::error); }
}
