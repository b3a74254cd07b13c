#include "Platform/Foundation/ProcessInfo.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>

extern char** environ;

namespace foundation {

namespace {
std::vector<std::string> readCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : all) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) args.push_back(current);
    return args;
}
}  // namespace

ProcessInfo& ProcessInfo::processInfo() {
    static auto* instance = new ProcessInfo();
    return *instance;
}

ProcessInfo::ProcessInfo() {
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        snapshot_.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    arguments_ = readCommandLine();
}

std::map<std::string, std::string> ProcessInfo::environment() const {
    std::lock_guard lock(mutex_);
    auto result = snapshot_;
    for (const auto& [key, value] : overrides_) {
        if (value) {
            result[key] = *value;
        } else {
            result.erase(key);
        }
    }
    return result;
}

std::optional<std::string> ProcessInfo::environmentValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    if (auto it = snapshot_.find(key); it != snapshot_.end()) return it->second;
    return std::nullopt;
}

void ProcessInfo::setEnvironmentOverride(const std::string& key, std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    overrides_[key] = std::move(value);
}

void ProcessInfo::removeEnvironmentOverride(const std::string& key) {
    std::lock_guard lock(mutex_);
    overrides_.erase(key);
}

std::vector<std::string> ProcessInfo::arguments() const {
    std::lock_guard lock(mutex_);
    return arguments_;
}

void ProcessInfo::setArguments(std::vector<std::string> arguments) {
    std::lock_guard lock(mutex_);
    arguments_ = std::move(arguments);
}

std::string ProcessInfo::processName() const {
    auto args = arguments();
    if (args.empty()) return "";
    auto slash = args.front().rfind('/');
    return slash == std::string::npos ? args.front() : args.front().substr(slash + 1);
}

int ProcessInfo::processIdentifier() const { return static_cast<int>(::getpid()); }

}  // namespace foundation
