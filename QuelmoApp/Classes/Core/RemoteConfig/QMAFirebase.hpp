#pragma once
// The application's remote configuration: the defaults from the resource
// "QuelmoApp-FirebaseRemoteConfig", the local A/B override entries kept in step
// with its "AB" keys, the fetch with at most six tries while the service
// throttles, and the typed flags. Every flag is one read of the client's value
// at the moment it is asked; the override entries never change what the
// getters answer. Main thread: fetch completions hop to the main queue before
// they touch this object.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMARemoteConfigClient.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

inline constexpr std::string_view FirebaseNotificationRemoteDataReadSuccessfully =
    "FirebaseNotificationRemoteDataReadSuccessfully";
inline constexpr std::string_view QMAFirebaseRemoteConfigResourceName = "QuelmoApp-FirebaseRemoteConfig";
inline constexpr std::string_view QMAFirebaseExpirationSecondsKey = "RC_ExpirationSeconds";

class QMAFirebase : public quelmodal::QMDFirebaseServiceInterface, public std::enable_shared_from_this<QMAFirebase> {
public:
    using FetchBlock =
        foundation::UniqueFunction<void(remoteconfig::RemoteConfigFetchStatus, foundation::ErrorPtr, double startTime)>;

    /// The one instance over the SDK's client, made on first use. Main thread.
    static const std::shared_ptr<QMAFirebase>& sharedInstance();
    /// An instance over `client` (tests script one).
    explicit QMAFirebase(std::shared_ptr<QMARemoteConfigClient> client);

    /// The launch set-up: the core, the defaults and overrides, six tries and the fetch handler.
    void setupFirebase();
    void setupFirebaseRemoteConfig();
    /// Builds and installs the flat defaults; false for a malformed resource, whose run keeps
    /// the client without defaults and the override store as it was.
    bool setupFirebaseRemoteConfigVariables();
    /// The root dictionary of the named property list of the main bundle, or none.
    static std::optional<foundation::Value::Dictionary> loadRemoteConfigVariablesFromFile(const std::string& name);
    /// True when `key` is not yet among the collected defaults.
    bool checkRemoteConfigVariableType(const foundation::Value::Dictionary& group, const std::string& key) const;
    /// Keeps one override entry per "AB" key with a numeric default: existing ones as they
    /// are, missing ones created inactive, stale ones removed; then writes the store.
    void prepareRemoteConfigOverrideEntries();
    void setupFirebaseRemoteConfigForWarmStart();
    /// True when the last fetch time plus the expiry lies strictly before now.
    bool checkExpirationTimeFirebaseRemoteConfig() const;
    /// Starts (6 tries: at once) or continues (1 to 5: two seconds later) a fetch cycle;
    /// 0 tries ends it.
    void fetchFirebaseRemoteConfigWith(std::uint64_t tries, std::string coldOrWarm);
    void fetchFirebaseRemoteConfig();
    void fetchFirebaseRemoteConfigCallBackWith(remoteconfig::RemoteConfigFetchStatus status,
                                               const foundation::ErrorPtr& error, double duration);
    void fillUpFirebaseRemoteConfigFetchBlock();
    static constexpr std::uint64_t numberTriesFetchingFirebaseRemoteConfigVariables() { return 6; }
    /// Seconds between throttled tries.
    static constexpr double retryDelay = 2;

    /// The empty text when the client has none.
    std::string remoteConfigStringValue(const std::string& key) const;
    /// 0 when the value is no (non-negative) number.
    std::uint64_t remoteConfigIntegerValue(const std::string& key) override;
    /// False for an unknown key.
    bool remoteConfigBoolValue(const std::string& key) override;

    // The typed flags, each read under its one key.
    bool ndpSurveyEnabled() const;
    bool isVelmarTrackingDisabled() const;
    bool createAdsURLEnabled() const override;
    bool userAccountEnabled() const;
    std::optional<std::string> HomefeedSpotlightItems() const override;
    bool syncAlertsEnabled() const override;
    bool sneakyAlertsEnabled() const override;
    bool newStartScreenEnabled() const override;
    std::optional<std::string> privacyPolicyUpdateNotice() const override;
    std::optional<std::string> companyName() const override;
    bool sellerLeadEnabled() const override;
    bool datadogTrackingEnabled() const;
    bool financialAdvisoryEnabled() const override;
    /// False below system version 15, without reading the key.
    bool newLocationScreenEnabled() const;

    // State, for the developer screens and the tests.
    const std::shared_ptr<QMARemoteConfigClient>& remoteConfig() const { return remoteConfig_; }
    const std::optional<foundation::Value::Dictionary>& remoteConfigDefaultValuesDict() const {
        return remoteConfigDefaultValuesDict_;
    }
    double expirationInSeconds() const { return expirationInSeconds_; }
    std::uint64_t fetchFirebaseRemoteConfigCallCounter() const { return fetchFirebaseRemoteConfigCallCounter_; }
    void setFetchFirebaseRemoteConfigCallCounter(std::uint64_t tries) { fetchFirebaseRemoteConfigCallCounter_ = tries; }
    const std::string& basicAppStartType() const { return basicAppStartType_; }
    bool hasFirebaseRemoteConfigFetchBlock() const { return firebaseRemoteConfigFetchBlock_ != nullptr; }

private:
    remoteconfig::RemoteConfigValue valueForKey(const std::string& key) const;
    bool boolFlag(std::string_view key) const;
    std::string textFlag(std::string_view key) const;
    void handleFetchResult(remoteconfig::RemoteConfigFetchStatus status, const foundation::ErrorPtr& error);

    std::shared_ptr<QMARemoteConfigClient> client_;
    std::shared_ptr<QMARemoteConfigClient> remoteConfig_;
    std::optional<foundation::Value::Dictionary> remoteConfigDefaultValuesDict_;
    double expirationInSeconds_ = 0;
    std::uint64_t fetchFirebaseRemoteConfigCallCounter_ = 0;
    std::string basicAppStartType_;
    std::shared_ptr<FetchBlock> firebaseRemoteConfigFetchBlock_;
};

}  // namespace quelmoapp
