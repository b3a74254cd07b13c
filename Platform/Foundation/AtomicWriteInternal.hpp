#pragma once
// Temporaries of atomic writes name the writing process ("<prefix><pid>-<n>"),
// so a later write can tell those a killed process left behind from those of a
// write still running in another process.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace foundation::atomic_write {

/// "<prefix><pid of this process>-": the start of this process's temporaries.
std::string temporaryPrefix(const std::string& prefix);

/// Removes "<prefix><pid>-<anything>" in `folder` whose process no longer runs, the
/// first time this process writes through that prefix (later writes leave no stale
/// ones of their own behind).
void removeStaleTemporaries(const std::string& folder, const std::string& prefix);

/// Writes all of `bytes` to `fd`, again after an interruption; false with errno set on failure.
bool writeAllBytes(int fd, std::string_view bytes);

/// Replaces `path` atomically: `bytes` go into a new temporary of this process beside it in
/// `folder` (created with `mode`, then given to `prepare` when not null), which is synced and
/// renamed over `path`; a failed write removes the temporary. 0, or the errno of what failed.
/// Without `syncBeforeRename` the rename follows the write at once and flushing is the caller's.
int replaceThroughTemporary(const std::string& path, const std::string& folder, mode_t mode, std::string_view bytes,
                            bool (*prepare)(int fd) = nullptr, bool syncBeforeRename = true);

}  // namespace foundation::atomic_write
