#include "Platform/SDKs/SDKSupport/EventSink.hpp"

#include <map>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/URL.hpp"

namespace sdksupport {

using foundation::Value;

// The registry lock is held from the lookup to the creation, so two threads asking for a new name
// get the same sink. Two sinks for one file would have separate mutexes and would not exclude each
// other.
std::shared_ptr<EventSink> EventSink::named(const std::string& name) {
    struct Registry {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<EventSink>> sinks;
    };
    // Allocated and never deleted, so the registry outlives static destruction and can still be
    // used while the process exits.
    static auto* registry = new Registry();
    std::lock_guard lock(registry->mutex);
    auto& sink = registry->sinks[name];
    if (!sink) {
        const std::string folder = foundation::Sandbox::libraryDirectory() + "/SDKSinks";
        (void)foundation::createPrivateDirectory(folder);
        sink = std::make_shared<EventSink>(folder + "/" + name + ".jsonl");
    }
    return sink;
}

EventSink::EventSink(std::string path) : path_(std::move(path)) {}

void EventSink::append(const Value::Dictionary& record) {
    Value::Dictionary line;
    line.set("time", foundation::Clock::current().now().timeIntervalSince1970());
    for (const auto& [key, value] : record) line.set(key, value);
    // Slashes stay unescaped so that URLs can be read and searched as written. JSON escapes line
    // breaks inside strings, which leaves the newline free to separate records.
    auto text = foundation::JSONSerialization::string(Value(std::move(line)), {.withoutEscapingSlashes = true});
    std::lock_guard lock(mutex_);
    bool written = false;
    // One write per record, so a reader never sees half a line of another writer's.
    if (text.ok()) written = foundation::appendToPrivateFile(path_, text.value() + "\n").ok();
    // A record that cannot be turned into JSON counts as unwritten too. The flag is set under the
    // lock and never cleared, so a sink logs one failure however many follow.
    if (!written && !reportedFailure_) {
        reportedFailure_ = true;
        foundation::writeLogLine("SDK sink " + path_ + ": a record could not be written");
    }
}

// A file that does not exist yet gives an empty list, not an error. The first line that does not
// parse ends the reading with its error, and the records before it are not returned.
foundation::Result<std::vector<Value>> EventSink::records() const {
    std::lock_guard lock(mutex_);
    std::vector<Value> records;
    if (!foundation::FileManager::defaultManager().fileExists(path_)) return records;
    auto text = foundation::FileManager::defaultManager().stringContentsOfFile(path_);
    if (!text.ok()) return text.error();
    std::size_t start = 0;
    const std::string& all = text.value();
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        // A last line without a newline is still read. After a final newline, start equals the
        // size and the loop ends without an empty record; the length check below skips blank lines
        // in between.
        if (end == std::string::npos) end = all.size();
        if (end > start) {
            auto value = foundation::JSONSerialization::jsonObject(std::string_view(all).substr(start, end - start));
            if (!value.ok()) return value.error();
            records.push_back(std::move(value).value());
        }
        start = end + 1;
    }
    return records;
}

std::optional<std::string> loopbackServiceRoot() {
    auto text = foundation::ProcessInfo::processInfo().environmentValue("apiBaseUrl");
    if (!text) return std::nullopt;
    auto url = foundation::URL::create(*text);
    if (!url) return std::nullopt;
    const auto scheme = url->scheme().value_or("");
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string host = url->host().value_or("");
    // Lowers ASCII letters only, independent of the locale, so "LOCALHOST" passes the exact
    // comparison that follows.
    for (auto& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (host != "localhost" && host != "127.0.0.1" && host != "::1" && host != "[::1]") return std::nullopt;
    std::string root = scheme + "://" + (host == "::1" ? "[::1]" : host);
    if (auto port = url->port()) root += ":" + std::to_string(*port);
    return root;
}

foundation::Result<std::string> sdkStateDirectory() {
    const std::string folder = foundation::Sandbox::libraryDirectory() + "/SDKs";
    auto created = foundation::createPrivateDirectory(folder);
    if (!created.ok()) return created.error();
    return folder;
}

}  // namespace sdksupport
