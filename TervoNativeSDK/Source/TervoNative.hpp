#pragma once
// The SDK's whole boundary: class methods only, all going to the one core
// object the shared instance holds. While no core exists (before the first
// start and after deInit) the calls that need one do nothing and the queries
// answer nothing. No call reports an error to the host: refusals are lines of
// the SDK's logger.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace webkit {
class WKWebViewConfiguration;
}  // namespace webkit

namespace tervonativesdk {

class TervoNativeSDK;
class TervoNativeLogDispatcher;
class TervoNativeRPCAgent;
class TervoNativeTrackingConfiguration;

/// The standard user-defaults key of the opt-out flag.
inline constexpr std::string_view TervoNativeOptOutKey = "ch.velmar.data-analytics.TervoNativeSDK.opt-out";

class TervoNative {
public:
    static std::string_view sdkVersion();
    /// Created once per process on first use, never replaced.
    static const std::shared_ptr<TervoNative>& sharedInstance();
    /// The current core, or null.
    std::shared_ptr<TervoNativeSDK> sdk() const;

    /// The HTTPS addresses of the event service's SDK endpoints, under "/v2/" and "/v3/".
    static foundation::URL defaultProductionBaseURL();
    static foundation::URL defaultDevelopmentBaseURL();

    /// Starts with the default base addresses, no analytics client id and a new log dispatcher.
    static void initializeSDKWithApplicationID(const std::string& applicationID, bool startWithDevelopmentURL);
    static void initializeSDKWithApplicationID(const std::string& applicationID, bool startWithDevelopmentURL,
                                               std::optional<std::string> gaClientID,
                                               std::shared_ptr<TervoNativeLogDispatcher> ddlog);
    /// Without a core, gives the logger `ddlog` (a new one when none) with a system-log sink;
    /// then, unless opted out or already started (each only logged), creates the core.
    static void initializeSDKWithApplicationID(const std::string& applicationID, bool startWithDevelopmentURL,
                                               const foundation::URL& baseProductionURL,
                                               const foundation::URL& baseDevelopmentURL,
                                               std::optional<std::string> gaClientID,
                                               std::shared_ptr<TervoNativeLogDispatcher> ddlog);
    /// Drops the core.
    static void deInit();

    /// The core's application id ("<id>-ios"); none without a core.
    static std::optional<std::string> applicationID();
    /// The stored opt-out flag (absent reads as NO).
    static bool isOptedOut();
    /// Stores the flag. YES also sends one "optOut" event at once and drops the core; NO does not
    /// start the SDK.
    static void setIsOptedOut(bool isOptedOut);
    static void optIn() { setIsOptedOut(false); }
    static void optOut() { setIsOptedOut(true); }

    /// The address of the last settings fetch answered with 2xx; none without a core.
    static std::optional<foundation::URL> configurationURL();
    static bool isUsingDevelopmentURL();
    static void setIsUsingDevelopmentURL(bool isUsingDevelopmentURL);
    static std::shared_ptr<const TervoNativeTrackingConfiguration> configuration();
    /// Fetches the settings again.
    static void updateConfiguration();
    /// The remote on/off switch (not consent); NO without a core.
    static bool isTrackingAllowed();

    /// On the "default" endpoint, no required properties.
    static void trackEventWithTopic(const std::string& topic,
                                    const std::optional<foundation::Value::Dictionary>& payload);
    /// On the "default" endpoint; `requiredProperties`: standard fields sent even when the settings'
    /// whitelist omits them. The two three-argument forms have names of their own, so a braced
    /// list can never reach the wrong one.
    static void trackEventWithTopicRequiredProperties(const std::string& topic,
                                                      const std::optional<foundation::Value::Dictionary>& payload,
                                                      const std::vector<std::string>& requiredProperties);
    /// On the endpoint `endPointKey`, no required properties.
    static void trackEventWithTopicEndPointKey(const std::string& topic,
                                               const std::optional<foundation::Value::Dictionary>& payload,
                                               const std::string& endPointKey);

    /// 1 video, 2 article, 3 category.
    static void openResourceWithType(std::uint64_t type, const std::string& resourceId,
                                     const std::optional<foundation::Value::Dictionary>& payload);
    static void startResourceTimeSpentTimer();
    static void stopResourceTimeSpentTimer();

    /// Sets the session's user id; with `trackEvent` also tracks "loggedIn" carrying "userId".
    static void setLoggedInUserID(const std::optional<std::string>& userID, bool trackEvent);

    /// 0 Auto, 1 Discrete, 2 Manual; 0 without a core.
    static std::uint64_t dispatchMode();
    static void setDispatchMode(std::uint64_t dispatchMode);
    static void dispatchAllEvents();
    static std::shared_ptr<TervoNativeRPCAgent> rpcAgent();
    static std::shared_ptr<TervoNativeRPCAgent> rpcAgentWithEndPointKey(const std::string& endPointKey);

    /// The session's user id.
    static std::optional<std::string> userIdentifier();
    static void setUserIdentifier(const std::optional<std::string>& userIdentifier);
    /// Sets the session's user id to absent.
    static void logout();

    static std::string clientRef();
    static void setClientRef(const std::optional<std::string>& clientRef);

    /// The advertising identifier's UUID text where the system lets the SDK have it: from 14.5 on
    /// only with tracking authorised, from 14.0 without a check, before only with ad tracking
    /// enabled.
    static std::optional<std::string> advertisingIdentifier();
    /// The core's analytics client id; none without a core.
    static std::optional<std::string> gaClientID();
    /// Copies the shared cookie storage's first "ferk_2_dnt" cookie, if any, into the
    /// configuration's website cookie store, so the opt-out page recognises an earlier opt-out.
    static void updateWebviewConfiguration(webkit::WKWebViewConfiguration& configuration);
    /// Switches the core's logging on or off; nothing without a core.
    static void enableLogging(bool enabled);

    /// The location tracker's switch; these work without a core.
    static void enableLocationTracking();
    static void disableLocationTracking();
    static bool isLocationTrackingEnabled();

    /// The group's audiences for the client reference from the settings' "audience" endpoint (none
    /// without a core); see AudiencesService for the queue the completion runs on.
    static void getAudiencesForGroup(const std::optional<std::string>& group,
                                     foundation::UniqueFunction<void(std::optional<foundation::Value>)> completion);

    TervoNative() = default;
    TervoNative(const TervoNative&) = delete;
    TervoNative& operator=(const TervoNative&) = delete;

private:
    void setSdk(std::shared_ptr<TervoNativeSDK> sdk);

    // The core may be read from any thread (events are built where the host tracks them).
    mutable std::mutex mutex_;
    std::shared_ptr<TervoNativeSDK> sdk_;
};

}  // namespace tervonativesdk
