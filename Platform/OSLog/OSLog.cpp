/*
 * Turns log calls into lines and hands each entry to the registered sinks. Every os_log and Logger
 * call ends in emit(), which checks the level mask, writes the line, then calls the sinks on the
 * calling thread. One process-wide registry holds the mask and the sinks. Each sink counts its
 * calls in progress, which lets removeSink() wait until the sink has gone quiet.
 */
#include "Platform/OSLog/OSLog.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <utility>

#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"

namespace oslog {

namespace {

// Shared between the registry and the snapshots taken by emit(), so a slot erased from the list
// lives on until its last call has returned.
struct SinkSlot {
    SinkToken token;
    LogSink sink;
    int running = 0;  // calls in progress, guarded by the registry's mutex
};

// The mutex guards the sinks, their running counts and nextToken. The level mask is atomic
// instead, so a disabled log call takes no lock.
struct Registry {
    std::mutex mutex;
    std::condition_variable idle;
    std::vector<std::shared_ptr<SinkSlot>> sinks;
    SinkToken nextToken = 1;
    std::atomic<std::uint32_t> enabledLevels{0};
};

// Gives each level its own mask bit. The raw values would not do: default_ is 0x00 and could never
// be set in a mask, and fault (0x11) shares bits with error (0x10).
constexpr std::uint32_t bit(OSLogType type) {
    switch (type) {
        case OSLogType::default_:
            return 1u << 0;
        case OSLogType::info:
            return 1u << 1;
        case OSLogType::debug:
            return 1u << 2;
        case OSLogType::error:
            return 1u << 3;
        case OSLogType::fault:
            return 1u << 4;
    }
    return 0;
}

Registry& registry() {
    static auto* instance = [] {
        auto* r = new Registry();
        // The starting mask is 1 + 2 + 8 + 16 = 27; the missing 4 is debug.
        r->enabledLevels =
            bit(OSLogType::default_) | bit(OSLogType::info) | bit(OSLogType::error) | bit(OSLogType::fault);
        return r;
    }();
    // The registry is never deleted, so logging from static destructors at exit still finds it.
    return *instance;
}

std::string timestamp() {
    auto now = std::chrono::system_clock::now();
    auto seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder leaves the part below one second: 12000345 microseconds give 345, printed as
    // .000345.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    struct tm local;
    // The _r variant fills the caller's struct, so threads logging at once do not overwrite a
    // shared one.
    localtime_r(&seconds, &local);
    char text[64];
    char zone[8];
    std::strftime(zone, sizeof zone, "%z", &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06lld%s", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long long>(micros), zone);
    return text;
}

void writeLine(const LogEntry& entry) {
    auto& info = foundation::ProcessInfo::processInfo();
    std::string line = timestamp() + " " + info.processName() + "[" + std::to_string(info.processIdentifier()) + ":" +
                       std::to_string(static_cast<long>(::syscall(SYS_gettid))) + "] " +
                       std::string(levelName(entry.type));
    // The bracket is left out only when both parts are empty; a category "queue" alone gives
    // "[:queue]".
    if (!entry.subsystem.empty() || !entry.category.empty()) {
        line += " [" + entry.subsystem + ":" + entry.category + "]";
    }
    line += " " + entry.message;
    foundation::writeLogLine(line);
}

void emit(OSLogType type, const std::string& subsystem, const std::string& category, std::string_view message) {
    // A disabled level stops here, with neither a line nor a sink call.
    if (!isLevelEnabled(type)) return;
    LogEntry entry{type, subsystem, category, std::string(message)};
    writeLine(entry);
    auto& r = registry();
    std::vector<std::shared_ptr<SinkSlot>> sinks;
    {
        std::lock_guard lock(r.mutex);
        if (r.sinks.empty()) return;
        sinks = r.sinks;
        // Counted under the same lock as the copy, so removeSink() either erases a slot before it
        // is copied or sees its count above zero. All slots are counted up front, which also
        // covers those still waiting for their turn in the loop.
        for (auto& slot : sinks) ++slot->running;
    }
    // Sinks run outside the lock; removal waits for the calls in progress.
    for (auto& slot : sinks) {
        slot->sink(entry);
        std::lock_guard lock(r.mutex);
        // Wakes all waiters because removals of different sinks share one condition variable; each
        // rechecks the count of its own slot.
        if (--slot->running == 0) r.idle.notify_all();
    }
}

}  // namespace

std::uint8_t rawValue(OSLogType type) { return static_cast<std::uint8_t>(type); }

std::optional<OSLogType> logTypeFromRawValue(std::uint8_t raw) {
    // Compares with the known levels instead of casting, so a value in a gap, such as 0x03, gives
    // nullopt.
    for (auto type : {OSLogType::default_, OSLogType::info, OSLogType::debug, OSLogType::error, OSLogType::fault}) {
        if (rawValue(type) == raw) return type;
    }
    return std::nullopt;
}

std::string_view levelName(OSLogType type) {
    switch (type) {
        case OSLogType::default_:
            return "Default";
        case OSLogType::info:
            return "Info";
        case OSLogType::debug:
            return "Debug";
        case OSLogType::error:
            return "Error";
        case OSLogType::fault:
            return "Fault";
    }
    return "Default";
}

bool isLevelEnabled(OSLogType type) { return (registry().enabledLevels.load() & bit(type)) != 0; }

void setLevelEnabled(OSLogType type, bool enabled) {
    if (enabled) {
        // Atomic or/and touch a single bit, so switching two levels at once from different threads
        // loses neither change.
        registry().enabledLevels.fetch_or(bit(type));
    } else {
        registry().enabledLevels.fetch_and(~bit(type));
    }
}

SinkToken addSink(LogSink sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto token = r.nextToken++;
    // An empty function is not stored, since calling it would throw. Its token is still used up,
    // and removing it later finds nothing.
    if (sink) r.sinks.push_back(std::make_shared<SinkSlot>(SinkSlot{token, std::move(sink)}));
    return token;
}

void removeSink(SinkToken token) {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    std::shared_ptr<SinkSlot> removed;
    for (auto it = r.sinks.begin(); it != r.sinks.end(); ++it) {
        if ((*it)->token == token) {
            // Keeps the slot alive after the erase so its count can still be watched.
            removed = *it;
            r.sinks.erase(it);
            break;
        }
    }
    // The wait releases the mutex, which emit() needs to lower the count. Called from inside the
    // sink it would never end, because that very call keeps the count above zero. An unknown token
    // skips the wait.
    if (removed) r.idle.wait(lock, [&] { return removed->running == 0; });
}

OSLog::OSLog(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

const std::shared_ptr<OSLog>& OSLog::defaultLog() {
    static auto* log = new std::shared_ptr<OSLog>(std::make_shared<OSLog>("", ""));
    return *log;
}

bool OSLog::isEnabled(OSLogType type) const { return isLevelEnabled(type); }

void os_log(OSLogType type, const OSLog& log, std::string_view message) {
    emit(type, log.subsystem(), log.category(), message);
}

void os_log(OSLogType type, const std::shared_ptr<OSLog>& log, std::string_view message) {
    os_log(type, log ? *log : *OSLog::defaultLog(), message);
}

Logger::Logger() : log_(OSLog::defaultLog()) {}
Logger::Logger(std::string subsystem, std::string category)
    : log_(std::make_shared<OSLog>(std::move(subsystem), std::move(category))) {}
// A null log is replaced by the default one, as log() dereferences log_ without a check.
Logger::Logger(std::shared_ptr<OSLog> log) : log_(log ? std::move(log) : OSLog::defaultLog()) {}

void Logger::log(OSLogType level, std::string_view message) const { os_log(level, *log_, message); }

LogCapture::LogCapture() : storage_(std::make_shared<Storage>()) {
    // The sink shares ownership of the storage and does not capture this. Entries are copied under
    // the storage's own mutex, since sinks run on whichever thread logs.
    token_ = addSink([storage = storage_](const LogEntry& entry) {
        std::lock_guard lock(storage->mutex);
        storage->entries.push_back(entry);
    });
}

// Waits for a recording in progress, so it must not run from inside a sink call of this capture.
LogCapture::~LogCapture() { removeSink(token_); }

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(storage_->mutex);
    return storage_->entries;
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> result;
    std::lock_guard lock(storage_->mutex);
    for (const auto& entry : storage_->entries) result.push_back(entry.message);
    return result;
}

void LogCapture::clear() {
    std::lock_guard lock(storage_->mutex);
    storage_->entries.clear();
}

}  // namespace oslog
