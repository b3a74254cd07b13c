/*
 * Holds the process's environment, arguments and reported system version behind one shared object,
 * and asks the system directly for counts, memory and the process id. The environment and command
 * line are read once, in the constructor. Overrides live in a map of their own and are laid over
 * the snapshot at each read, so removing one brings the original value back. One mutex guards the
 * maps, the arguments and the version settings, and it is not recursive, so methods that build on
 * others call them without holding it.
 */
#include "Platform/Foundation/ProcessInfo.hpp"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/Uname.hpp"

extern char** environ;

namespace foundation {

namespace {
// Each argument ends in NUL, so an empty argument is kept: "a", NUL, NUL, "b", NUL gives "a", ""
// and "b". Text after the last NUL still counts as an argument.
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

std::string versionText(const OperatingSystemVersion& v) {
    auto text = std::to_string(v.majorVersion) + "." + std::to_string(v.minorVersion);
    if (v.patchVersion != 0) text += "." + std::to_string(v.patchVersion);
    return text;
}
}  // namespace

ProcessInfo& ProcessInfo::processInfo() {
    // Allocated and not deleted, so code that runs during static destruction can still use it.
    static auto* instance = new ProcessInfo();
    return *instance;
}

ProcessInfo::ProcessInfo() {
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        // Split at the first "=", since a value may hold more of them: "A=b=c" gives "A" and
        // "b=c". Of two entries with one name, emplace keeps the first.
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
    // An override holding nullopt is returned as it is, which hides the variable even when the
    // snapshot has it.
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    if (auto it = snapshot_.find(key); it != snapshot_.end()) return it->second;
    return std::nullopt;
}

void ProcessInfo::setEnvironmentOverride(const std::string& key, std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    overrides_[key] = std::move(value);
    // Moved under the lock, after the change: a reader that sees the new count and then asks for
    // the value finds this override or a later one.
    environmentGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

void ProcessInfo::removeEnvironmentOverride(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (overrides_.erase(key) != 0) environmentGeneration_.fetch_add(1, std::memory_order_acq_rel);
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

std::optional<OperatingSystemVersion> operatingSystemVersionFromString(std::string_view text) {
    long parts[3] = {0, 0, 0};
    std::size_t count = 0;
    for (;;) {
        // Checked before parts is indexed, so a fourth part cannot write past the array. The digit
        // test keeps out "-", which from_chars would take, and the empty text left by a trailing
        // dot. "17.4" fills 17 and 4 and leaves the patch 0.
        if (count == 3 || text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parts[count++]);
        if (error != std::errc()) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (text.empty()) break;
        if (text.front() != '.') return std::nullopt;
        text.remove_prefix(1);
    }
    return OperatingSystemVersion{parts[0], parts[1], parts[2]};
}

OperatingSystemVersion ProcessInfo::operatingSystemVersion() const {
    std::lock_guard lock(mutex_);
    return operatingSystemVersion_.value_or(defaultOperatingSystemVersion);
}

std::string ProcessInfo::operatingSystemVersionString() const {
    std::lock_guard lock(mutex_);
    if (operatingSystemVersionString_) return *operatingSystemVersionString_;
    return "Version " + versionText(operatingSystemVersion_.value_or(defaultOperatingSystemVersion));
}

void ProcessInfo::setOperatingSystemVersion(std::optional<OperatingSystemVersion> version) {
    std::lock_guard lock(mutex_);
    operatingSystemVersion_ = version;
}

void ProcessInfo::setOperatingSystemVersionString(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    operatingSystemVersionString_ = std::move(text);
}

bool ProcessInfo::isOperatingSystemAtLeastVersion(const OperatingSystemVersion& version) const {
    // Compares major, then minor, then patch, so 17.10 is later than 17.4.
    return operatingSystemVersion() >= version;
}

std::string ProcessInfo::hostName() const { return UnameInfo::current().nodename; }

unsigned ProcessInfo::processorCount() const {
    long count = ::sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

std::uint64_t ProcessInfo::physicalMemory() const {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Widened before multiplying, so the product is not bound to the range of long.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace foundation
