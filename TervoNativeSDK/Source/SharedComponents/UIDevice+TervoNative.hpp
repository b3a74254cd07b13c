#pragma once
// Network questions about the device: reachability of the link-local network
// (one process-wide reachability object and the flags it read last) and the
// IPv4 address of the Wi-Fi interface "en0".

#include <cstdint>
#include <optional>
#include <string>

namespace tervonativesdk {

/// Reads the current flags of the process-wide reachability object (created on first use);
/// when they cannot be read, the flags read last stay (none at first: no network).
void updateReachabilityFlags();
/// The flags read last.
std::uint32_t reachabilityFlags();
/// Updates the flags; reachable and no connection required.
bool isNetworkAvailable();
/// The network is available and goes over the cellular network.
bool hasActiveWWAN();
/// The Wi-Fi interface has an address.
bool hasActiveWLAN();
/// The IPv4 address of the first interface named "en0" that has one and is no loopback
/// interface, in dotted-decimal form; nothing when there is none or the list cannot be read.
std::optional<std::string> localWiFiAddress();

}  // namespace tervonativesdk
