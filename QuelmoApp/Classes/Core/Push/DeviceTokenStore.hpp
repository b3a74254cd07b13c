#pragma once
// The push device token the application stored when it registered for
// notifications.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/UserDefaults.hpp"

namespace quelmoapp {

class DeviceTokenStore {
public:
    explicit DeviceTokenStore(std::shared_ptr<foundation::UserDefaults> userDefaults);

    /// The text under "deviceToken"; none when nothing is stored, and none while the
    /// selected environment ("ENVIRONMENT_SELECTED") is "PROD".
    std::optional<std::string> deviceToken() const;

private:
    std::shared_ptr<foundation::UserDefaults> userDefaults_;
};

}  // namespace quelmoapp
