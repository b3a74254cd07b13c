#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"

namespace quelmoapp {

// Placeholder answers until the remote-configuration client is wired in.
const std::shared_ptr<QMAFirebase>& QMAFirebase::sharedInstance() {
    static const auto instance = std::make_shared<QMAFirebase>();
    return instance;
}

std::uint64_t QMAFirebase::remoteConfigIntegerValue(const std::string&) { return 0; }
bool QMAFirebase::remoteConfigBoolValue(const std::string&) { return false; }
bool QMAFirebase::newStartScreenEnabled() const { return false; }
std::optional<std::string> QMAFirebase::HomefeedSpotlightItems() const { return std::nullopt; }
bool QMAFirebase::createAdsURLEnabled() const { return false; }
bool QMAFirebase::syncAlertsEnabled() const { return false; }
bool QMAFirebase::sneakyAlertsEnabled() const { return false; }
std::optional<std::string> QMAFirebase::companyName() const { return std::nullopt; }
std::optional<std::string> QMAFirebase::privacyPolicyUpdateNotice() const { return std::nullopt; }
bool QMAFirebase::sellerLeadEnabled() const { return false; }
bool QMAFirebase::financialAdvisoryEnabled() const { return false; }

}  // namespace quelmoapp
