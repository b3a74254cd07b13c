#include "Platform/Foundation/PrivateFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

#include "Platform/Foundation/AtomicWriteInternal.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FileManager.hpp"

namespace foundation {

namespace {

Result<void> privateFileFailure(int posixError, const std::string& path) {
    return fileError(FileOperationKind::write, posixError, path);
}

std::string privateFileParent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The mode is set after creation as well, since the umask may have taken bits from it.
// Only regular files are changed.
bool setPrivateMode(int fd, mode_t mode) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    return (st.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0;
}

void syncPath(const std::string& path, int flags) {
    if (const int fd = ::open(path.c_str(), flags | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The files replaced with PrivateFileFlush::soon that wait for their flush, and their folders.
struct PendingFlushes {
    std::mutex mutex;
    std::set<std::string> files;
    std::set<std::string> folders;
    pid_t flushingIn = 0;  // the process whose background flush is under way, 0 for none
};

PendingFlushes& pendingFlushes() {
    static auto* pending = new PendingFlushes();
    return *pending;
}

// Each flush waits for the disk (a millisecond or more) and has the file system commit its
// journal, which holds up whoever creates or renames a file meanwhile: the caller goes on,
// and one background flush at a time takes every file replaced until it runs, so a burst of
// writes (the user defaults while the application starts) costs a few flushes, not two each.
// The file system keeps each replace atomic meanwhile; whatever is at a path then is flushed.
void flushSoon(const std::string& path, const std::string& folder) {
    auto& pending = pendingFlushes();
    {
        std::lock_guard lock(pending.mutex);
        pending.files.insert(path);
        pending.folders.insert(folder);
        // A flush under way in the process this one was forked from does not run here.
        if (pending.flushingIn == ::getpid()) return;
        pending.flushingIn = ::getpid();
    }
    DispatchQueue::global(QualityOfService::utility)->async([] {
        auto& pending = pendingFlushes();
        for (;;) {
            std::set<std::string> files, folders;
            {
                std::lock_guard lock(pending.mutex);
                if (pending.files.empty() && pending.folders.empty()) {
                    pending.flushingIn = 0;
                    return;
                }
                files.swap(pending.files);
                folders.swap(pending.folders);
            }
            for (const auto& file : files) syncPath(file, O_RDONLY | O_NOFOLLOW);
            for (const auto& each : folders) syncPath(each, O_RDONLY | O_DIRECTORY);
        }
    });
}

}  // namespace

Result<void> createPrivateDirectory(const std::string& path, bool tightenExisting) {
    if (path.empty()) return privateFileFailure(ENOENT, path);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return privateFileFailure(EEXIST, path);
        if (tightenExisting && (st.st_mode & 07777) != kPrivateDirectoryMode &&
            ::chmod(path.c_str(), kPrivateDirectoryMode) != 0) {
            return privateFileFailure(errno, path);
        }
        return {};
    }
    if (errno != ENOENT) return privateFileFailure(errno, path);
    const std::string parent = privateFileParent(path);
    if (parent != path && parent != "." && parent != "/") {
        if (auto above = createPrivateDirectory(parent, false); !above) return above;
    }
    if (::mkdir(path.c_str(), kPrivateDirectoryMode) != 0 && errno != EEXIST) return privateFileFailure(errno, path);
    // Made by us or by a racing creator of the same private tree: either way it is ours to set.
    if (::chmod(path.c_str(), kPrivateDirectoryMode) != 0) return privateFileFailure(errno, path);
    return {};
}

Result<void> makeFilePrivate(const std::string& path, bool createMissing) {
    if (createMissing) {
        // Non-blocking, so a pipe in the file's place fails rather than waits.
        const int fd = openPrivateFile(path, O_RDONLY | O_NONBLOCK);
        if (fd < 0) return privateFileFailure(errno, path);
        ::close(fd);
        return {};
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? Result<void>() : privateFileFailure(errno, path);
    if (!S_ISREG(st.st_mode)) return privateFileFailure(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path);
    if ((st.st_mode & 07777) != kPrivateFileMode && ::chmod(path.c_str(), kPrivateFileMode) != 0)
        return privateFileFailure(errno, path);
    return {};
}

int openPrivateFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0) return -1;
    if (!setPrivateMode(fd, kPrivateFileMode)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

Result<void> appendToPrivateFile(const std::string& path, std::string_view bytes) {
    const int fd = openPrivateFile(path, O_WRONLY | O_APPEND);
    if (fd < 0) return privateFileFailure(errno, path);
    const bool written = atomic_write::writeAllBytes(fd, bytes);
    const int error = errno;
    if (::close(fd) != 0 && written) return privateFileFailure(errno, path);
    if (!written) return privateFileFailure(error, path);
    return {};
}

Result<void> writePrivateFile(const std::string& path, std::string_view bytes, PrivateFileFlush flush) {
    if (path.empty() || path.back() == '/') return privateFileFailure(ENOENT, path);
    const std::string folder = privateFileParent(path);
    // The temporaries are named as Data's atomic writes name theirs, so either cleans up after the other.
    const int error = atomic_write::replaceThroughTemporary(
        path, folder, kPrivateFileMode, bytes, [](int fd) { return setPrivateMode(fd, kPrivateFileMode); },
        flush == PrivateFileFlush::now);
    if (error != 0) return privateFileFailure(error, path);
    if (flush == PrivateFileFlush::now) {
        syncPath(folder, O_RDONLY | O_DIRECTORY);
        return {};
    }
    flushSoon(path, folder);
    return {};
}

}  // namespace foundation
