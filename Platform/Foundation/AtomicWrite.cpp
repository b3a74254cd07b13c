/*
 * Replaces a file by writing a temporary next to it and renaming that over the target, so a reader
 * sees the old content or the new, not a mixture. Each replacement first sweeps out temporaries
 * whose writing process has ended, once per folder and prefix. The process id inside the
 * temporary's name is what the sweep reads back, so the naming and the parsing must change
 * together.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <random>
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
        // A tenth digit is refused before it is added, so the value stays below 1000000000 and
        // cannot overflow a 32-bit pid_t.
        if (i >= 9) return std::nullopt;
        pid = pid * 10 + (rest[i] - '0');
    }
    if (i == 0 || i >= rest.size() || rest[i] != '-' || pid <= 0) return std::nullopt;
    return pid;
}

// Signal 0 delivers nothing and only checks for the process; a failure such as EPERM means it
// exists, so only ESRCH counts as gone.
bool processIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string temporaryPrefix(const std::string& prefix) { return prefix + std::to_string(::getpid()) + "-"; }

void removeStaleTemporaries(const std::string& folder, const std::string& prefix) {
    static auto* mutex = new std::mutex;
    static auto* cleaned = new std::set<std::string>;
    {
        std::lock_guard lock(*mutex);
        // The pair is entered before the scan, so a concurrent second caller returns at once
        // without waiting for the removal to end.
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

bool writeAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the bytes; the loop goes on with the remainder.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int replaceThroughTemporary(const std::string& path, const std::string& folder, mode_t mode, std::string_view bytes,
                            bool (*prepare)(int fd), bool syncBeforeRename) {
    // A unique temporary beside the target, so the rename stays on one file system.
    const auto slash = path.rfind('/');
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp-";
    removeStaleTemporaries(folder, prefix);
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder + "/" + temporaryPrefix(prefix) + std::to_string(random() % 1000000000);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // O_EXCL makes a taken name fail with EEXIST, and only that is worth another random
        // number; other errors end the attempts.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return errno;
    bool ok = (!prepare || prepare(fd)) && writeAllBytes(fd, bytes) && (!syncBeforeRename || ::fsync(fd) == 0);
    // Saved now because close and unlink may overwrite errno; it has meaning only when ok is
    // false.
    int error = errno;
    // A failing close counts as a failed write, but an earlier error is the one kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return error;
    }
    return 0;
}

}  // namespace foundation::atomic_write
