#include "Platform/Foundation/FileManager.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "Platform/Foundation/AtomicWriteInternal.hpp"
#include "Platform/Foundation/Sandbox.hpp"

namespace foundation {

namespace {

std::string lastComponent(const std::string& path) {
    auto trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string parentOf(const std::string& path) {
    auto trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return trimmed.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

FileAttributeType typeOf(mode_t mode) {
    if (S_ISREG(mode)) return FileAttributeType::typeRegular;
    if (S_ISDIR(mode)) return FileAttributeType::typeDirectory;
    if (S_ISLNK(mode)) return FileAttributeType::typeSymbolicLink;
    return FileAttributeType::typeUnknown;
}

FileAttributes attributesFrom(const struct stat& st) {
    FileAttributes attributes;
    attributes.type = typeOf(st.st_mode);
    attributes.size = static_cast<std::uint64_t>(st.st_size);
    attributes.modificationDate = Date::withTimeIntervalSince1970(static_cast<double>(st.st_mtim.tv_sec) +
                                                                  static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
    return attributes;
}

long cocoaCode(FileOperationKind kind, int posixError) {
    if (kind == FileOperationKind::read) {
        switch (posixError) {
            case ENOENT:
            case ENOTDIR:
                return NSFileReadNoSuchFileError;
            case EACCES:
            case EPERM:
                return NSFileReadNoPermissionError;
            default:
                return NSFileReadUnknownError;
        }
    }
    switch (posixError) {
        case ENOENT:
            return NSFileNoSuchFileError;
        case EACCES:
        case EPERM:
        case EROFS:
            return NSFileWriteNoPermissionError;
        case EEXIST:
        case ENOTEMPTY:
            return NSFileWriteFileExistsError;
        case ENOSPC:
        case EDQUOT:
            return NSFileWriteOutOfSpaceError;
        default:
            return NSFileWriteUnknownError;
    }
}

std::string fileErrorDescription(long code, const std::string& path) {
    auto name = "\u201c" + lastComponent(path) + "\u201d";
    switch (code) {
        case NSFileNoSuchFileError:
            return "The file " + name + " doesn\u2019t exist.";
        case NSFileReadNoSuchFileError:
            return "The file " + name + " couldn\u2019t be opened because there is no such file.";
        case NSFileReadNoPermissionError:
            return "The file " + name + " couldn\u2019t be opened because you don\u2019t have permission to view it.";
        case NSFileWriteNoPermissionError:
            return "You don\u2019t have permission to save the file " + name + ".";
        case NSFileWriteFileExistsError:
            return "The file " + name + " couldn\u2019t be saved because a file with the same name already exists.";
        case NSFileWriteOutOfSpaceError:
            return "The file " + name + " couldn\u2019t be saved because there isn\u2019t enough space.";
        case NSFileReadUnknownError:
            return "The file " + name + " couldn\u2019t be opened.";
        default:
            return "The file " + name + " couldn\u2019t be saved.";
    }
}

Result<void> fileOperationFailure(FileOperationKind kind, int posixError, const std::string& path) {
    return fileError(kind, posixError, path);
}

Result<void> writeAll(int fd, const char* bytes, std::size_t count, const std::string& path) {
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fileOperationFailure(FileOperationKind::write, errno, path);
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return {};
}

template <class Buffer>
Result<Buffer> readWhole(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fileError(FileOperationKind::read, errno, path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return fileError(FileOperationKind::read, error, path);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fileError(FileOperationKind::read, EISDIR, path);
    }
    Buffer buffer;
    if (st.st_size > 0) buffer.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return fileError(FileOperationKind::read, error, path);
        }
        if (got == 0) break;
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return buffer;
}

std::uint64_t randomBits() {
    static std::atomic<std::uint64_t> counter{0};
    std::random_device device;
    std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    // The counter keeps names of one process apart even if the device repeats itself.
    return bits ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
}

Result<void> removeTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return fileOperationFailure(FileOperationKind::write, errno, path);
    if (S_ISDIR(st.st_mode)) {
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) return fileOperationFailure(FileOperationKind::write, errno, path);
        std::vector<std::string> names;
        while (struct dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        for (const auto& name : names) {
            auto removed = removeTree(joined(path, name));
            // An entry that vanished meanwhile is removed all the same.
            if (!removed && removed.error()->code() != NSFileNoSuchFileError) return removed;
        }
        if (::rmdir(path.c_str()) != 0) return fileOperationFailure(FileOperationKind::write, errno, path);
        return {};
    }
    if (::unlink(path.c_str()) != 0) return fileOperationFailure(FileOperationKind::write, errno, path);
    return {};
}

}  // namespace

ErrorPtr fileError(FileOperationKind kind, int posixError, const std::string& path) {
    long code = cocoaCode(kind, posixError);
    auto underlying =
        NSError::make(NSPOSIXErrorDomain, posixError, {{NSLocalizedDescriptionKey, std::strerror(posixError)}});
    return NSError::make(NSCocoaErrorDomain, code,
                         {{NSFilePathErrorKey, path}, {NSLocalizedDescriptionKey, fileErrorDescription(code, path)}},
                         underlying);
}

FileManager& FileManager::defaultManager() {
    static auto* instance = new FileManager();
    return *instance;
}

bool FileManager::fileExists(const std::string& path) const {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool FileManager::fileExists(const std::string& path, bool& isDirectory) const {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        isDirectory = false;
        return false;
    }
    isDirectory = S_ISDIR(st.st_mode);
    return true;
}

Result<void> FileManager::createDirectory(const std::string& path, bool withIntermediateDirectories) const {
    if (path.empty()) return fileOperationFailure(FileOperationKind::write, ENOENT, path);
    if (!withIntermediateDirectories) {
        if (::mkdir(path.c_str(), 0755) != 0) return fileOperationFailure(FileOperationKind::write, errno, path);
        return {};
    }
    // Each missing level in turn; a level made meanwhile by someone else is fine.
    std::size_t position = 0;
    while (position != std::string::npos) {
        position = path.find('/', position + 1);
        auto prefix = path.substr(0, position);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (::mkdir(prefix.c_str(), 0755) == 0) continue;
        int error = errno;
        struct stat st;
        if (error == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return fileOperationFailure(FileOperationKind::write, error, prefix);
    }
    return {};
}

Result<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path,
                                                                  bool skipsHiddenFiles) const {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return fileError(FileOperationKind::read, errno, path);
    std::vector<std::string> names;
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (skipsHiddenFiles && name.front() == '.') continue;
        names.push_back(std::move(name));
    }
    int error = errno;
    ::closedir(dir);
    if (error != 0) return fileError(FileOperationKind::read, error, path);
    std::sort(names.begin(), names.end());
    return names;
}

Result<std::vector<DirectoryEntry>> FileManager::contentsOfDirectoryWithAttributes(const std::string& path,
                                                                                   bool skipsHiddenFiles) const {
    auto names = contentsOfDirectory(path, skipsHiddenFiles);
    if (!names) return names.error();
    std::vector<DirectoryEntry> entries;
    entries.reserve(names->size());
    for (auto& name : names.value()) {
        auto entryPath = joined(path, name);
        struct stat st;
        if (::lstat(entryPath.c_str(), &st) != 0) continue;
        entries.push_back({std::move(name), std::move(entryPath), attributesFrom(st)});
    }
    return entries;
}

Result<FileAttributes> FileManager::attributesOfItem(const std::string& path) const {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return fileError(FileOperationKind::read, errno, path);
    return attributesFrom(st);
}

Result<FileSystemAttributes> FileManager::attributesOfFileSystem(const std::string& path) const {
    struct statvfs st;
    if (::statvfs(path.c_str(), &st) != 0) return fileError(FileOperationKind::read, errno, path);
    return FileSystemAttributes{static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize,
                                static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize};
}

Result<void> FileManager::removeItem(const std::string& path) const {
    if (path.empty()) return fileOperationFailure(FileOperationKind::write, ENOENT, path);
    return removeTree(path);
}

Result<void> FileManager::moveItem(const std::string& fromPath, const std::string& toPath) const {
    struct stat st;
    if (::lstat(fromPath.c_str(), &st) != 0) return fileOperationFailure(FileOperationKind::write, errno, fromPath);
    if (::renameat2(AT_FDCWD, fromPath.c_str(), AT_FDCWD, toPath.c_str(), RENAME_NOREPLACE) == 0) return {};
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without no-replace renames: test, then rename.
        if (::lstat(toPath.c_str(), &st) == 0) return fileOperationFailure(FileOperationKind::write, EEXIST, toPath);
        if (::rename(fromPath.c_str(), toPath.c_str()) == 0) return {};
        error = errno;
    }
    if (error == EXDEV) {
        auto copied = copyItem(fromPath, toPath);
        if (!copied) return copied;
        return removeItem(fromPath);
    }
    return fileOperationFailure(FileOperationKind::write, error, error == EEXIST ? toPath : fromPath);
}

Result<void> FileManager::copyItem(const std::string& fromPath, const std::string& toPath) const {
    struct stat st;
    if (::lstat(fromPath.c_str(), &st) != 0) return fileOperationFailure(FileOperationKind::write, errno, fromPath);
    if (::lstat(toPath.c_str(), &st) == 0) return fileOperationFailure(FileOperationKind::write, EEXIST, toPath);
    std::error_code ec;
    std::filesystem::copy(fromPath, toPath,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
    if (ec) {
        int error =
            ec.category() == std::generic_category() || ec.category() == std::system_category() ? ec.value() : EIO;
        return fileOperationFailure(FileOperationKind::write, error, toPath);
    }
    return {};
}

Result<void> FileManager::writeAtomically(const std::string& path, std::string_view bytes) const {
    if (path.empty() || path.back() == '/') return fileOperationFailure(FileOperationKind::write, ENOENT, path);
    auto folder = parentOf(path);
    // Hidden, so listings that skip hidden files never show a half-written file; named
    // after the writing process, so one a killed process left is removed later.
    const std::string prefix = "." + lastComponent(path) + ".";
    atomic_write::removeStaleTemporaries(folder, prefix);
    std::string temporary = joined(folder, atomic_write::temporaryPrefix(prefix) + "XXXXXX");
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fileOperationFailure(FileOperationKind::write, errno, path);
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fileOperationFailure(FileOperationKind::write, error, path);
    };
    // Keep the mode of a file being replaced; a new one gets the usual 0644.
    struct stat existing;
    mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) return abandon(errno);
    if (auto written = writeAll(fd, bytes.data(), bytes.size(), path); !written) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return written;
    }
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return fileOperationFailure(FileOperationKind::write, error, path);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return fileOperationFailure(FileOperationKind::write, error, path);
    }
    // Make the rename itself durable.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

Result<void> FileManager::writeAtomically(const std::string& path, const Data& data) const {
    return writeAtomically(path, data.view());
}

Result<Data> FileManager::contentsOfFile(const std::string& path) const { return readWhole<Data>(path); }

Result<std::string> FileManager::stringContentsOfFile(const std::string& path) const {
    return readWhole<std::string>(path);
}

std::string FileManager::temporaryFileName(const std::string& prefix) const {
    auto folder = Sandbox::temporaryDirectory();
    for (;;) {
        char digits[40];
        std::snprintf(digits, sizeof digits, "%016" PRIx64 "%016" PRIx64, randomBits(), randomBits());
        auto candidate = joined(folder, prefix + digits);
        struct stat st;
        if (::lstat(candidate.c_str(), &st) != 0) return candidate;
    }
}

}  // namespace foundation
