#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "Platform/Foundation/AtomicWriteInternal.hpp"

namespace foundation::atomic_write {

namespace {

// The pid at the start of `rest` when digits and a "-" follow the prefix.
std::optional<pid_t> writerOf(std::string_view rest) {
    pid_t pid = 0;
    std::size_t i = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
        if (i >= 9) return std::nullopt;
        pid = pid * 10 + (rest[i] - '0');
    }
    if (i == 0 || i >= rest.size() || rest[i] != '-' || pid <= 0) return std::nullopt;
    return pid;
}

bool processIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string temporaryPrefix(const std::string& prefix) { return prefix + std::to_string(::getpid()) + "-"; }

void removeStaleTemporaries(const std::string& folder, const std::string& prefix) {
    static auto* mutex = new std::mutex;
    static auto* cleaned = new std::set<std::string>;
    {
        std::lock_guard lock(*mutex);
        if (!cleaned->insert(folder + "/" + prefix).second) return;
    }
    DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!directory) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(directory)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        auto pid = writerOf(name.substr(prefix.size()));
        if (!pid || *pid == self || !processIsGone(*pid)) continue;
        ::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
    ::closedir(directory);
}

}  // namespace foundation::atomic_write
