#pragma once
// Fetches the remote settings document, first from the application's own
// address and then from the generic one, keeps the last 2xx answer in its file
// and restores it at the next start. Completions run on the agent's URL
// session queue; the core moves them to the main queue.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"

namespace foundation {
class URLSession;
}

namespace tervonativesdk {

class TervoNativePersistentStore;
class TervoNativeTrackingConfiguration;

class TervoNativeTrackingConfigurationAgent
    : public std::enable_shared_from_this<TervoNativeTrackingConfigurationAgent> {
public:
    using Completion = foundation::UniqueFunction<void(std::shared_ptr<TervoNativeTrackingConfiguration> configuration,
                                                       foundation::ErrorPtr error)>;

    static std::shared_ptr<TervoNativeTrackingConfigurationAgent> initWithApplicationID(
        std::string applicationID, bool startWithDevelopmentURL, foundation::URL baseProductionURL,
        foundation::URL baseDevelopmentURL,
        foundation::URLSessionConfiguration sessionConfiguration =
            foundation::URLSessionConfiguration::defaultConfiguration());
    /// Invalidates the session, cancelling what is in flight.
    ~TervoNativeTrackingConfigurationAgent();

    bool isUsingDevelopmentURL() const;
    void setIsUsingDevelopmentURL(bool value);
    const std::string& applicationID() const { return applicationID_; }
    /// The address of the last fetch answered with 2xx, as the response reports it.
    std::optional<foundation::URL> configurationURL() const;
    const foundation::URL& baseProdURL() const { return baseProdURL_; }
    const foundation::URL& baseDevURL() const { return baseDevURL_; }
    const std::shared_ptr<foundation::URLSession>& urlSession() const { return urlSession_; }
    const std::shared_ptr<TervoNativePersistentStore>& store() const { return store_; }

    /// The stored configuration, or null.
    std::shared_ptr<TervoNativeTrackingConfiguration> restoreSavedConfiguration() const;
    /// The application's address, then, without a configuration, the generic one.
    void fetchWithCompletion(Completion completion);
    void fetchWithAppID(bool useAppID, Completion completion);
    /// "mobile/settings/<application id>/sdk.json" or "mobile/settings/sdk.json" against the base in use.
    std::optional<foundation::URL> configurationURLUsingAppID(bool useAppID) const;
    std::optional<foundation::URL> configURLWithRelativePath(const std::string& relativePath) const;
    /// Null with the decoding error when the data is no JSON; null without error for another root.
    static std::shared_ptr<TervoNativeTrackingConfiguration> parseConfigurationWithData(const foundation::Data& data,
                                                                                        foundation::ErrorPtr* error);
    void saveConfiguration(const std::shared_ptr<TervoNativeTrackingConfiguration>& configuration) const;

    TervoNativeTrackingConfigurationAgent(const TervoNativeTrackingConfigurationAgent&) = delete;
    TervoNativeTrackingConfigurationAgent& operator=(const TervoNativeTrackingConfigurationAgent&) = delete;

private:
    TervoNativeTrackingConfigurationAgent(std::string applicationID, bool startWithDevelopmentURL,
                                          foundation::URL baseProductionURL, foundation::URL baseDevelopmentURL,
                                          foundation::URLSessionConfiguration sessionConfiguration);

    mutable std::mutex mutex_;
    bool isUsingDevelopmentURL_;
    const std::string applicationID_;
    std::optional<foundation::URL> configurationURL_;
    const foundation::URL baseProdURL_;
    const foundation::URL baseDevURL_;
    std::shared_ptr<foundation::URLSession> urlSession_;
    std::shared_ptr<TervoNativePersistentStore> store_;
};

}  // namespace tervonativesdk
