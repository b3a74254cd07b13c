#pragma once
// The advertising identifier. The simulated device starts as one on which the
// user limits ad tracking: the identifier is the all-zero UUID and
// `isAdvertisingTrackingEnabled` is false, as the platform answers then.
// Tests and hosts set other values.

#include <mutex>

#include "Platform/Foundation/UUID.hpp"

namespace adsupport {

class ASIdentifierManager {
public:
    static ASIdentifierManager& sharedManager();

    /// The set identifier, else 00000000-0000-0000-0000-000000000000.
    foundation::UUID advertisingIdentifier() const;
    /// False unless set.
    bool isAdvertisingTrackingEnabled() const;

    void setAdvertisingIdentifier(foundation::UUID identifier);
    void setAdvertisingTrackingEnabled(bool enabled);

    ASIdentifierManager(const ASIdentifierManager&) = delete;
    ASIdentifierManager& operator=(const ASIdentifierManager&) = delete;

private:
    ASIdentifierManager() = default;
    mutable std::mutex mutex_;
    foundation::UUID identifier_{std::array<std::uint8_t, 16>{}};
    bool trackingEnabled_ = false;
};

}  // namespace adsupport
