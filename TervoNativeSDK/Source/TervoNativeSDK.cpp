#include "TervoNativeSDK/Source/TervoNativeSDK.hpp"

#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"

namespace tervonativesdk {

TervoNativeSDK::TervoNativeSDK(const std::string& applicationID, bool startWithDevelopmentURL,
                               foundation::URL baseProductionURL, foundation::URL baseDevelopmentURL,
                               std::optional<std::string> gaClientID)
    : applicationID_(applicationID + std::string(TervoNativeApplicationIDSuffix)),
      gaClientID_(std::move(gaClientID)),
      startWithDevelopmentURL_(startWithDevelopmentURL),
      baseProductionURL_(std::move(baseProductionURL)),
      baseDevelopmentURL_(std::move(baseDevelopmentURL)) {}

std::shared_ptr<TervoNativeSDK> TervoNativeSDK::initWithApplicationID(const std::string& applicationID,
                                                                      bool startWithDevelopmentURL,
                                                                      foundation::URL baseProductionURL,
                                                                      foundation::URL baseDevelopmentURL,
                                                                      std::optional<std::string> gaClientID) {
    std::shared_ptr<TervoNativeSDK> sdk(new TervoNativeSDK(applicationID, startWithDevelopmentURL,
                                                           std::move(baseProductionURL), std::move(baseDevelopmentURL),
                                                           std::move(gaClientID)));
    sdk->setIsLoggingEnabled(true);
    return sdk;
}

void TervoNativeSDK::setIsLoggingEnabled(bool isLoggingEnabled) {
    isLoggingEnabled_.store(isLoggingEnabled);
    TervoNativeLogger::defaultLogger()->setIsEnabled(isLoggingEnabled);
}

}  // namespace tervonativesdk
