#pragma once
// Process information. The environment is a snapshot taken on first use;
// tests override entries here instead of calling setenv, which races with
// readers on other threads. The operating-system version is a setting of the
// simulated device (17.0 unless the host or a test sets another), never the
// release of the Linux kernel underneath.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

struct OperatingSystemVersion {
    long majorVersion = 0;
    long minorVersion = 0;
    long patchVersion = 0;

    auto operator<=>(const OperatingSystemVersion&) const = default;
};

/// The version a simulated device reports unless another is set.
inline constexpr OperatingSystemVersion defaultOperatingSystemVersion{17, 0, 0};

/// "17", "17.4" or "17.4.1" as a version; anything else (signs, blanks, a fourth
/// part, a trailing dot) is none.
std::optional<OperatingSystemVersion> operatingSystemVersionFromString(std::string_view text);

class ProcessInfo {
public:
    static ProcessInfo& processInfo();

    /// The snapshot with every override applied.
    std::map<std::string, std::string> environment() const;
    std::optional<std::string> environmentValue(const std::string& key) const;
    /// Sets (a value) or hides (nullopt) one variable for this process's readers.
    void setEnvironmentOverride(const std::string& key, std::optional<std::string> value);
    void removeEnvironmentOverride(const std::string& key);
    /// Grows with every change of an override: a reader that keeps what it found for a
    /// variable finds it again only when this has moved.
    std::uint64_t environmentGeneration() const noexcept { return environmentGeneration_.load(std::memory_order_acquire); }

    std::vector<std::string> arguments() const;
    void setArguments(std::vector<std::string> arguments);

    std::string processName() const;
    int processIdentifier() const;

    /// The set version, else defaultOperatingSystemVersion.
    OperatingSystemVersion operatingSystemVersion() const;
    /// The set text, else "Version <major>.<minor>[.<patch>]" of the version.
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
    std::atomic<std::uint64_t> environmentGeneration_{0};
    std::vector<std::string> arguments_;
    std::optional<OperatingSystemVersion> operatingSystemVersion_;
    std::optional<std::string> operatingSystemVersionString_;
};

}  // namespace foundation
