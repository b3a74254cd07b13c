#pragma once
// An open file for appending and updating in place (log files). A handle
// belongs to one thread at a time; it closes itself when released.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"

namespace foundation {

class FileHandle {
public:
    /// An existing file opened for writing; null when it does not exist or cannot be opened.
    static std::shared_ptr<FileHandle> forWritingAtPath(const std::string& path);
    /// An existing file opened for reading and writing; null as above.
    static std::shared_ptr<FileHandle> forUpdatingAtPath(const std::string& path);
    /// An existing file opened for reading; null as above.
    static std::shared_ptr<FileHandle> forReadingAtPath(const std::string& path);

    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    /// Moves to the end; answers the new offset.
    Result<std::uint64_t> seekToEnd();
    Result<void> seek(std::uint64_t offset);
    Result<std::uint64_t> offset() const;
    /// Writes all bytes at the current offset.
    Result<void> write(std::string_view bytes);
    Result<void> write(const Data& data);
    /// The bytes from the current offset to the end.
    Result<Data> readToEnd();
    /// Flushes the written bytes to disk.
    Result<void> synchronize();
    /// Closes the file; later operations fail. Closing twice is harmless.
    Result<void> close();

    const std::string& path() const { return path_; }

private:
    FileHandle(int fd, std::string path);
    int fd_;
    std::string path_;
};

}  // namespace foundation
