#pragma once
// Folders and files only the user may open: folders 0700, files 0600, whatever
// the process's umask. Everything the application and its SDKs keep in the
// home holds personal data (searches, push tokens, visitor and session ids,
// secrets, logs) and is made through these: the sandbox's folders, the object
// store, the user defaults, the keychain, the SDKs' state and sinks, the logs.

#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"

namespace foundation {

inline constexpr unsigned kPrivateDirectoryMode = 0700;
inline constexpr unsigned kPrivateFileMode = 0600;

/// Creates the folder, and every missing folder above it, with mode 0700. An existing
/// folder at `path` becomes 0700 when `tightenExisting` (folders above it are left as
/// they are); a non-folder there fails.
Result<void> createPrivateDirectory(const std::string& path, bool tightenExisting = true);

/// Makes the regular file at `path` 0600 when it exists; with `createMissing` a missing
/// one is created empty with that mode (for files another library opens, such as a
/// database, whose side files copy its mode). A missing file without `createMissing` is
/// no error; anything but a regular file there fails and keeps its mode.
Result<void> makeFilePrivate(const std::string& path, bool createMissing);

/// When a replaced file reaches the disk: `now`, before the write returns; `soon`, on a
/// background thread right after (for small files rewritten often on the main thread,
/// such as the user defaults, whose readers see the new bytes at once either way).
enum class PrivateFileFlush { now, soon };

/// Writes `bytes` to `path` with mode 0600, atomically: a temporary file beside it is
/// written and renamed over it, and the file and the rename are flushed as `flush` says
/// (with `now` the temporary is flushed before the rename).
Result<void> writePrivateFile(const std::string& path, std::string_view bytes,
                              PrivateFileFlush flush = PrivateFileFlush::now);

/// Appends `bytes` to the end of `path`, which is created with mode 0600 when missing (and made
/// 0600 when it is not).
Result<void> appendToPrivateFile(const std::string& path, std::string_view bytes);

/// Opens the regular file `path` with `flags` (O_CREAT and O_CLOEXEC are added), made
/// 0600 if it is not; the descriptor, or -1 with errno set.
int openPrivateFile(const std::string& path, int flags);

}  // namespace foundation
