/*
 * Builds the settings address from the base in use, requests it, checks the answer and hands the
 * parsed configuration to a completion. A fetch passes through URL building, the session task, the
 * status check and parsing; only a parsed configuration is saved and updates the remembered
 * address. fetchWithCompletion chains two such fetches. The mutex guards the development flag and
 * the remembered address, which callers and the session's handler may touch from different
 * threads; the other members are set once in the constructor.
 */
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfigurationAgent.hpp"

#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/NSError+TervoNative.hpp"
#include "TervoNativeSDK/Source/SharedComponents/NSURLRequest+TervoNative.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeSDKInternal.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfiguration.hpp"

namespace tervonativesdk {

namespace {}  // namespace

// The store's file name is one constant, so the saved record is not separated by application ID or
// by base URL.
TervoNativeTrackingConfigurationAgent::TervoNativeTrackingConfigurationAgent(
    std::string applicationID, bool startWithDevelopmentURL, foundation::URL baseProductionURL,
    foundation::URL baseDevelopmentURL, foundation::URLSessionConfiguration sessionConfiguration)
    : isUsingDevelopmentURL_(startWithDevelopmentURL),
      applicationID_(std::move(applicationID)),
      baseProdURL_(std::move(baseProductionURL)),
      baseDevURL_(std::move(baseDevelopmentURL)),
      urlSession_(foundation::URLSession::create(std::move(sessionConfiguration))),
      store_(TervoNativePersistentStore::initWithFilename(std::string(TervoNativeTrackingConfigurationFilename))) {}

std::shared_ptr<TervoNativeTrackingConfigurationAgent> TervoNativeTrackingConfigurationAgent::initWithApplicationID(
    std::string applicationID, bool startWithDevelopmentURL, foundation::URL baseProductionURL,
    foundation::URL baseDevelopmentURL, foundation::URLSessionConfiguration sessionConfiguration) {
    // The constructor is private, so std::make_shared cannot reach it. Shared ownership is
    // required because the fetch methods call weak_from_this, which yields an empty pointer for an
    // object no shared_ptr owns.
    return std::shared_ptr<TervoNativeTrackingConfigurationAgent>(new TervoNativeTrackingConfigurationAgent(
        std::move(applicationID), startWithDevelopmentURL, std::move(baseProductionURL), std::move(baseDevelopmentURL),
        std::move(sessionConfiguration)));
}

TervoNativeTrackingConfigurationAgent::~TervoNativeTrackingConfigurationAgent() { urlSession_->invalidateAndCancel(); }

bool TervoNativeTrackingConfigurationAgent::isUsingDevelopmentURL() const {
    std::lock_guard lock(mutex_);
    return isUsingDevelopmentURL_;
}

// Takes effect at the next address built. A request already under way keeps its address, but the
// generic fallback of a running fetchWithCompletion would use the new base.
void TervoNativeTrackingConfigurationAgent::setIsUsingDevelopmentURL(bool value) {
    std::lock_guard lock(mutex_);
    isUsingDevelopmentURL_ = value;
}

std::optional<foundation::URL> TervoNativeTrackingConfigurationAgent::configurationURL() const {
    std::lock_guard lock(mutex_);
    return configurationURL_;
}

// Reads the store only. configurationURL_ is not set here, so after a restore it stays empty until
// a fetch succeeds.
std::shared_ptr<TervoNativeTrackingConfiguration> TervoNativeTrackingConfigurationAgent::restoreSavedConfiguration()
    const {
    return store_->readObject().objectAs<TervoNativeTrackingConfiguration>();
}

void TervoNativeTrackingConfigurationAgent::saveConfiguration(
    const std::shared_ptr<TervoNativeTrackingConfiguration>& configuration) const {
    store_->saveObject(configuration);
}

std::optional<foundation::URL> TervoNativeTrackingConfigurationAgent::configURLWithRelativePath(
    const std::string& relativePath) const {
    // isUsingDevelopmentURL locks the mutex itself, and std::mutex is not recursive, so this must
    // not be called with mutex_ held.
    return foundation::URL::create(relativePath, isUsingDevelopmentURL() ? baseDevURL_ : baseProdURL_);
}

std::optional<foundation::URL> TervoNativeTrackingConfigurationAgent::configurationURLUsingAppID(bool useAppID) const {
    return configURLWithRelativePath(useAppID ? "mobile/settings/" + applicationID_ + "/sdk.json"
                                              : std::string("mobile/settings/sdk.json"));
}

// Static, so the response handler can still parse when the agent is already gone.
std::shared_ptr<TervoNativeTrackingConfiguration> TervoNativeTrackingConfigurationAgent::parseConfigurationWithData(
    const foundation::Data& data, foundation::ErrorPtr* error) {
    auto root = foundation::JSONSerialization::jsonObject(data);
    if (!root) {
        if (error) *error = root.error();
        return nullptr;
    }
    return TervoNativeTrackingConfiguration::configurationWithJSONObject(root.value());
}

// Whatever stops the first fetch, be it a bad address, a transport error, a status outside 2xx or
// an unusable body, leads to the second one. The first error is dropped: with 404 from the
// application's address and a good document from the generic one, the completion runs once, with a
// configuration and no error.
void TervoNativeTrackingConfigurationAgent::fetchWithCompletion(Completion completion) {
    std::weak_ptr<TervoNativeTrackingConfigurationAgent> weak = weak_from_this();
    fetchWithAppID(true,
                   [weak, completion = std::move(completion)](
                       std::shared_ptr<TervoNativeTrackingConfiguration> configuration, foundation::ErrorPtr) mutable {
                       if (configuration) {
                           completion(std::move(configuration), nullptr);
                           return;
                       }
                       auto agent = weak.lock();
                       // Without an agent there is no session for the second request, so the chain
                       // ends here and the completion is not called.
                       if (!agent) return;
                       logger()->logMessage("error fetching config, trying generic URL");
                       agent->fetchWithAppID(false, std::move(completion));
                   });
}

void TervoNativeTrackingConfigurationAgent::fetchWithAppID(bool useAppID, Completion completion) {
    auto url = configurationURLUsingAppID(useAppID);
    if (!url) {
        // This completion runs before fetchWithAppID returns, on the caller's thread, and no
        // request is made.
        completion(nullptr,
                   zba_errorWithCode(static_cast<long>(foundation::URLError::Code::badURL), "No settings address"));
        return;
    }
    auto request = zba_getRequestWithURL(*url, applicationID_);
    logger()->logMessage("fetching config from %@", url->absoluteString());
    // The handler holds the agent weakly; a strong reference would keep it alive until the task
    // ended, and its destructor could not cancel that task.
    std::weak_ptr<TervoNativeTrackingConfigurationAgent> weak = weak_from_this();
    auto task = urlSession_->dataTask(
        request, [weak, completion = std::move(completion)](std::optional<foundation::Data> data,
                                                            std::shared_ptr<const foundation::URLResponse> response,
                                                            foundation::ErrorPtr error) mutable {
            if (error) {
                completion(nullptr, std::move(error));
                return;
            }
            auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
            // The cast gives null for an absent response as well as for one that is not HTTP; both
            // are reported with code 0.
            const long status = http ? http->statusCode() : 0;
            if (!http || status < 200 || status > 299) {
                completion(nullptr, http ? zba_serviceRequestErrorWithResponse(*http)
                                         : zba_errorWithCode(0, "Service request error: no HTTP answer"));
                return;
            }
            foundation::ErrorPtr decodingError;
            // A missing body is parsed as empty data, so it fails the way any other text that is
            // not JSON does.
            auto configuration = parseConfigurationWithData(data.value_or(foundation::Data()), &decodingError);
            // A 2xx body that is no settings document leaves the last good record and address.
            if (auto agent = weak.lock(); agent && configuration) {
                agent->saveConfiguration(configuration);
                // The lock covers only this assignment and ends with the block, before the
                // completion runs, so a completion may call configurationURL without a deadlock.
                // It is also released before the local agent reference, which may be the last one.
                std::lock_guard lock(agent->mutex_);
                agent->configurationURL_ = response->url();
            }
            // A root such as [1,2] is valid JSON and leaves both results null; this gives the
            // completion a reason for the failure.
            if (!configuration && !decodingError)
                decodingError = zba_errorWithCode(static_cast<long>(foundation::URLError::Code::cannotParseResponse),
                                                  "The settings document's root is not an object");
            // Runs even when the agent is gone; the configuration is then delivered but not saved.
            completion(std::move(configuration), std::move(decodingError));
        });
    task->resume();
}

}  // namespace tervonativesdk
