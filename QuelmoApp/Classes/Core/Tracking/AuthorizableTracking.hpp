#pragma once
// A tracker whose data collection follows the user's tracking authorisation.

#include "Platform/AppTrackingTransparency/ATTrackingManager.hpp"

namespace quelmoapp {

class AuthorizableTracking {
public:
    virtual ~AuthorizableTracking() = default;
    /// Prepares the tracker; called on every activation before the consent is known.
    virtual void setup() = 0;
    /// Applies the platform's authorisation status as the tracker's consent.
    virtual void updateUserConsent(apptrackingtransparency::ATTrackingManager::AuthorizationStatus with) = 0;
};

}  // namespace quelmoapp
