#pragma once
// Temporaries of atomic writes name the writing process ("<prefix><pid>-<n>"),
// so a later write can tell those a killed process left behind from those of a
// write still running in another process.

#include <string>

namespace foundation::atomic_write {

/// "<prefix><pid of this process>-": the start of this process's temporaries.
std::string temporaryPrefix(const std::string& prefix);

/// Removes "<prefix><pid>-<anything>" in `folder` whose process no longer runs, the
/// first time this process writes through that prefix (later writes leave no stale
/// ones of their own behind).
void removeStaleTemporaries(const std::string& folder, const std::string& prefix);

}  // namespace foundation::atomic_write
