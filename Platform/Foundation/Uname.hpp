#pragma once
// The system's uname record as texts. The hardware identifier (machine) and
// the kernel release are read by the device model and the user agent; tests
// pin them through an override instead of depending on the build machine.

#include <memory>
#include <optional>
#include <string>

namespace foundation {

struct UnameInfo {
    std::string sysname;
    std::string nodename;
    std::string release;
    std::string version;
    std::string machine;

    /// The override when one is set, else the record of the running system.
    static UnameInfo current();
    /// What `current()` answers, shared rather than copied: for a reader of a field or two.
    static std::shared_ptr<const UnameInfo> currentRecord();
    /// The running system's record, ignoring any override.
    static UnameInfo system();
    /// Replaces (a record) or restores (nullopt) what `current()` answers, process-wide.
    static void setOverride(std::optional<UnameInfo> info);

    bool operator==(const UnameInfo&) const = default;
};

}  // namespace foundation
