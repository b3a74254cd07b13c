#include "TervoNativeSDK/Source/TervoNativeSDK.hpp"

#include <algorithm>
#include <numeric>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "TervoNativeSDK/Source/AudiencesService.hpp"
#include "TervoNativeSDK/Source/Location/TervoNativeLocationTracker.hpp"
#include "TervoNativeSDK/Source/RPCMethods/TervoNativeRPCAgent.hpp"
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeSDKInternal.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeUtils.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeBatchingConfiguration.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfiguration.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfigurationAgent.hpp"

namespace tervonativesdk {

using foundation::Value;

namespace {

// Once per process, whichever core gets there first.
std::atomic<bool>& appActivatedAfterFirstSettings() {
    static std::atomic<bool> done{false};
    return done;
}
std::atomic<bool>& deviceInfoAttempted() {
    static std::atomic<bool> done{false};
    return done;
}

std::optional<std::string_view> resourceTypeName(std::uint64_t type) {
    switch (type) {
        case 1:
            return "video";
        case 2:
            return "article";
        case 3:
            return "category";
        default:
            return std::nullopt;
    }
}

std::optional<std::uint64_t> resourceTypeForAlias(std::string_view topic) {
    if (topic == "openVideo") return 1;
    if (topic == "openArticle") return 2;
    if (topic == "openCategory") return 3;
    return std::nullopt;
}

std::string logDescriptionOf(const std::optional<Value::Dictionary>& dictionary) {
    return dictionary ? Value(*dictionary).description() : std::string("(null)");
}

std::string logDescriptionOf(const std::vector<std::uint64_t>& parts) {
    Value::Array array(parts.begin(), parts.end());
    return Value(std::move(array)).description();
}

}  // namespace

const std::vector<std::string>& TervoNativeSDK::cmpDefaultsToObserve() {
    static const auto* keys = new std::vector<std::string>{
        "IABTCF_TCString",       "IABTCF_PurposeConsents",
        "IABTCF_gdprApplies",    "IABTCF_PurposeOneTreatment",
        "IABTCF_PublisherCC",    "IABTCF_SpecialFeaturesOptIns",
        "IABTCF_VendorConsents", "IABTCF_VendorLegitimateInterests",
    };
    return *keys;
}

TervoNativeSDK::TervoNativeSDK(const std::string& applicationID, bool startWithDevelopmentURL,
                               foundation::URL baseProductionURL, foundation::URL baseDevelopmentURL,
                               std::optional<std::string> gaClientID,
                               foundation::URLSessionConfiguration sessionConfiguration)
    : applicationID_(applicationID + std::string(TervoNativeApplicationIDSuffix)),
      gaClientID_(std::move(gaClientID)),
      sessionConfiguration_(sessionConfiguration),
      configurationAgent_(TervoNativeTrackingConfigurationAgent::initWithApplicationID(
          applicationID_, startWithDevelopmentURL, std::move(baseProductionURL), std::move(baseDevelopmentURL),
          std::move(sessionConfiguration))),
      batchingConfig_(std::make_shared<TervoNativeBatchingConfiguration>()) {}

std::shared_ptr<TervoNativeSDK> TervoNativeSDK::initWithApplicationID(
    const std::string& applicationID, bool startWithDevelopmentURL, foundation::URL baseProductionURL,
    foundation::URL baseDevelopmentURL, std::optional<std::string> gaClientID,
    foundation::URLSessionConfiguration sessionConfiguration) {
    // Logging goes on before anything else, so the construction's own lines are written.
    TervoNativeLogger::defaultLogger()->setIsEnabled(true);
    std::shared_ptr<TervoNativeSDK> sdk(new TervoNativeSDK(applicationID, startWithDevelopmentURL,
                                                           std::move(baseProductionURL), std::move(baseDevelopmentURL),
                                                           std::move(gaClientID), std::move(sessionConfiguration)));
    sdk->construct();
    return sdk;
}

void TervoNativeSDK::construct() {
    setIsLoggingEnabled(true);
    updateTrackingStatusFromCmpDefaults();
    updateLocationTrackingStatusFromCmpDefaults();
    std::weak_ptr<TervoNativeSDK> weak = weak_from_this();
    const auto& defaults = foundation::UserDefaults::standardUserDefaults();
    for (const std::string& key : cmpDefaultsToObserve())
        cmpObservations_.push_back(defaults->addObserver(key, [weak](const foundation::UserDefaultsChange& change) {
            if (auto sdk = weak.lock()) sdk->observeValueForKeyPath(change.key);
        }));
    sendPendingResource();
    prepareForTracking();
}

TervoNativeSDK::~TervoNativeSDK() {
    // The consent observations end with their tokens; the notification registrations with this object.
    for (auto& observation : cmpObservations_) observation.invalidate();
}

void TervoNativeSDK::setIsLoggingEnabled(bool isLoggingEnabled) {
    isLoggingEnabled_.store(isLoggingEnabled);
    TervoNativeLogger::defaultLogger()->setIsEnabled(isLoggingEnabled);
}

std::shared_ptr<const TervoNativeTrackingConfiguration> TervoNativeSDK::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

std::shared_ptr<const TervoNativeBatchingConfiguration> TervoNativeSDK::batchingConfig() const {
    std::lock_guard lock(mutex_);
    return batchingConfig_;
}

std::optional<std::vector<std::string>> TervoNativeSDK::disabledEvents() const {
    std::lock_guard lock(mutex_);
    return disabledEvents_;
}

std::map<std::string, std::shared_ptr<TervoNativeEventTracker>> TervoNativeSDK::activeTrackers() const {
    std::lock_guard lock(mutex_);
    return activeTrackers_;
}

std::vector<std::shared_ptr<TervoNativeEventTracker>> TervoNativeSDK::trackers() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<TervoNativeEventTracker>> list;
    for (const auto& [key, tracker] : activeTrackers_) list.push_back(tracker);
    return list;
}

std::optional<std::string> TervoNativeSDK::defaultTemplate() const {
    return endPointTemplate(TervoNativeDefaultEndPointKey);
}

bool TervoNativeSDK::hasWhitelist() const { return configuration() != nullptr; }

TervoNativeSDK::KeySet TervoNativeSDK::whitelist() const {
    auto settings = configuration();
    return settings ? settings->deviceProperties() : KeySet{};
}

// MARK: Settings

std::optional<foundation::URL> TervoNativeSDK::configurationURL() const {
    return configurationAgent_->configurationURL();
}

bool TervoNativeSDK::isUsingDevelopmentURL() const { return configurationAgent_->isUsingDevelopmentURL(); }

void TervoNativeSDK::setIsUsingDevelopmentURL(bool value) {
    const bool previous = configurationAgent_->isUsingDevelopmentURL();
    if (value == previous) return;
    configurationAgent_->setIsUsingDevelopmentURL(value);
    // The switch keeps the core until its answer has been announced.
    auto self = shared_from_this();
    updateConfigurationWithCompletion([self, previous](std::shared_ptr<const TervoNativeTrackingConfiguration> config) {
        const bool changed = config != nullptr;
        if (!changed) self->configurationAgent_->setIsUsingDevelopmentURL(previous);
        foundation::NotificationUserInfo info;
        info[std::string(TervoNativeConfigurationURLChangedNotificationChangedKey)] = changed;
        info[std::string(TervoNativeConfigurationURLChangedNotificationValueKey)] =
            self->configurationAgent_->isUsingDevelopmentURL();
        foundation::NotificationCenter::defaultCenter()->post(
            std::string(TervoNativeConfigurationURLChangedNotification), self, std::move(info));
    });
    AudiencesService::cleanOutdatedCachedResponsesForcing(true);
}

void TervoNativeSDK::updateConfigurationWithCompletion(ConfigurationCompletion completion) {
    std::weak_ptr<TervoNativeSDK> weak = weak_from_this();
    auto done = std::make_shared<ConfigurationCompletion>(std::move(completion));
    configurationAgent_->fetchWithCompletion(
        [weak, done](std::shared_ptr<TervoNativeTrackingConfiguration> fetched, foundation::ErrorPtr error) {
            // Every state change of the core happens on the main queue.
            foundation::DispatchQueue::main()->async([weak, done, fetched = std::move(fetched), error]() mutable {
                std::shared_ptr<const TervoNativeTrackingConfiguration> applied;
                if (auto sdk = weak.lock()) {
                    if (!fetched || error) {
                        logger()->logMessage("Failed to update the configuration for connector '%@': %@.",
                                             sdk->applicationID_,
                                             error ? error->localizedDescription() : std::string("(null)"));
                    } else {
                        sdk->wasConfigurationUpdated_.store(true);
                        applied = fetched;
                        sdk->updateConfigurationObject(fetched, false);
                        sdk->pruneEventTrackers();
                        auto batching = sdk->batchingConfig();
                        for (const auto& tracker : sdk->trackers()) tracker->updateBatchingConfig(batching);
                    }
                }
                if (*done) (*done)(std::move(applied));
                // Also after a failure, and when the core is gone by now.
                TervoNativeLocationTracker::attemptStartTracking();
            });
        });
}

void TervoNativeSDK::updateConfigurationObject(std::shared_ptr<const TervoNativeTrackingConfiguration> configuration,
                                               bool /*isRestored*/) {
    auto batching = TervoNativeBatchingConfiguration::initFromConfiguration(configuration, applicationID_);
    auto locationConfig = configuration ? configuration->locationConfig() : std::nullopt;
    bool enabled = true;
    std::optional<std::vector<std::string>> disabled;
    if (configuration && configuration->enabledStatusConfig()) {
        const Value::Dictionary& status = *configuration->enabledStatusConfig();
        if (const Value* flag = status.find("isTrackingEnabled")) {
            if (auto b = flag->asBool())
                enabled = *b;
            else if (auto number = flag->asDouble())
                enabled = *number != 0;
        }
        if (const Value* off = status.find("eventsTrackingOff"); off && off->isArray()) {
            disabled.emplace();
            for (const Value& topic : *off->asArray())
                if (const std::string* text = topic.asString()) disabled->push_back(*text);
        }
    }
    {
        std::lock_guard lock(mutex_);
        configuration_ = std::move(configuration);
        batchingConfig_ = std::move(batching);
    }
    TervoNativeLocationTracker::setupWithConfigDictionary(locationConfig);
    setIsTrackingEnabled(enabled);
    std::lock_guard lock(mutex_);
    disabledEvents_ = std::move(disabled);
}

void TervoNativeSDK::pruneEventTrackers() {
    logger()->logMessage("Pruning obsolete trackers for connector '%@'.", applicationID_);
    std::vector<std::shared_ptr<TervoNativeEventTracker>> obsolete;
    {
        std::lock_guard lock(mutex_);
        for (auto it = activeTrackers_.begin(); it != activeTrackers_.end();) {
            if (!configuration_ || !configuration_->endPoints().count(it->first)) {
                obsolete.push_back(it->second);
                it = activeTrackers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& tracker : obsolete) tracker->invalidate();
}

void TervoNativeSDK::setDispatchMode(std::uint64_t dispatchMode) {
    if (dispatchMode_.exchange(dispatchMode) == dispatchMode) return;
    for (const auto& tracker : trackers()) tracker->setDispatchMode(dispatchMode);
    logger()->logMessage("Dispatch mode of connector '%@' changed to '%@'.", applicationID_,
                         TervoNativeLogger::stringFromDispatchMode(dispatchMode));
}

void TervoNativeSDK::setIsTrackingEnabled(bool isTrackingEnabled) {
    if (isTrackingEnabled_.load() == isTrackingEnabled) return;
    if (!isTrackingEnabled) {
        discardAllEvents();
        isTrackingEnabled_.store(false);
        logger()->logMessage("Tracking for connector '%@' is now disabled.", applicationID_);
    } else {
        isTrackingEnabled_.store(true);
        logger()->logMessage("Tracking for connector '%@' is now enabled.", applicationID_);
    }
}

// MARK: Application events

void TervoNativeSDK::prepareForTracking() {
    updateConfigurationObject(configurationAgent_->restoreSavedConfiguration(), true);

    // The start-up fetch keeps the core until its completion has run.
    auto self = shared_from_this();
    updateConfigurationWithCompletion([self](std::shared_ptr<const TervoNativeTrackingConfiguration>) {
        const bool foreground = TervoNativeUtils::applicationState() != kBackgroundState;
        if (foreground && !appActivatedAfterFirstSettings().exchange(true)) self->trackApplicationDidResumeEvent();
        if (foreground) self->attemptTrackDeviceInfo();
    });

    const auto& center = foundation::NotificationCenter::defaultCenter();
    center->addObserver(self, &TervoNativeSDK::handleSessionEventNotification,
                        std::string(TervoNativeSessionApplicationDidResumeNotification));
    center->addObserver(self, &TervoNativeSDK::handleSessionEventNotification,
                        std::string(TervoNativeSessionApplicationDidPauseNotification));
}

void TervoNativeSDK::handleSessionEventNotification(const foundation::Notification& notification) {
    if (notification.name == TervoNativeSessionApplicationDidPauseNotification) {
        for (const auto& tracker : trackers()) tracker->stopDispatchTimer();
        trackApplicationDidPauseEvent();
        for (const auto& tracker : trackers()) tracker->dispatchEventsInBackground();
        pauseResourceTimeSpentTimer();
    } else if (notification.name == TervoNativeSessionApplicationDidResumeNotification) {
        if (!wasConfigurationUpdated()) updateConfigurationWithCompletion(nullptr);
        trackApplicationDidResumeEvent();
        attemptTrackDeviceInfo();
        resumeResourceTimeSpentTimer();
    }
}

void TervoNativeSDK::attemptTrackDeviceInfo() {
    if (deviceInfoAttempted().exchange(true)) return;
    trackDeviceInfo();
}

void TervoNativeSDK::trackDeviceInfo() {
    auto url = configurationURL();
    Value::Dictionary additional;
    additional.set("ConfigUrl", url ? Value(url->absoluteString()) : Value());
    additional.set("sdkMode", isUsingDevelopmentURL() ? "debug" : "production");
    KeySet keys;
    if (hasWhitelist()) {
        keys = whitelist();
        keys.emplace("gaCid");
        keys.emplace("idfv");
    }
    auto event = TervoNativeEvent::deviceInfoEventWithPropertyKeys(keys, std::move(additional), applicationID_);
    const std::string defaultKey(TervoNativeDefaultEndPointKey);
    logger()->logMessage(
        "integration of v%@ succeeded for appID '%@' with configuration URL '%@'! Event '%@' sent to endpoint '%@' "
        "(%@), see details below.",
        sdkVersion(), applicationID_, url ? url->absoluteString() : std::string("(null)"), event->topic(), defaultKey,
        TervoNativeLogger::describe(defaultTemplate()));
    trackEvent(std::move(event), defaultKey);
}

void TervoNativeSDK::trackApplicationDidResumeEvent() {
    logger()->logMessage("Tracking session event using default end point in connector '%@': session did resume.",
                         applicationID_);
    trackEvent(TervoNativeEvent::applicationEventWithTopic("appActivated", std::nullopt, whitelist(), applicationID_),
               std::string(TervoNativeDefaultEndPointKey));
}

void TervoNativeSDK::trackApplicationDidPauseEvent() {
    logger()->logMessage("Tracking session event using default end point in connector '%@': session did pause.",
                         applicationID_);
    Value::Dictionary payload;
    payload.set("timeSpent", static_cast<std::int64_t>(TervoNativeSession::sharedSession()->elapsedTime()));
    payload.set("total", TervoNativeSession::timeSpentTotal());
    payload.set("last30days", TervoNativeSession::timeSpentInLast30Days());
    payload.set("last24Hour", TervoNativeSession::timeSpentInLast24Hours());
    payload.set("lastHour", TervoNativeSession::timeSpentInLastHour());
    trackEvent(
        TervoNativeEvent::applicationEventWithTopic("appDeactivated", std::move(payload), whitelist(), applicationID_),
        std::string(TervoNativeDefaultEndPointKey));
}

// MARK: Resource time

void TervoNativeSDK::openResourceWithType(std::uint64_t type, const std::string& resourceId,
                                          const std::optional<Value::Dictionary>& payload) {
    logger()->logMessage("Open resource with type:%lu id:%@ payload:%@", type, resourceId, logDescriptionOf(payload));
    if (activeResourcePayload()) {
        logger()->logMessage("Track already opened resource");
        stopResourceTimeSpentTimer();
    }
    auto name = resourceTypeName(type);
    if (!name) {
        logger()->logMessage("Unknown resource type '%lu' passed, ignoring", type);
        return;
    }
    Value::Dictionary full = payload.value_or(Value::Dictionary{});
    full.set("resourceType", *name);
    full.set("resourceId", resourceId);
    logger()->logMessage("Opened resource, full payload: %@", Value(full).description());
    {
        std::lock_guard lock(mutex_);
        activeResourcePayload_ = std::move(full);
    }
    startResourceTimeSpentTimer();
}

void TervoNativeSDK::startResourceTimeSpentTimer() {
    logger()->logMessage("Reset resource start time");
    std::lock_guard lock(mutex_);
    activeResourceStartDate_ = foundation::Date::now();
    activeResourceTimeSpentParts_.emplace();
}

void TervoNativeSDK::pauseResourceTimeSpentTimer() {
    const std::uint64_t stretch = currentResourceTimeSpent();
    Value::Dictionary stored;
    std::vector<std::uint64_t> parts;
    {
        std::lock_guard lock(mutex_);
        if (!activeResourcePayload_) return;
        if (!activeResourceTimeSpentParts_) activeResourceTimeSpentParts_.emplace();
        activeResourceTimeSpentParts_->push_back(stretch);
        parts = *activeResourceTimeSpentParts_;
        stored.set("activeResourcePayload", *activeResourcePayload_);
    }
    logger()->logMessage("activeResourceTimeSpentParts on suspend: %@", logDescriptionOf(parts));
    stored.set("activeResourceTimeSpentParts", Value::Array(parts.begin(), parts.end()));
    foundation::UserDefaults::standardUserDefaults()->set(Value(std::move(stored)), TervoNativeActiveResourceKey);
}

void TervoNativeSDK::resumeResourceTimeSpentTimer() {
    std::lock_guard lock(mutex_);
    activeResourceStartDate_ = foundation::Date::now();
}

std::uint64_t TervoNativeSDK::currentResourceTimeSpent() const {
    std::lock_guard lock(mutex_);
    if (!activeResourceStartDate_) return 0;
    const double seconds = foundation::Date::now().timeIntervalSinceReferenceDate -
                           activeResourceStartDate_->timeIntervalSinceReferenceDate;
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

std::optional<Value::Dictionary> TervoNativeSDK::activeResourcePayload() const {
    std::lock_guard lock(mutex_);
    return activeResourcePayload_;
}

void TervoNativeSDK::stopResourceTimeSpentTimer() {
    const std::uint64_t stretch = currentResourceTimeSpent();
    Value::Dictionary payload;
    std::vector<std::uint64_t> parts;
    {
        std::lock_guard lock(mutex_);
        if (!activeResourcePayload_) return;
        payload = *activeResourcePayload_;
        if (activeResourceTimeSpentParts_) parts = *activeResourceTimeSpentParts_;
        activeResourcePayload_.reset();
        activeResourceStartDate_.reset();
        activeResourceTimeSpentParts_.reset();
    }
    const std::uint64_t total = std::accumulate(parts.begin(), parts.end(), stretch);
    logger()->logMessage("last time spent: %llu, activeResourceTimeSpentParts: %@", stretch, logDescriptionOf(parts));
    payload.set("timeSpent", total);
    trackEventWithTopic("openResource", std::move(payload));
    foundation::UserDefaults::standardUserDefaults()->removeObject(TervoNativeActiveResourceKey);
}

void TervoNativeSDK::sendPendingResource() {
    auto stored = foundation::UserDefaults::standardUserDefaults()->dictionaryForKey(TervoNativeActiveResourceKey);
    if (!stored) return;
    const Value& payload = (*stored)["activeResourcePayload"];
    std::vector<std::uint64_t> parts;
    if (const Value::Array* array = (*stored)["activeResourceTimeSpentParts"].asArray())
        for (const Value& part : *array)
            if (auto seconds = part.asUInt64()) parts.push_back(*seconds);
    if (!payload.isDictionary()) {
        // Nothing to send from a damaged record.
        foundation::UserDefaults::standardUserDefaults()->removeObject(TervoNativeActiveResourceKey);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        activeResourcePayload_ = *payload.asDictionary();
        activeResourceTimeSpentParts_ = std::move(parts);
        activeResourceStartDate_.reset();
    }
    logger()->logMessage("send pending open resource from previous app session");
    stopResourceTimeSpentTimer();
}

// MARK: Events

void TervoNativeSDK::trackEventWithTopic(const std::string& topic, const std::optional<Value::Dictionary>& payload) {
    trackEventWithTopic(topic, payload, std::string(TervoNativeDefaultEndPointKey), {});
}

void TervoNativeSDK::trackEventWithTopic(const std::string& topic, const std::optional<Value::Dictionary>& payload,
                                         const std::string& endPointKey,
                                         const std::vector<std::string>& requiredProperties) {
    if (auto type = resourceTypeForAlias(topic)) {
        logger()->logMessage("Handle event with topic '%@' as open resource", topic);
        const Value::Dictionary dictionary = payload.value_or(Value::Dictionary{});
        const Value& id = dictionary["id"];
        std::string resourceId;
        if (const std::string* text = id.asString())
            resourceId = *text;
        else if (id.isNumber())
            resourceId = id.description();
        openResourceWithType(*type, resourceId, dictionary);
        return;
    }
    logger()->logMessage("Tracking event '%@' using end point '%@' in connector '%@'.", topic, endPointKey,
                         applicationID_);
    KeySet allowed = whitelist();
    // An empty whitelist lets every standard field through; required names only widen a non-empty one.
    if (!allowed.empty()) allowed.insert(requiredProperties.begin(), requiredProperties.end());
    trackEvent(TervoNativeEvent::standardEventWithTopic(topic, payload, allowed, applicationID_), endPointKey);
}

void TervoNativeSDK::trackEvent(std::shared_ptr<TervoNativeEvent> event, const std::string& withEndPointKey) {
    if (!event) return;
    if (!isTrackingEnabled() || !isTrackingEnabledByCMP()) {
        logger()->logMessage("Ignoring all events: tracking is disabled.");
        return;
    }
    if (auto disabled = disabledEvents();
        disabled && std::find(disabled->begin(), disabled->end(), event->topic()) != disabled->end()) {
        logger()->logMessage("Ignoring event '%@' due to config.", event->topic());
        return;
    }
    if (logger()->isEnabled()) {
        logger()->logMessage("***Registered event '%@' with params: %@, full payload: %@", event->topic(),
                             logDescriptionOf(event->payload()), Value(event->zba_jsonDictionary()).description());
    }
    trackerForEndpointKey(withEndPointKey)->trackEvent(std::move(event));
}

std::shared_ptr<TervoNativeEventTracker> TervoNativeSDK::trackerForEndpointKey(const std::string& endPointKey) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = activeTrackers_.find(endPointKey); it != activeTrackers_.end()) return it->second;
    }
    logger()->logMessage("Creating tracker with end point '%@' in connector '%@'.", endPointKey, applicationID_);
    auto tracker = TervoNativeEventTracker::initWithDispatchMode(dispatchMode(), batchingConfig(), endPointKey,
                                                                 applicationID_, sessionConfiguration_);
    tracker->setDelegate(std::static_pointer_cast<TervoNativeEventTrackerDelegate>(shared_from_this()));
    std::lock_guard lock(mutex_);
    // Another thread may have made one meanwhile; the first stays.
    return activeTrackers_.emplace(endPointKey, tracker).first->second;
}

void TervoNativeSDK::dispatchAllEvents() {
    auto list = trackers();
    logger()->logMessage("Dispatching all events from '%tu' trackers in connector '%@'.", list.size(), applicationID_);
    for (const auto& tracker : list) tracker->dispatchEvents();
}

void TervoNativeSDK::discardAllEvents() {
    auto list = trackers();
    logger()->logMessage("Discarding all events from '%tu' trackers in connector '%@'.", list.size(), applicationID_);
    for (const auto& tracker : list) tracker->discardEvents();
}

std::shared_ptr<TervoNativeRPCAgent> TervoNativeSDK::rpcAgent() {
    return rpcAgentWithEndPointKey(std::string(TervoNativeDefaultEndPointKey));
}

std::shared_ptr<TervoNativeRPCAgent> TervoNativeSDK::rpcAgentWithEndPointKey(const std::string& endPointKey) {
    auto settings = configuration();
    if (settings) {
        if (auto it = settings->rpcMethods().find(endPointKey); it != settings->rpcMethods().end())
            return TervoNativeRPCAgent::initWithTemplateURLString(it->second, applicationID_);
    }
    logger()->logMessage("RPC agent for end point key '%@' not found in connector '%@'.", endPointKey, applicationID_);
    return nullptr;
}

std::optional<std::string> TervoNativeSDK::eventTracker(const TervoNativeEventTracker&,
                                                        const std::string& urlStringForEndPointKey) {
    return endPointTemplate(urlStringForEndPointKey);
}

std::optional<std::string> TervoNativeSDK::endPointTemplate(std::string_view urlStringForEndPointKey) const {
    auto settings = configuration();
    if (!settings) return std::nullopt;
    auto it = settings->endPoints().find(urlStringForEndPointKey);
    if (it == settings->endPoints().end()) return std::nullopt;
    return it->second;
}

}  // namespace tervonativesdk
