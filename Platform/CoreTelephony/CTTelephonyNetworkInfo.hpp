#pragma once
// Telephony network information: the cellular subscriptions of the device,
// each with its provider and its current radio access technology, keyed by a
// service identifier.
//
// This machine has no modem, so the subscriptions come from one process-wide
// settable list: by default there is none, and every reader answers nothing,
// as a device without cellular service does. Tests and hosts set the list.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/CoreTelephony/CTCarrier.hpp"

namespace coretelephony {

// The radio access technologies, as the framework names them.
inline constexpr std::string_view CTRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";
inline constexpr std::string_view CTRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
inline constexpr std::string_view CTRadioAccessTechnologyWCDMA = "CTRadioAccessTechnologyWCDMA";
inline constexpr std::string_view CTRadioAccessTechnologyHSDPA = "CTRadioAccessTechnologyHSDPA";
inline constexpr std::string_view CTRadioAccessTechnologyHSUPA = "CTRadioAccessTechnologyHSUPA";
inline constexpr std::string_view CTRadioAccessTechnologyCDMA1x = "CTRadioAccessTechnologyCDMA1x";
inline constexpr std::string_view CTRadioAccessTechnologyCDMAEVDORev0 = "CTRadioAccessTechnologyCDMAEVDORev0";
inline constexpr std::string_view CTRadioAccessTechnologyCDMAEVDORevA = "CTRadioAccessTechnologyCDMAEVDORevA";
inline constexpr std::string_view CTRadioAccessTechnologyCDMAEVDORevB = "CTRadioAccessTechnologyCDMAEVDORevB";
inline constexpr std::string_view CTRadioAccessTechnologyeHRPD = "CTRadioAccessTechnologyeHRPD";
inline constexpr std::string_view CTRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";
inline constexpr std::string_view CTRadioAccessTechnologyNRNSA = "CTRadioAccessTechnologyNRNSA";
inline constexpr std::string_view CTRadioAccessTechnologyNR = "CTRadioAccessTechnologyNR";

/// One cellular subscription of the simulated device.
struct CTCellularService {
    CTCarrier carrier;
    /// None while the subscription is not attached to a network.
    std::optional<std::string> radioAccessTechnology;

    friend bool operator==(const CTCellularService&, const CTCellularService&) = default;
};

class CTTelephonyNetworkInfo {
public:
    /// A snapshot-free reader: every call reads the current process-wide list.
    CTTelephonyNetworkInfo() = default;

    /// The provider of every subscription by service identifier; none without subscriptions.
    std::optional<std::map<std::string, CTCarrier>> serviceSubscriberCellularProviders() const;
    /// The technology of every attached subscription; none when no subscription is attached.
    std::optional<std::map<std::string, std::string>> serviceCurrentRadioAccessTechnology() const;
    /// The single-subscription form of older systems: the provider of the first subscription
    /// (in service-identifier order).
    std::optional<CTCarrier> subscriberCellularProvider() const;
    /// The technology of the first subscription.
    std::optional<std::string> currentRadioAccessTechnology() const;

    /// Replaces the device's subscriptions process-wide; none (or an empty map) means no
    /// cellular service.
    static void setCellularServices(std::optional<std::map<std::string, CTCellularService>> services);
    static std::optional<std::map<std::string, CTCellularService>> cellularServices();
};

}  // namespace coretelephony
