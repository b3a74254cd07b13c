#pragma once
// The cellular provider of one subscription (a SIM), as the telephony
// framework describes it. Every field may be missing: a subscription without
// a SIM, or one the system cannot read, reports nothing.

#include <optional>
#include <string>

namespace coretelephony {

struct CTCarrier {
    std::optional<std::string> carrierName;
    std::optional<std::string> mobileCountryCode;
    std::optional<std::string> mobileNetworkCode;
    std::optional<std::string> isoCountryCode;
    bool allowsVOIP = false;

    friend bool operator==(const CTCarrier&, const CTCarrier&) = default;
};

}  // namespace coretelephony
