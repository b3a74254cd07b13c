#pragma once
// The one core object behind the facade: the application id with its "-ios"
// suffix, the remote settings and their agent, consent from the standard
// consent keys, one event tracker per endpoint key, the open resource's time
// measurement and the device-information event. The facade holds the only
// lasting reference.
//
// Threads: host calls run on the caller's thread; completions of settings
// fetches are moved to the main queue, so a settings answer never races the
// event path. A short internal lock guards the fields; trackers are always
// called outside it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TervoNativeSDK/Generated/TervoNativeVendors.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Foundation/Value.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEventTracker.hpp"

namespace foundation {
struct Notification;
}

namespace tervonativesdk {

class TervoNativeBatchingConfiguration;
class TervoNativeEvent;
class TervoNativeRPCAgent;
class TervoNativeTrackingConfiguration;
class TervoNativeTrackingConfigurationAgent;

inline constexpr std::string_view TervoNativeDefaultEndPointKey = "default";
inline constexpr std::string_view TervoNativeUserIdentifierKey = "userId";
inline constexpr std::string_view TervoNativeConfigurationURLChangedNotification =
    "TervoNativeConfigurationURLChangedNotification";
inline constexpr std::string_view TervoNativeConfigurationURLChangedNotificationChangedKey = "changed";
inline constexpr std::string_view TervoNativeConfigurationURLChangedNotificationValueKey = "value";
inline constexpr std::string_view TervoNativeDoNotTrackCookie = "ferk_2_dnt";
/// The user default holding the resource left open when the application paused.
inline constexpr std::string_view TervoNativeActiveResourceKey =
    "ch.velmar.data-analytics.TervoNativeSDK.activeResource";

/// Appended to the host's application id everywhere inside the SDK.
inline constexpr std::string_view TervoNativeApplicationIDSuffix = "-ios";

/// The media group's own vendor entries of the global vendor list (a build setting), checked in this order.
inline constexpr auto& TervoNativeRequiredVendorIDs = generated::requiredVendorIDs;
/// The publisher country for which purpose one may be treated as allowed.
inline constexpr std::string_view TervoNativePurposeOnePublisherCountry = "CH";

enum class TervoNativeResourceType : std::uint64_t { video = 1, article = 2, category = 3 };

class TervoNativeSDK : public std::enable_shared_from_this<TervoNativeSDK>, public TervoNativeEventTrackerDelegate {
public:
    using ConfigurationCompletion =
        foundation::UniqueFunction<void(std::shared_ptr<const TervoNativeTrackingConfiguration>)>;
    using KeySet = std::set<std::string, std::less<>>;

    static std::string_view sdkVersion() { return "1.6"; }
    /// The consent keys, in the order they are read.
    static const std::vector<std::string>& cmpDefaultsToObserve();

    /// A core for `applicationID` (kept with "-ios" appended), with logging switched on: reads
    /// consent, observes the consent keys, sends a resource left open by the previous run,
    /// applies the stored settings and fetches new ones. `sessionConfiguration` is used by the
    /// settings agent and the trackers.
    static std::shared_ptr<TervoNativeSDK> initWithApplicationID(
        const std::string& applicationID, bool startWithDevelopmentURL, foundation::URL baseProductionURL,
        foundation::URL baseDevelopmentURL, std::optional<std::string> gaClientID,
        foundation::URLSessionConfiguration sessionConfiguration =
            foundation::URLSessionConfiguration::defaultConfiguration());
    ~TervoNativeSDK() override;

    bool isTrackingEnabled() const { return isTrackingEnabled_.load(); }
    bool isLoggingEnabled() const { return isLoggingEnabled_.load(); }
    bool wasConfigurationUpdated() const { return wasConfigurationUpdated_.load(); }
    bool isTrackingEnabledByCMP() const { return isTrackingEnabledByCMP_.load(); }
    const std::string& applicationID() const { return applicationID_; }
    const std::optional<std::string>& gaClientID() const { return gaClientID_; }
    /// 0 Auto, 1 Discrete, 2 Manual.
    std::uint64_t dispatchMode() const { return dispatchMode_.load(); }
    std::shared_ptr<const TervoNativeTrackingConfiguration> configuration() const;
    std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfig() const;
    std::optional<std::vector<std::string>> disabledEvents() const;
    /// A copy of the endpoint-key table.
    std::map<std::string, std::shared_ptr<TervoNativeEventTracker>> activeTrackers() const;
    const std::shared_ptr<TervoNativeTrackingConfigurationAgent>& configurationAgent() const {
        return configurationAgent_;
    }

    /// Stores the flag and switches the shared logger on or off.
    void setIsLoggingEnabled(bool isLoggingEnabled);

    // Settings
    std::optional<foundation::URL> configurationURL() const;
    bool isUsingDevelopmentURL() const;
    /// Switches the base address and fetches; a failed fetch switches back. Either way
    /// "TervoNativeConfigurationURLChangedNotification" tells whether it changed.
    void setIsUsingDevelopmentURL(bool value);
    /// Fetches the settings; the completion (main queue) receives them, or null on failure.
    void updateConfigurationWithCompletion(ConfigurationCompletion completion);
    void updateConfigurationObject(std::shared_ptr<const TervoNativeTrackingConfiguration> configuration,
                                   bool isRestored);
    /// Invalidates and drops the trackers whose key the settings no longer list.
    void pruneEventTrackers();
    void setDispatchMode(std::uint64_t dispatchMode);
    void setIsTrackingEnabled(bool isTrackingEnabled);

    // Application events
    void prepareForTracking();
    void handleSessionEventNotification(const foundation::Notification& notification);
    /// The device-information event, at most once per process.
    void attemptTrackDeviceInfo();
    void trackDeviceInfo();
    void trackApplicationDidResumeEvent();
    void trackApplicationDidPauseEvent();

    // Resource time
    void openResourceWithType(std::uint64_t type, const std::string& resourceId,
                              const std::optional<foundation::Value::Dictionary>& payload);
    void startResourceTimeSpentTimer();
    void pauseResourceTimeSpentTimer();
    void resumeResourceTimeSpentTimer();
    /// Whole seconds of the current stretch; 0 without a start date.
    std::uint64_t currentResourceTimeSpent() const;
    void stopResourceTimeSpentTimer();
    std::optional<foundation::Value::Dictionary> activeResourcePayload() const;

    // Events
    void trackEventWithTopic(const std::string& topic, const std::optional<foundation::Value::Dictionary>& payload);
    void trackEventWithTopic(const std::string& topic, const std::optional<foundation::Value::Dictionary>& payload,
                             const std::string& endPointKey, const std::vector<std::string>& requiredProperties);
    void trackEvent(std::shared_ptr<TervoNativeEvent> event, const std::string& withEndPointKey);
    /// The key's tracker, created (with the current mode and batching values) on first use.
    std::shared_ptr<TervoNativeEventTracker> trackerForEndpointKey(const std::string& endPointKey);
    void dispatchAllEvents();
    void discardAllEvents();
    std::shared_ptr<TervoNativeRPCAgent> rpcAgent();
    std::shared_ptr<TervoNativeRPCAgent> rpcAgentWithEndPointKey(const std::string& endPointKey);
    /// The settings' template for the key.
    std::optional<std::string> eventTracker(const TervoNativeEventTracker& tracker,
                                            const std::string& urlStringForEndPointKey) override;

    // Consent
    bool hasTCString() const;
    bool allowCmpPurpose1() const;
    void updateTrackingStatusFromCmpDefaults();
    /// Location consent; kept for the location sampling, which reads it.
    void updateLocationTrackingStatusFromCmpDefaults();
    bool isLocationTrackingEnabledByCMP() const { return isLocationTrackingEnabledByCMP_.load(); }
    /// A change of an observed consent key.
    void observeValueForKeyPath(const std::string& keyPath);

    TervoNativeSDK(const TervoNativeSDK&) = delete;
    TervoNativeSDK& operator=(const TervoNativeSDK&) = delete;

private:
    TervoNativeSDK(const std::string& applicationID, bool startWithDevelopmentURL, foundation::URL baseProductionURL,
                   foundation::URL baseDevelopmentURL, std::optional<std::string> gaClientID,
                   foundation::URLSessionConfiguration sessionConfiguration);
    void construct();
    std::vector<std::shared_ptr<TervoNativeEventTracker>> trackers() const;
    KeySet whitelist() const;
    bool hasWhitelist() const;
    std::optional<std::string> defaultTemplate() const;
    std::optional<std::string> endPointTemplate(std::string_view endPointKey) const;
    void sendPendingResource();

    std::atomic<bool> isTrackingEnabled_{true};
    std::atomic<bool> isLoggingEnabled_{true};
    std::atomic<bool> wasConfigurationUpdated_{false};
    std::atomic<bool> isTrackingEnabledByCMP_{false};
    std::atomic<bool> isLocationTrackingEnabledByCMP_{false};
    const std::string applicationID_;
    const std::optional<std::string> gaClientID_;
    std::atomic<std::uint64_t> dispatchMode_{0};
    const foundation::URLSessionConfiguration sessionConfiguration_;
    std::shared_ptr<TervoNativeTrackingConfigurationAgent> configurationAgent_;

    mutable std::mutex mutex_;
    std::shared_ptr<const TervoNativeTrackingConfiguration> configuration_;
    std::shared_ptr<const TervoNativeBatchingConfiguration> batchingConfig_;
    std::optional<std::vector<std::string>> disabledEvents_;
    std::map<std::string, std::shared_ptr<TervoNativeEventTracker>> activeTrackers_;
    std::optional<foundation::Value::Dictionary> activeResourcePayload_;
    std::optional<foundation::Date> activeResourceStartDate_;
    std::optional<std::vector<std::uint64_t>> activeResourceTimeSpentParts_;

    std::vector<foundation::UserDefaultsObservation> cmpObservations_;
};

}  // namespace tervonativesdk
