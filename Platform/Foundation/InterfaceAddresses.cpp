#include "Platform/Foundation/InterfaceAddresses.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>

namespace foundation {

namespace {

struct InterfaceAddressOverride {
    std::mutex mutex;
    std::optional<std::optional<std::vector<InterfaceAddress>>> list;
};

InterfaceAddressOverride& interfaceAddressOverride() {
    static auto* s = new InterfaceAddressOverride();
    return *s;
}

}  // namespace

std::optional<std::vector<InterfaceAddress>> InterfaceAddress::system() {
    ifaddrs* head = nullptr;
    if (getifaddrs(&head) != 0) return std::nullopt;
    std::vector<InterfaceAddress> out;
    for (ifaddrs* entry = head; entry; entry = entry->ifa_next) {
        InterfaceAddress address;
        address.name = entry->ifa_name ? entry->ifa_name : "";
        address.isUp = (entry->ifa_flags & IFF_UP) != 0;
        address.isLoopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) address.ipv4Address = text;
        }
        out.push_back(std::move(address));
    }
    freeifaddrs(head);
    return out;
}

std::optional<std::vector<InterfaceAddress>> InterfaceAddress::current() {
    {
        std::lock_guard lock(interfaceAddressOverride().mutex);
        if (interfaceAddressOverride().list) return *interfaceAddressOverride().list;
    }
    return system();
}

void InterfaceAddress::setOverride(std::optional<std::optional<std::vector<InterfaceAddress>>> list) {
    std::lock_guard lock(interfaceAddressOverride().mutex);
    interfaceAddressOverride().list = std::move(list);
}

}  // namespace foundation
