#include "Platform/Foundation/FileHandle.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Foundation/FileManager.hpp"

namespace foundation {

namespace {
// A descriptor of an existing non-folder item, or -1.
int openExisting(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

FileHandle::FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<FileHandle> FileHandle::forWritingAtPath(const std::string& path) {
    int fd = openExisting(path, O_WRONLY);
    return fd < 0 ? nullptr : std::shared_ptr<FileHandle>(new FileHandle(fd, path));
}

std::shared_ptr<FileHandle> FileHandle::forUpdatingAtPath(const std::string& path) {
    int fd = openExisting(path, O_RDWR);
    return fd < 0 ? nullptr : std::shared_ptr<FileHandle>(new FileHandle(fd, path));
}

std::shared_ptr<FileHandle> FileHandle::forReadingAtPath(const std::string& path) {
    int fd = openExisting(path, O_RDONLY);
    return fd < 0 ? nullptr : std::shared_ptr<FileHandle>(new FileHandle(fd, path));
}

Result<std::uint64_t> FileHandle::seekToEnd() {
    if (fd_ < 0) return fileError(FileOperationKind::write, EBADF, path_);
    off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return fileError(FileOperationKind::write, errno, path_);
    return static_cast<std::uint64_t>(end);
}

Result<void> FileHandle::seek(std::uint64_t offset) {
    if (fd_ < 0) return fileError(FileOperationKind::write, EBADF, path_);
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        return fileError(FileOperationKind::write, errno, path_);
    return {};
}

Result<std::uint64_t> FileHandle::offset() const {
    if (fd_ < 0) return fileError(FileOperationKind::read, EBADF, path_);
    off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) return fileError(FileOperationKind::read, errno, path_);
    return static_cast<std::uint64_t>(position);
}

Result<void> FileHandle::write(std::string_view bytes) {
    if (fd_ < 0) return fileError(FileOperationKind::write, EBADF, path_);
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd_, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fileError(FileOperationKind::write, errno, path_);
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

Result<void> FileHandle::write(const Data& data) { return write(data.view()); }

Result<Data> FileHandle::readToEnd() {
    if (fd_ < 0) return fileError(FileOperationKind::read, EBADF, path_);
    Data bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fileError(FileOperationKind::read, errno, path_);
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

Result<void> FileHandle::synchronize() {
    if (fd_ < 0) return fileError(FileOperationKind::write, EBADF, path_);
    if (::fsync(fd_) != 0) return fileError(FileOperationKind::write, errno, path_);
    return {};
}

Result<void> FileHandle::close() {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    // The descriptor is released even when close reports an error; retrying would close another file.
    if (::close(fd) != 0 && errno != EINTR) return fileError(FileOperationKind::write, errno, path_);
    return {};
}

}  // namespace foundation
