#include "TestSupport/Log/CapturedLog.hpp"

#include <mutex>

#include "QMCore/Classes/QMCLog.hpp"
#include "TestSupport/Wait.hpp"

namespace quelmo::test {

struct CapturedLog::Storage {
    struct Line {
        std::string text;
        bool error;
    };
    std::mutex mutex;
    std::vector<Line> lines;
    std::vector<oslog::LogEntry> systemEntries;

    void addLine(const std::string& line, bool error) {
        std::lock_guard lock(mutex);
        lines.push_back({line, error});
    }
};

namespace {

/// The core logger's view of a capture.
class CapturedLogLoggable final : public qmcore::CustomLoggable {
public:
    explicit CapturedLogLoggable(std::shared_ptr<CapturedLog::Storage> storage) : storage_(std::move(storage)) {}
    void logInfo(const std::string& line) override { storage_->addLine(line, false); }
    void logTracking(const std::string& line) override { storage_->addLine(line, false); }
    void logWarning(const std::string& line) override { storage_->addLine(line, false); }
    void logError(const std::string& line) override { storage_->addLine(line, true); }

private:
    std::shared_ptr<CapturedLog::Storage> storage_;
};

}  // namespace

std::shared_ptr<CapturedLog> CapturedLog::install() {
    std::shared_ptr<CapturedLog> log(new CapturedLog());
    log->storage_ = std::make_shared<Storage>();
    log->sink_ = oslog::addSink([storage = log->storage_](const oslog::LogEntry& entry) {
        std::lock_guard lock(storage->mutex);
        storage->systemEntries.push_back(entry);
    });
    qmcore::QMCLog::sharedInstance().setCustomLoggers({std::make_shared<CapturedLogLoggable>(log->storage_)});
    return log;
}

CapturedLog::~CapturedLog() { oslog::removeSink(sink_); }

std::vector<std::string> CapturedLog::lines() const {
    std::lock_guard lock(storage_->mutex);
    std::vector<std::string> texts;
    for (const auto& line : storage_->lines) texts.push_back(line.text);
    return texts;
}

std::vector<std::string> CapturedLog::errorLines() const {
    std::lock_guard lock(storage_->mutex);
    std::vector<std::string> texts;
    for (const auto& line : storage_->lines) {
        if (line.error) texts.push_back(line.text);
    }
    return texts;
}

std::vector<oslog::LogEntry> CapturedLog::systemEntries() const {
    std::lock_guard lock(storage_->mutex);
    return storage_->systemEntries;
}

std::size_t CapturedLog::count(const std::string& text) const {
    std::lock_guard lock(storage_->mutex);
    std::size_t n = 0;
    for (const auto& line : storage_->lines) n += line.text.find(text) != std::string::npos;
    return n;
}

bool CapturedLog::waitFor(const std::string& text) const {
    return waitUntil([&] { return contains(text); });
}

}  // namespace quelmo::test
