#pragma once
// What the application calls on the remote-configuration client, as one seam:
// the shared client of the SDK stand-in serves the application, a scripted one
// serves the tests. Completions may arrive on any thread; QMAFirebase moves
// them to the main queue itself.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/SDKs/RemoteConfig/RemoteConfig.hpp"

namespace quelmoapp {

class QMARemoteConfigClient {
public:
    virtual ~QMARemoteConfigClient() = default;

    /// The core framework: the log level (3 is errors), then its start.
    virtual void configureCore(int logLevel) = 0;
    virtual void setDefaults(const foundation::Value::Dictionary& defaults) = 0;
    virtual remoteconfig::RemoteConfigValue configValueForKey(const std::string& key) const = 0;
    /// None before the first successful fetch.
    virtual std::optional<foundation::Date> lastFetchTime() const = 0;
    virtual void fetchWithExpirationDuration(double expiration,
                                             remoteconfig::RemoteConfig::FetchCompletion completion) = 0;
    /// A fetch with the client's own minimum interval.
    virtual void fetch(remoteconfig::RemoteConfig::FetchCompletion completion) = 0;
    virtual void activate(remoteconfig::RemoteConfig::ActivateCompletion completion) = 0;

    /// The SDK's shared client behind this seam, the same object every time.
    static const std::shared_ptr<QMARemoteConfigClient>& sharedClient();
};

}  // namespace quelmoapp
