#pragma once
// Process information. The environment is a snapshot taken on first use;
// tests override entries here instead of calling setenv, which races with
// readers on other threads.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

class ProcessInfo {
public:
    static ProcessInfo& processInfo();

    /// The snapshot with every override applied.
    std::map<std::string, std::string> environment() const;
    std::optional<std::string> environmentValue(const std::string& key) const;
    /// Sets (a value) or hides (nullopt) one variable for this process's readers.
    void setEnvironmentOverride(const std::string& key, std::optional<std::string> value);
    void removeEnvironmentOverride(const std::string& key);

    std::vector<std::string> arguments() const;
    void setArguments(std::vector<std::string> arguments);

    std::string processName() const;
    int processIdentifier() const;

private:
    ProcessInfo();
    mutable std::mutex mutex_;
    std::map<std::string, std::string> snapshot_;
    std::map<std::string, std::optional<std::string>> overrides_;
    std::vector<std::string> arguments_;
};

}  // namespace foundation
