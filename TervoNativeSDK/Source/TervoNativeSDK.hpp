#pragma once
// The one core object behind the facade: the application id with its "-ios"
// suffix, the logging switch, the remote on/off switch and the dispatch mode.
// The facade holds the only lasting reference.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.hpp"

namespace tervonativesdk {

inline constexpr std::string_view TervoNativeDefaultEndPointKey = "default";
inline constexpr std::string_view TervoNativeUserIdentifierKey = "userId";
inline constexpr std::string_view TervoNativeConfigurationURLChangedNotification =
    "TervoNativeConfigurationURLChangedNotification";
inline constexpr std::string_view TervoNativeConfigurationURLChangedNotificationChangedKey = "changed";
inline constexpr std::string_view TervoNativeConfigurationURLChangedNotificationValueKey = "value";
inline constexpr std::string_view TervoNativeDoNotTrackCookie = "ferk_2_dnt";

/// Appended to the host's application id everywhere inside the SDK.
inline constexpr std::string_view TervoNativeApplicationIDSuffix = "-ios";

class TervoNativeSDK : public std::enable_shared_from_this<TervoNativeSDK> {
public:
    static std::string_view sdkVersion() { return "1.6"; }

    /// A core for `applicationID` (kept with "-ios" appended), with logging switched on.
    static std::shared_ptr<TervoNativeSDK> initWithApplicationID(const std::string& applicationID,
                                                                 bool startWithDevelopmentURL,
                                                                 foundation::URL baseProductionURL,
                                                                 foundation::URL baseDevelopmentURL,
                                                                 std::optional<std::string> gaClientID);

    bool isTrackingEnabled() const { return isTrackingEnabled_.load(); }
    bool isLoggingEnabled() const { return isLoggingEnabled_.load(); }
    bool wasConfigurationUpdated() const { return wasConfigurationUpdated_.load(); }
    const std::string& applicationID() const { return applicationID_; }
    const std::optional<std::string>& gaClientID() const { return gaClientID_; }
    /// 0 Auto, 1 Discrete, 2 Manual.
    std::uint64_t dispatchMode() const { return dispatchMode_.load(); }

    /// Stores the flag and switches the shared logger on or off.
    void setIsLoggingEnabled(bool isLoggingEnabled);

    TervoNativeSDK(const TervoNativeSDK&) = delete;
    TervoNativeSDK& operator=(const TervoNativeSDK&) = delete;

private:
    TervoNativeSDK(const std::string& applicationID, bool startWithDevelopmentURL, foundation::URL baseProductionURL,
                   foundation::URL baseDevelopmentURL, std::optional<std::string> gaClientID);

    std::atomic<bool> isTrackingEnabled_{true};
    std::atomic<bool> isLoggingEnabled_{true};
    std::atomic<bool> wasConfigurationUpdated_{false};
    const std::string applicationID_;
    const std::optional<std::string> gaClientID_;
    std::atomic<std::uint64_t> dispatchMode_{0};
    // What the settings agent is made with.
    const bool startWithDevelopmentURL_;
    const foundation::URL baseProductionURL_;
    const foundation::URL baseDevelopmentURL_;
};

}  // namespace tervonativesdk
