#pragma once
// The network interfaces of the machine with their IPv4 addresses (the
// system's getifaddrs list). Interface names differ between systems (this
// machine has no "en0"), so tests and hosts pin the list through an override
// instead of depending on the build machine.

#include <optional>
#include <string>
#include <vector>

namespace foundation {

struct InterfaceAddress {
    std::string name;
    /// Dotted-decimal IPv4 address; none for an entry of another family.
    std::optional<std::string> ipv4Address;
    bool isUp = false;
    bool isLoopback = false;

    bool operator==(const InterfaceAddress&) const = default;

    /// The override when one is set, else the running system's list; none when the list
    /// cannot be read.
    static std::optional<std::vector<InterfaceAddress>> current();
    /// The running system's list, ignoring any override.
    static std::optional<std::vector<InterfaceAddress>> system();
    /// Replaces (a list, or none for "cannot be read") or restores (reset) what `current()`
    /// answers, process-wide.
    static void setOverride(std::optional<std::optional<std::vector<InterfaceAddress>>> list);
};

}  // namespace foundation
