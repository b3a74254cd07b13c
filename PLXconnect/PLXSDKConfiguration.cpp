/*
 * Holds the identifiers and the service choice the SDK runs with. The session id lives in memory
 * and is new for each process, while the instance id and the staging flag are kept in the user
 * defaults.
 */
#include "PLXconnect/PLXSDKConfiguration.hpp"

#include "PLXconnect/LocationManager.hpp"
#include "PLXconnect/PLXDefaults.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace plxconnect {

PLXSDKConfiguration::PLXSDKConfiguration() : sessionId_(foundation::UUID().lowercaseString()) {}

const std::shared_ptr<PLXSDKConfiguration>& PLXSDKConfiguration::shared() {
    // First use also creates the location manager. That creation must not call shared() again,
    // since this initialiser is still running.
    static const auto* configuration = [] {
        auto* made = new std::shared_ptr<PLXSDKConfiguration>(new PLXSDKConfiguration());
        LocationManager::shared();
        return made;
    }();
    return *configuration;
}

std::string PLXSDKConfiguration::instanceId() const {
    const auto& defaults = foundation::UserDefaults::standardUserDefaults();
    foundation::Value stored = defaults->objectForKey(defaultsKeys::instanceId);
    // Anything stored that is not text is treated as absent and overwritten with a new id.
    if (const std::string* text = stored.asString()) return *text;
    defaults->set(foundation::Value(foundation::UUID().uuidString()), defaultsKeys::instanceId);
    // Read back so that the caller gets what the defaults really hold, or an empty string if no
    // text was kept.
    foundation::Value kept = defaults->objectForKey(defaultsKeys::instanceId);
    const std::string* text = kept.asString();
    return text ? *text : std::string();
}

bool PLXSDKConfiguration::isStaging() const {
    return foundation::UserDefaults::standardUserDefaults()->boolForKey(defaultsKeys::staging);
}

void PLXSDKConfiguration::setIsStaging(bool staging) {
    foundation::UserDefaults::standardUserDefaults()->setBool(staging, defaultsKeys::staging);
}

}  // namespace plxconnect
