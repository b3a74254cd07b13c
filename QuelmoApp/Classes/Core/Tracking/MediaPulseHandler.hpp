#pragma once
// The audience measurement: registers the application's publisher with its
// persistent labels and starts the client, writes the user's consent as the
// label "cs_ucfr", and reports view events. The publisher identifier and the
// brand are settings of the build. Main thread.

#include <map>
#include <optional>
#include <string>

#include "QuelmoApp/Classes/Core/Tracking/AuthorizableTracking.hpp"

namespace quelmoapp {

class MediaPulseHandler final : public AuthorizableTracking {
public:
    /// Registers the publisher again and starts the client; every call does both.
    void setup() override;
    /// Writes "cs_ucfr" when the publisher is registered and sends a hidden event; a status
    /// outside 0 to 3 does neither.
    void updateUserConsent(apptrackingtransparency::ATTrackingManager::AuthorizationStatus with) override;
    void notifyViewEvent();

    /// The value of "cs_ucfr" for a status: "", "", "0", "1"; none for any other.
    static std::optional<std::string> consentLabelValue(
        apptrackingtransparency::ATTrackingManager::AuthorizationStatus status);
    /// "mp_brand", "ns_ap_an", "mp_v" and "mp_tax" for `brand`.
    static std::map<std::string, std::string> persistentLabels(const std::string& brand);
    static std::string publisherId();
};

}  // namespace quelmoapp
