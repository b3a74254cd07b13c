/*
 * Offers the SDK as static calls that forward to one core object held by a process-wide facade. A
 * start call cleans the audiences cache and sets up logging, stops there if the user opted out or
 * a core exists, and otherwise creates the core; deInit drops it. Calls that need the core take a
 * shared copy under the mutex and use it after unlocking; without a core they do nothing or return
 * an empty, false or zero value. The user identifier, client reference, opt-out flag and location
 * tracking are reached without going through the core.
 */
#include "TervoNativeSDK/Source/TervoNative.hpp"

#include <atomic>

#include "Platform/AdSupport/ASIdentifierManager.hpp"
#include "Platform/AppTrackingTransparency/ATTrackingManager.hpp"
#include "Platform/Foundation/HTTPCookieStorage.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "TervoNativeSDK/Generated/TervoNativeHosts.hpp"
#include "TervoNativeSDK/Source/AudiencesService.hpp"
#include "TervoNativeSDK/Source/Location/TervoNativeLocationTracker.hpp"
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeClientReference.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeSDKInternal.hpp"
#include "TervoNativeSDK/Source/TervoNativeSDK.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfiguration.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfigurationAgent.hpp"
#include "Platform/WebKit/WKWebViewConfiguration.hpp"

namespace tervonativesdk {

namespace {

constexpr std::string_view kLogSubsystem = "ch.velmar.data-analytics.TervoNativeSDK";
constexpr std::string_view kLogCategory = "TervoNative";

constexpr std::string_view kAudiencesEndPointKey = "audience";

/// Whether a start call has run in this process.
std::atomic<bool>& startCalled() {
    // The start call swaps in true and negates the old value: the first start gets false and so
    // forces the clearing, later ones get true and do not. deInit does not reset it, so a restart
    // within the process is not a first start.
    static std::atomic<bool> called{false};
    return called;
}

}  // namespace

std::string_view TervoNative::sdkVersion() { return TervoNativeSDK::sdkVersion(); }

const std::shared_ptr<TervoNative>& TervoNative::sharedInstance() {
    // Allocated once and never freed, so calls made during process exit still find the facade.
    // Only the core inside it comes and goes, through setSdk.
    static const auto* instance = new std::shared_ptr<TervoNative>(std::make_shared<TervoNative>());
    return *instance;
}

std::shared_ptr<TervoNativeSDK> TervoNative::sdk() const {
    // Handing out a shared copy keeps the core alive to the end of a caller's work even if deInit
    // runs on another thread.
    std::lock_guard lock(mutex_);
    return sdk_;
}

void TervoNative::setSdk(std::shared_ptr<TervoNativeSDK> sdk) {
    // Declared before the locked scope so that it is destroyed after the lock. If destroying the
    // core led back into sdk() or setSdk, it would otherwise wait on a mutex its own thread holds.
    std::shared_ptr<TervoNativeSDK> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(sdk_, std::move(sdk));
    }
    // The old core is released here, outside the lock.
}

foundation::URL TervoNative::defaultProductionBaseURL() {
    // The generated host must make this text a valid URL, since the result is dereferenced at
    // once. The closing slash keeps the v2 segment when a relative path is resolved against the
    // base.
    return *foundation::URL::create("https://" + std::string(generated::productionHost) + "/v2/");
}

foundation::URL TervoNative::defaultDevelopmentBaseURL() {
    // Development differs from production in its path as well as its host: v3 here, v2 there.
    return *foundation::URL::create("https://" + std::string(generated::developmentHost) + "/v3/");
}

void TervoNative::initializeSDKWithApplicationID(const std::string& applicationID, bool startWithDevelopmentURL) {
    initializeSDKWithApplicationID(applicationID, startWithDevelopmentURL, std::nullopt, nullptr);
}

void TervoNative::initializeSDKWithApplicationID(const std::string& applicationID, bool startWithDevelopmentURL,
                                                 std::optional<std::string> gaClientID,
                                                 std::shared_ptr<TervoNativeLogDispatcher> ddlog) {
    initializeSDKWithApplicationID(applicationID, startWithDevelopmentURL, defaultProductionBaseURL(),
                                   defaultDevelopmentBaseURL(), std::move(gaClientID), std::move(ddlog));
}

void TervoNative::initializeSDKWithApplicationID(const std::string& applicationID, bool startWithDevelopmentURL,
                                                 const foundation::URL& baseProductionURL,
                                                 const foundation::URL& baseDevelopmentURL,
                                                 std::optional<std::string> gaClientID,
                                                 std::shared_ptr<TervoNativeLogDispatcher> ddlog) {
    // The first start of a process clears the whole audiences cache, later ones only stale answers.
    AudiencesService::cleanOutdatedCachedResponsesForcing(!startCalled().exchange(true));
    const auto& facade = sharedInstance();
    // Logging is set up only while there is no core, so a repeated start leaves the logger's
    // dispatcher alone and ignores a ddlog passed to it.
    if (!facade->sdk()) {
        // An application that passes its own dispatcher gets the system-log sink added to that
        // one; otherwise the SDK makes a private one.
        if (!ddlog) ddlog = TervoNativeLogDispatcher::create();
        // The sink goes in before the logger receives the dispatcher, so the first line sent
        // through a new dispatcher already has somewhere to go.
        ddlog->addLogger(std::make_shared<TervoNativeOSLogSink>(std::string(kLogSubsystem), std::string(kLogCategory)));
        logger()->setDdlog(std::move(ddlog));
    }
    // Comes after the log setup so that this refusal can itself be logged when logging is on.
    if (isOptedOut()) {
        logger()->logMessage("Opt-out is active, not starting SDK");
        return;
    }
    // The arguments of a second start are dropped; to use another application ID or other base
    // URLs, deInit must come first.
    if (facade->sdk()) {
        logger()->logMessage("SDK Already initialized");
        return;
    }
    facade->setSdk(TervoNativeSDK::initWithApplicationID(applicationID, startWithDevelopmentURL, baseProductionURL,
                                                         baseDevelopmentURL, std::move(gaClientID)));
    // Reached only after a new core was installed, so an opted-out or repeated start does not
    // prepare location tracking.
    TervoNativeLocationTracker::prepare();
}

void TervoNative::deInit() {
    // Works without a core too: null then replaces null. The logger keeps its dispatcher, and a
    // later start call may install a new core.
    sharedInstance()->setSdk(nullptr);
    TervoNativeLocationTracker::destroy();
}

std::optional<std::string> TervoNative::applicationID() {
    auto sdk = sharedInstance()->sdk();
    if (!sdk) return std::nullopt;
    return sdk->applicationID();
}

bool TervoNative::isOptedOut() {
    // A key that was never written reads as false, so a fresh installation counts as not opted
    // out.
    return foundation::UserDefaults::standardUserDefaults()->boolForKey(TervoNativeOptOutKey);
}

void TervoNative::setIsOptedOut(bool isOptedOut) {
    // Stored first, so that a start call made while the core is being wound down already sees the
    // opt-out and creates no new core.
    foundation::UserDefaults::standardUserDefaults()->setBool(isOptedOut, TervoNativeOptOutKey);
    // Clearing the opt-out changes only the stored flag; the application has to call a start
    // method again to get a core.
    if (!isOptedOut) return;
    if (auto sdk = sharedInstance()->sdk()) {
        // The order matters: discarding later would include the optOut event itself, and the
        // dispatch mode is set before the event so that the event is tracked under it.
        sdk->discardAllEvents();
        sdk->setDispatchMode(static_cast<std::uint64_t>(TervoNativeDispatchMode::Discrete));
        sdk->trackEventWithTopic("optOut", std::nullopt);
    }
    // Outside the condition above, so location tracking is torn down even when no core was
    // running.
    deInit();
}

std::optional<foundation::URL> TervoNative::configurationURL() {
    auto sdk = sharedInstance()->sdk();
    return sdk ? sdk->configurationURL() : std::nullopt;
}

bool TervoNative::isUsingDevelopmentURL() {
    auto sdk = sharedInstance()->sdk();
    return sdk && sdk->isUsingDevelopmentURL();
}

void TervoNative::setIsUsingDevelopmentURL(bool isUsingDevelopmentURL) {
    if (auto sdk = sharedInstance()->sdk()) sdk->setIsUsingDevelopmentURL(isUsingDevelopmentURL);
}

std::shared_ptr<const TervoNativeTrackingConfiguration> TervoNative::configuration() {
    auto sdk = sharedInstance()->sdk();
    return sdk ? sdk->configuration() : nullptr;
}

void TervoNative::updateConfiguration() {
    if (auto sdk = sharedInstance()->sdk()) sdk->updateConfigurationWithCompletion(nullptr);
}

bool TervoNative::isTrackingAllowed() {
    auto sdk = sharedInstance()->sdk();
    // Also false without a core, so false alone does not mean that tracking was refused.
    return sdk && sdk->isTrackingEnabled();
}

void TervoNative::trackEventWithTopic(const std::string& topic,
                                      const std::optional<foundation::Value::Dictionary>& payload) {
    trackEventWithTopicRequiredProperties(topic, payload, {});
}

void TervoNative::trackEventWithTopicRequiredProperties(const std::string& topic,
                                                        const std::optional<foundation::Value::Dictionary>& payload,
                                                        const std::vector<std::string>& requiredProperties) {
    // Uses the default end point. An event for another end point goes through
    // trackEventWithTopicEndPointKey, which passes an empty list of required properties.
    if (auto sdk = sharedInstance()->sdk())
        sdk->trackEventWithTopic(topic, payload, std::string(TervoNativeDefaultEndPointKey), requiredProperties);
}

void TervoNative::trackEventWithTopicEndPointKey(const std::string& topic,
                                                 const std::optional<foundation::Value::Dictionary>& payload,
                                                 const std::string& endPointKey) {
    if (auto sdk = sharedInstance()->sdk()) sdk->trackEventWithTopic(topic, payload, endPointKey, {});
}

void TervoNative::openResourceWithType(std::uint64_t type, const std::string& resourceId,
                                       const std::optional<foundation::Value::Dictionary>& payload) {
    if (auto sdk = sharedInstance()->sdk()) sdk->openResourceWithType(type, resourceId, payload);
}

void TervoNative::startResourceTimeSpentTimer() {
    if (auto sdk = sharedInstance()->sdk()) sdk->startResourceTimeSpentTimer();
}

void TervoNative::stopResourceTimeSpentTimer() {
    if (auto sdk = sharedInstance()->sdk()) sdk->stopResourceTimeSpentTimer();
}

void TervoNative::setLoggedInUserID(const std::optional<std::string>& userID, bool trackEvent) {
    // Set before tracking, because the loggedIn event names the identifier as a required property.
    // The identifier is set even without a core, while the event is then not tracked.
    setUserIdentifier(userID);
    if (trackEvent)
        trackEventWithTopicRequiredProperties("loggedIn", std::nullopt, {std::string(TervoNativeUserIdentifierKey)});
}

std::uint64_t TervoNative::dispatchMode() {
    auto sdk = sharedInstance()->sdk();
    // The 0 given without a core is a value that stringFromDispatchMode turns into "Auto", so it
    // cannot show whether the SDK is running.
    return sdk ? sdk->dispatchMode() : 0;
}

void TervoNative::setDispatchMode(std::uint64_t dispatchMode) {
    if (auto sdk = sharedInstance()->sdk()) sdk->setDispatchMode(dispatchMode);
}

void TervoNative::dispatchAllEvents() {
    if (auto sdk = sharedInstance()->sdk()) sdk->dispatchAllEvents();
}

std::shared_ptr<TervoNativeRPCAgent> TervoNative::rpcAgent() {
    auto sdk = sharedInstance()->sdk();
    return sdk ? sdk->rpcAgent() : nullptr;
}

std::shared_ptr<TervoNativeRPCAgent> TervoNative::rpcAgentWithEndPointKey(const std::string& endPointKey) {
    auto sdk = sharedInstance()->sdk();
    return sdk ? sdk->rpcAgentWithEndPointKey(endPointKey) : nullptr;
}

std::optional<std::string> TervoNative::userIdentifier() {
    return TervoNativeSession::sharedSession()->userIdentifier();
}

void TervoNative::setUserIdentifier(const std::optional<std::string>& userIdentifier) {
    TervoNativeSession::sharedSession()->setUserIdentifier(userIdentifier);
}

// Logging out means setting the identifier to nothing; no event is tracked here and the core stays
// in place.
void TervoNative::logout() { setUserIdentifier(std::nullopt); }

std::string TervoNative::clientRef() { return TervoNativeClientReference::getRef(); }

void TervoNative::setClientRef(const std::optional<std::string>& clientRef) {
    TervoNativeClientReference::setRef(clientRef);
}

std::optional<std::string> TervoNative::advertisingIdentifier() {
    using apptrackingtransparency::ATTrackingManager;
    const auto& process = foundation::ProcessInfo::processInfo();
    const auto& manager = adsupport::ASIdentifierManager::sharedManager();
    // The condition depends on the system version. From 14.5 on, the user must have authorized
    // tracking; before 14.0 the older advertising switch must be on. Versions between pass neither
    // test: 14.2 fails the first comparison and meets the second, so the identifier is returned as
    // the system gives it.
    if (process.isOperatingSystemAtLeastVersion({14, 5, 0})) {
        if (ATTrackingManager::trackingAuthorizationStatus() != ATTrackingManager::AuthorizationStatus::authorized)
            return std::nullopt;
    } else if (!process.isOperatingSystemAtLeastVersion({14, 0, 0})) {
        if (!manager.isAdvertisingTrackingEnabled()) return std::nullopt;
    }
    return manager.advertisingIdentifier().uuidString();
}

std::optional<std::string> TervoNative::gaClientID() {
    auto sdk = sharedInstance()->sdk();
    if (!sdk) return std::nullopt;
    return sdk->gaClientID();
}

void TervoNative::enableLogging(bool enabled) {
    // Needs a core, so a call made before the start has no effect.
    if (auto sdk = sharedInstance()->sdk()) sdk->setIsLoggingEnabled(enabled);
}

void TervoNative::enableLocationTracking() { TervoNativeLocationTracker::enableLocationTracking(); }

void TervoNative::disableLocationTracking() { TervoNativeLocationTracker::disableLocationTracking(); }

void TervoNative::updateWebviewConfiguration(webkit::WKWebViewConfiguration& configuration) {
    for (const auto& cookie : foundation::HTTPCookieStorage::shared()->cookies()) {
        // Cookies are matched by name alone, and the first match ends the search. With no such
        // cookie in the shared storage the configuration is left unchanged.
        if (cookie.name() != TervoNativeDoNotTrackCookie) continue;
        configuration.websiteDataStore()->httpCookieStore()->setCookie(cookie);
        return;
    }
}

bool TervoNative::isLocationTrackingEnabled() { return TervoNativeLocationTracker::isLocationTrackingEnabled(); }

void TervoNative::getAudiencesForGroup(const std::optional<std::string>& group,
                                       foundation::UniqueFunction<void(std::optional<foundation::Value>)> completion) {
    std::optional<std::string> endpoint;
    if (auto sdk = sharedInstance()->sdk())
        if (auto configuration = sdk->configuration()) {
            // The local configuration pointer keeps the object behind this reference alive, even
            // if the core replaces its configuration meanwhile.
            const auto& endPoints = configuration->endPoints();
            if (auto it = endPoints.find(kAudiencesEndPointKey); it != endPoints.end()) endpoint = it->second;
        }
    // Called even when no end point was found, whether for want of a core, a configuration or the
    // "audience" key. The completion is thus handed on in each case, and the service deals with
    // the absent end point.
    AudiencesService::getAudiencesForGroup(group, clientRef(), endpoint, std::move(completion));
}

}  // namespace tervonativesdk
