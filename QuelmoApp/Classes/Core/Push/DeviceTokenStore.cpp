#include "QuelmoApp/Classes/Core/Push/DeviceTokenStore.hpp"

#include "QMCore/Classes/QMCConstants.hpp"

namespace quelmoapp {

DeviceTokenStore::DeviceTokenStore(std::shared_ptr<foundation::UserDefaults> userDefaults)
    : userDefaults_(std::move(userDefaults)) {}

std::optional<std::string> DeviceTokenStore::deviceToken() const {
    if (userDefaults_->stringForKey(qmcore::kQMCServiceEnvironmentSelector) == qmcore::kQMCServiceEnvironmentPROD) {
        return std::nullopt;
    }
    return userDefaults_->stringForKey("deviceToken");
}

}  // namespace quelmoapp
