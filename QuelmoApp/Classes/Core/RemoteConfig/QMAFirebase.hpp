#pragma once
// The application's remote configuration: defaults, fetch and the typed flags.

#include <memory>

#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

class QMAFirebase : public quelmodal::QMDFirebaseServiceInterface {
public:
    /// The one instance, made on first use. Main thread.
    static const std::shared_ptr<QMAFirebase>& sharedInstance();

    std::uint64_t remoteConfigIntegerValue(const std::string& key) override;
    bool remoteConfigBoolValue(const std::string& key) override;
    bool newStartScreenEnabled() const override;
    std::optional<std::string> HomefeedSpotlightItems() const override;
    bool createAdsURLEnabled() const override;
    bool syncAlertsEnabled() const override;
    bool sneakyAlertsEnabled() const override;
    std::optional<std::string> companyName() const override;
    std::optional<std::string> privacyPolicyUpdateNotice() const override;
    bool sellerLeadEnabled() const override;
    bool financialAdvisoryEnabled() const override;
};

}  // namespace quelmoapp
