#pragma once
// The newer path to A/B switches: a key enumeration, a provider protocol over
// the remote-configuration client, and a service that hands out the provider.
// Users make a service on the spot and drop it after the call.

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/Foundation/Async.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMARemoteConfigClient.hpp"

namespace quelmoapp {

enum class RemoteConfigKeys { swapCallEmailButtonABTest };
/// "IA1064".
std::string_view rawValue(RemoteConfigKeys key);
std::optional<RemoteConfigKeys> remoteConfigKeysFromRawValue(std::string_view rawValue);

enum class RemoteConfigProviderType { firebase };

class RemoteConfigProviding {
public:
    virtual ~RemoteConfigProviding() = default;
    virtual bool isEnabled(RemoteConfigKeys key) const = 0;
    /// Success when the client reports no error, whatever its status; the fetched values
    /// take effect with the next activation.
    virtual void fetch(foundation::Completion<void> completion) const = 0;
};

class FirebaseRemoteConfigProvider final : public RemoteConfigProviding {
public:
    /// Over the shared client.
    FirebaseRemoteConfigProvider();
    explicit FirebaseRemoteConfigProvider(std::shared_ptr<QMARemoteConfigClient> client);

    /// The Boolean reading of the client's activated value for the key's raw value.
    bool isEnabled(RemoteConfigKeys key) const override;
    /// A plain fetch with the client's own minimum interval; the completion runs on the main queue.
    void fetch(foundation::Completion<void> completion) const override;

private:
    std::shared_ptr<QMARemoteConfigClient> client_;
};

class RemoteConfigService {
public:
    RemoteConfigService();
    explicit RemoteConfigService(std::shared_ptr<RemoteConfigProviding> provider);

    const std::shared_ptr<RemoteConfigProviding>& provider(RemoteConfigProviderType type) const;
    void fetch(foundation::Completion<void> completion) const;
    const std::shared_ptr<RemoteConfigProviding>& firebaseRemoteConfigProvider() const { return provider_; }

private:
    std::shared_ptr<RemoteConfigProviding> provider_;
};

}  // namespace quelmoapp
