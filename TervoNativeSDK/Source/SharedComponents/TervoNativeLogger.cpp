/*
 * Carries a log line from the caller to the sinks. The logger checks its switch, formats the text
 * and hands an entry to its current dispatcher, whose serial queue calls the sinks in turn. One
 * mutex guards the dispatcher pointer and another the sink list; both getters return copies, so
 * neither lock is held while a sink writes.
 */
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"

#include "Platform/OSLog/OSLog.hpp"

namespace tervonativesdk {

TervoNativeOSLogSink::TervoNativeOSLogSink(std::string subsystem, std::string category)
    : log_(std::make_shared<oslog::OSLog>(std::move(subsystem), std::move(category))) {}

void TervoNativeOSLogSink::logMessage(const TervoNativeLogMessage& message) {
    // Only the text goes out; the entry's flag, tag, source position and timestamp are not passed
    // on.
    oslog::os_log(oslog::OSLogType::default_, *log_, message.message);
}

TervoNativeLogDispatcher::TervoNativeLogDispatcher()
    : queue_(foundation::DispatchQueue::serial("ch.velmar.data-analytics.TervoNativeSDK.log",
                                               foundation::QualityOfService::utility)) {}

std::shared_ptr<TervoNativeLogDispatcher> TervoNativeLogDispatcher::create() {
    // The constructor is private, so std::make_shared cannot reach it; log needs a shared_ptr
    // owner for shared_from_this.
    return std::shared_ptr<TervoNativeLogDispatcher>(new TervoNativeLogDispatcher());
}

void TervoNativeLogDispatcher::addLogger(std::shared_ptr<TervoNativeLogSink> sink) {
    if (!sink) return;
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

std::vector<std::shared_ptr<TervoNativeLogSink>> TervoNativeLogDispatcher::allLoggers() const {
    std::lock_guard lock(mutex_);
    return sinks_;
}

// The queued closure holds a strong reference, so the dispatcher outlives its pending entries. A
// sink must not log synchronously or flush from within logMessage: it would wait on the serial
// queue it is running on.
void TervoNativeLogDispatcher::log(bool asynchronous, TervoNativeLogMessage message) {
    // The sinks are taken when the entry is written, so a sink added meanwhile sees it too.
    auto write = [self = shared_from_this(), message = std::move(message)] {
        for (const auto& sink : self->allLoggers()) sink->logMessage(message);
    };
    if (asynchronous)
        queue_->async(std::move(write));
    else
        queue_->sync(std::move(write));
}

void TervoNativeLogDispatcher::flushLog() {
    // An empty synchronous block on a serial queue runs only after the blocks queued before it.
    queue_->sync([] {});
}

const std::shared_ptr<TervoNativeLogger>& TervoNativeLogger::defaultLogger() {
    static const auto* logger = new std::shared_ptr<TervoNativeLogger>(std::make_shared<TervoNativeLogger>());
    return *logger;
}

std::shared_ptr<TervoNativeLogDispatcher> TervoNativeLogger::ddlog() const {
    std::lock_guard lock(mutex_);
    return ddlog_;
}

void TervoNativeLogger::setDdlog(std::shared_ptr<TervoNativeLogDispatcher> ddlog) {
    std::lock_guard lock(mutex_);
    ddlog_ = std::move(ddlog);
}

void TervoNativeLogger::logFormattedMessage(std::string_view format,
                                            const std::vector<foundation::FormatArgument>& arguments) {
    if (!isEnabled()) return;
    // The local copy keeps the dispatcher alive if setDdlog replaces it meanwhile.
    auto dispatcher = ddlog();
    if (!dispatcher) return;
    TervoNativeLogMessage entry;
    entry.message = foundation::stringWithFormatOrPlainText(format, arguments);
    entry.file = __FILE__;
    entry.function = __func__;
    entry.line = __LINE__;
    // Taken at the call, since the write itself comes later on the queue.
    entry.timestamp = foundation::Date::now();
    dispatcher->log(true, std::move(entry));
}

std::string TervoNativeLogger::stringFromDispatchMode(std::uint64_t dispatchMode) {
    switch (dispatchMode) {
        case 2:
            return "Manual";
        case 1:
            return "Discrete";
        default:
            return "Auto";
    }
}

}  // namespace tervonativesdk
