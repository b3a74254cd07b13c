/*
 * Forwards each getter to the stored defaults, the SDK manager or the configuration at the moment
 * of the call, so a manager never holds an outdated value.
 */
#include "PLXconnect/PLXAdManager.hpp"

#include "PLXconnect/PLXDefaults.hpp"
#include "PLXconnect/PLXSDKConfiguration.hpp"
#include "PLXconnect/PLXSDKManager.hpp"

namespace plxconnect {

std::optional<std::vector<std::string>> PLXAdManager::keywords() const { return storedKeywords(); }

std::optional<std::string> PLXAdManager::apiToken() const { return PLXSDKManager::shared()->getAPIToken(); }

std::string PLXAdManager::sessionId() const { return PLXSDKConfiguration::shared()->sessionId(); }

}  // namespace plxconnect
