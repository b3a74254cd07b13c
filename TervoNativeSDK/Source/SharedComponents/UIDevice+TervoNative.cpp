/*
 * Reads network state from two independent sources. The reachability functions refresh one shared
 * flag word and test its bits, while the Wi-Fi functions look through the interface list and do
 * not touch the flags. The flag word is atomic, so threads may update and read it without a lock.
 */
#include "TervoNativeSDK/Source/SharedComponents/UIDevice+TervoNative.hpp"

#include <arpa/inet.h>

#include <atomic>

#include "Platform/Foundation/InterfaceAddresses.hpp"
#include "Platform/SystemConfiguration/SCNetworkReachability.hpp"

namespace tervonativesdk {

namespace {

namespace sc = systemconfiguration;

const sc::SCNetworkReachabilityRef& linkLocalReachability() {
    static const auto* reachability = [] {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // s_addr is in network byte order; the leading bytes A9 and FE are 169 and 254.
        address.sin_addr.s_addr = htonl(0xA9FE0000);  // 169.254.0.0
        return new sc::SCNetworkReachabilityRef(sc::SCNetworkReachabilityCreateWithAddress(address));
    }();
    return *reachability;
}

std::atomic<std::uint32_t>& flagWord() {
    static auto* flags = new std::atomic<std::uint32_t>(0);
    return *flags;
}

}  // namespace

void updateReachabilityFlags() {
    sc::SCNetworkReachabilityFlags flags = 0;
    if (sc::SCNetworkReachabilityGetFlags(linkLocalReachability(), flags)) flagWord().store(flags);
}

std::uint32_t reachabilityFlags() { return flagWord().load(); }

bool isNetworkAvailable() {
    updateReachabilityFlags();
    std::uint32_t flags = reachabilityFlags();
    // Flags of 0x2 (reachable) pass; 0x6, which adds connection required, fails.
    return (flags & sc::kSCNetworkReachabilityFlagsReachable) != 0 &&
           (flags & sc::kSCNetworkReachabilityFlagsConnectionRequired) == 0;
}

bool hasActiveWWAN() {
    // The left side must run first, as it refreshes the flags that the right side reads.
    return isNetworkAvailable() && (reachabilityFlags() & sc::kSCNetworkReachabilityFlagsIsWWAN) != 0;
}

bool hasActiveWLAN() { return localWiFiAddress().has_value(); }

std::optional<std::string> localWiFiAddress() {
    auto interfaces = foundation::InterfaceAddress::current();
    if (!interfaces) return std::nullopt;
    // An en0 entry without an IPv4 address does not end the search; a later en0 entry may have
    // one.
    for (const auto& entry : *interfaces)
        if (entry.name == "en0" && entry.ipv4Address && !entry.isLoopback) return entry.ipv4Address;
    return std::nullopt;
}

}  // namespace tervonativesdk
