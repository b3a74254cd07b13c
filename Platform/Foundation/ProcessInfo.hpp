#pragma once
// Process information. The environment is a snapshot taken on first use;
// tests override entries here instead of calling setenv, which races with
// readers on other threads. The operating-system version defaults to the
// kernel release of the uname record and is settable for tests.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

struct OperatingSystemVersion {
    long majorVersion = 0;
    long minorVersion = 0;
    long patchVersion = 0;

    auto operator<=>(const OperatingSystemVersion&) const = default;
};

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

    /// The set version, else the leading numbers of the uname release ("6.1.0-18-amd64" gives 6.1.0).
    OperatingSystemVersion operatingSystemVersion() const;
    /// The set text, else "Version <major>.<minor>[.<patch>] (<uname release>)"; a set version
    /// without a set text gives "Version <major>.<minor>[.<patch>]".
    std::string operatingSystemVersionString() const;
    /// Replaces (a value) or restores (nullopt) the reported version; the text follows the version
    /// unless it is set itself.
    void setOperatingSystemVersion(std::optional<OperatingSystemVersion> version);
    void setOperatingSystemVersionString(std::optional<std::string> text);
    bool isOperatingSystemAtLeastVersion(const OperatingSystemVersion& version) const;

    /// The node name of the uname record.
    std::string hostName() const;
    /// Processors configured in the machine.
    unsigned processorCount() const;
    /// Bytes of physical memory.
    std::uint64_t physicalMemory() const;

private:
    ProcessInfo();
    mutable std::mutex mutex_;
    std::map<std::string, std::string> snapshot_;
    std::map<std::string, std::optional<std::string>> overrides_;
    std::vector<std::string> arguments_;
    std::optional<OperatingSystemVersion> operatingSystemVersion_;
    std::optional<std::string> operatingSystemVersionString_;
};

}  // namespace foundation
