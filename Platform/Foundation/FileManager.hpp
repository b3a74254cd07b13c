#pragma once
// The file manager: existence tests, folders, listings with attributes,
// removal, moves and copies, whole-file reads and atomic writes. Failures are
// NSCocoaErrorDomain errors with the platform's codes, the POSIX error as
// their underlying error and the path under "NSFilePath".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Error.hpp"

namespace foundation {

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* NSFilePathErrorKey = "NSFilePath";

// Cocoa error codes of file operations.
inline constexpr long NSFileNoSuchFileError = 4;
inline constexpr long NSFileReadUnknownError = 256;
inline constexpr long NSFileReadNoPermissionError = 257;
inline constexpr long NSFileReadNoSuchFileError = 260;
inline constexpr long NSFileWriteUnknownError = 512;
inline constexpr long NSFileWriteNoPermissionError = 513;
inline constexpr long NSFileWriteFileExistsError = 516;
inline constexpr long NSFileWriteOutOfSpaceError = 640;

enum class FileAttributeType { typeRegular, typeDirectory, typeSymbolicLink, typeUnknown };

struct FileAttributes {
    FileAttributeType type = FileAttributeType::typeUnknown;
    std::uint64_t size = 0;
    Date modificationDate;
};

struct FileSystemAttributes {
    std::uint64_t systemSize = 0;      // bytes of the file system
    std::uint64_t systemFreeSize = 0;  // bytes still available to the process
};

struct DirectoryEntry {
    std::string name;  // the entry's name inside the folder
    std::string path;  // the folder's path joined with the name
    FileAttributes attributes;
};

/// Which kind of operation failed decides the Cocoa code: reads report 260/257/256,
/// writes 4/513/516/640/512.
enum class FileOperationKind { read, write };

/// The Cocoa error for a failed file operation on `path` with POSIX error `posixError`.
ErrorPtr fileError(FileOperationKind kind, int posixError, const std::string& path);

class FileManager {
public:
    static FileManager& defaultManager();

    /// Whether something exists at `path` (symbolic links followed).
    bool fileExists(const std::string& path) const;
    /// As above, and tells whether it is a folder.
    bool fileExists(const std::string& path, bool& isDirectory) const;

    /// Creates the folder; with intermediate directories the missing parents too, and an
    /// existing folder is no error. Without them a missing parent fails with 4 and an
    /// existing item with 516. An existing non-folder item always fails with 516.
    Result<void> createDirectory(const std::string& path, bool withIntermediateDirectories) const;

    /// The names of the folder's direct entries ("." and ".." never), sorted by name so the
    /// order never depends on the file system; names starting with "." are left out when asked.
    Result<std::vector<std::string>> contentsOfDirectory(const std::string& path, bool skipsHiddenFiles = false) const;
    /// The same entries with their attributes; an entry that vanishes while listed is left out.
    Result<std::vector<DirectoryEntry>> contentsOfDirectoryWithAttributes(const std::string& path,
                                                                          bool skipsHiddenFiles = false) const;

    /// Attributes of the item itself (a symbolic link is not followed).
    Result<FileAttributes> attributesOfItem(const std::string& path) const;

    /// Size and free space of the file system that holds `path`.
    Result<FileSystemAttributes> attributesOfFileSystem(const std::string& path) const;

    /// Removes a file, a link or a whole folder tree; a missing item fails with 4.
    Result<void> removeItem(const std::string& path) const;
    /// Moves an item; an existing destination fails with 516 and is left untouched.
    Result<void> moveItem(const std::string& fromPath, const std::string& toPath) const;
    /// Copies a file or a folder tree (links stay links); an existing destination fails with 516.
    Result<void> copyItem(const std::string& fromPath, const std::string& toPath) const;

    /// Writes `bytes` as the whole file through a hidden temporary file in the same folder,
    /// flushed to disk and renamed over the target: readers see the old or the new content,
    /// never a part. On failure the target is unchanged.
    Result<void> writeAtomically(const std::string& path, std::string_view bytes) const;
    Result<void> writeAtomically(const std::string& path, const Data& data) const;
    /// The whole file.
    Result<Data> contentsOfFile(const std::string& path) const;
    Result<std::string> stringContentsOfFile(const std::string& path) const;

    /// A path in the sandbox's tmp folder, "<prefix>" followed by random hexadecimal digits,
    /// naming nothing that exists yet. Nothing is created.
    std::string temporaryFileName(const std::string& prefix = "") const;

private:
    FileManager() = default;
};

}  // namespace foundation
