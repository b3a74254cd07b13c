#include "QuelmoApp/Classes/Core/Tracking/QMATrackingRemoteConfig.hpp"

#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"

namespace quelmoapp {

namespace {

class FirebaseTrackingRemoteConfig final : public QMATrackingRemoteConfig {
public:
    bool remoteConfigBoolValue(const std::string& key) override {
        return QMAFirebase::sharedInstance()->remoteConfigBoolValue(key);
    }
    bool isVelmarTrackingDisabled() override { return QMAFirebase::sharedInstance()->isVelmarTrackingDisabled(); }
    bool datadogTrackingEnabled() override { return QMAFirebase::sharedInstance()->datadogTrackingEnabled(); }
};

}  // namespace

std::shared_ptr<QMATrackingRemoteConfig> defaultTrackingRemoteConfig() {
    static auto* config =
        new std::shared_ptr<QMATrackingRemoteConfig>(std::make_shared<FirebaseTrackingRemoteConfig>());
    return *config;
}

}  // namespace quelmoapp
