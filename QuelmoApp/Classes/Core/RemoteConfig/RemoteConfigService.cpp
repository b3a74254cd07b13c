#include "QuelmoApp/Classes/Core/RemoteConfig/RemoteConfigService.hpp"

#include "Platform/Foundation/Dispatch.hpp"

namespace quelmoapp {

std::string_view rawValue(RemoteConfigKeys key) {
    switch (key) {
        case RemoteConfigKeys::swapCallEmailButtonABTest:
            return "IA1064";
    }
    return "IA1064";
}

std::optional<RemoteConfigKeys> remoteConfigKeysFromRawValue(std::string_view text) {
    if (text == rawValue(RemoteConfigKeys::swapCallEmailButtonABTest))
        return RemoteConfigKeys::swapCallEmailButtonABTest;
    return std::nullopt;
}

FirebaseRemoteConfigProvider::FirebaseRemoteConfigProvider()
    : FirebaseRemoteConfigProvider(QMARemoteConfigClient::sharedClient()) {}

FirebaseRemoteConfigProvider::FirebaseRemoteConfigProvider(std::shared_ptr<QMARemoteConfigClient> client)
    : client_(std::move(client)) {}

bool FirebaseRemoteConfigProvider::isEnabled(RemoteConfigKeys key) const {
    return client_->configValueForKey(std::string(rawValue(key))).boolValue();
}

void FirebaseRemoteConfigProvider::fetch(foundation::Completion<void> completion) const {
    client_->fetch([completion = std::move(completion)](remoteconfig::RemoteConfigFetchStatus,
                                                        foundation::ErrorPtr error) mutable {
        foundation::DispatchQueue::main()->async([completion = std::move(completion), error]() mutable {
            if (error) return completion(foundation::Result<void>(error));
            completion(foundation::Result<void>());
        });
    });
}

RemoteConfigService::RemoteConfigService() : RemoteConfigService(std::make_shared<FirebaseRemoteConfigProvider>()) {}

RemoteConfigService::RemoteConfigService(std::shared_ptr<RemoteConfigProviding> provider)
    : provider_(std::move(provider)) {}

const std::shared_ptr<RemoteConfigProviding>& RemoteConfigService::provider(RemoteConfigProviderType) const {
    return provider_;
}

void RemoteConfigService::fetch(foundation::Completion<void> completion) const {
    provider(RemoteConfigProviderType::firebase)->fetch(std::move(completion));
}

}  // namespace quelmoapp
