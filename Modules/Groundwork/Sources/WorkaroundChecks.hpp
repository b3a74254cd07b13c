#pragma once
// Checks for workarounds of one operating-system version.

namespace groundwork {

struct WorkaroundChecks {
    WorkaroundChecks() = delete;

    /// True exactly when the running system's major version is 14; read anew on every call.
    static bool running_iOS_14_x();
};

}  // namespace groundwork
