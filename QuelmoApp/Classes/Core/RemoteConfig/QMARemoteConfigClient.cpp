#include "QuelmoApp/Classes/Core/RemoteConfig/QMARemoteConfigClient.hpp"

namespace quelmoapp {

namespace {

class QMARemoteConfigSDKClient final : public QMARemoteConfigClient {
public:
    void configureCore(int logLevel) override {
        remoteconfig::RemoteConfigCore::setLoggerLevel(logLevel);
        if (!remoteconfig::RemoteConfigCore::isConfigured()) remoteconfig::RemoteConfigCore::configure();
    }
    void setDefaults(const foundation::Value::Dictionary& defaults) override { client().setDefaults(defaults); }
    remoteconfig::RemoteConfigValue configValueForKey(const std::string& key) const override {
        return client().configValueForKey(key);
    }
    std::optional<foundation::Date> lastFetchTime() const override { return client().lastFetchTime(); }
    void fetchWithExpirationDuration(double expiration,
                                     remoteconfig::RemoteConfig::FetchCompletion completion) override {
        client().fetchWithExpirationDuration(expiration, std::move(completion));
    }
    void fetch(remoteconfig::RemoteConfig::FetchCompletion completion) override {
        client().fetch(std::move(completion));
    }
    void activate(remoteconfig::RemoteConfig::ActivateCompletion completion) override {
        client().activate(std::move(completion));
    }

private:
    static remoteconfig::RemoteConfig& client() { return remoteconfig::RemoteConfig::remoteConfig(); }
};

}  // namespace

const std::shared_ptr<QMARemoteConfigClient>& QMARemoteConfigClient::sharedClient() {
    static const auto* client =
        new std::shared_ptr<QMARemoteConfigClient>(std::make_shared<QMARemoteConfigSDKClient>());
    return *client;
}

}  // namespace quelmoapp
