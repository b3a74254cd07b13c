#pragma once
// The user's tracking authorisation. There is no user to ask: the status
// starts as not determined, and a request is answered by a settable decision
// (by default the user denies), which then becomes the status. A status other
// than not determined is final, as on the platform: later requests answer it
// without asking.

#include <cstdint>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Function.hpp"

namespace apptrackingtransparency {

class ATTrackingManager {
public:
    enum class AuthorizationStatus : std::uint64_t { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

    static std::uint64_t rawValue(AuthorizationStatus status) { return static_cast<std::uint64_t>(status); }
    static std::optional<AuthorizationStatus> authorizationStatusFromRawValue(std::uint64_t raw);

    static AuthorizationStatus trackingAuthorizationStatus();
    /// Answers on the main queue with the resulting status.
    static void requestTrackingAuthorization(foundation::UniqueFunction<void(AuthorizationStatus)> completion);

    /// Sets the status directly (a device whose user already decided).
    static void setTrackingAuthorizationStatus(AuthorizationStatus status);
    /// What a request while not determined answers.
    static void setUserDecision(AuthorizationStatus decision);
};

}  // namespace apptrackingtransparency
