/*
 * Keeps one process-wide identifier and tracking flag, both guarded by the same mutex. They are
 * set independently, so changing one leaves the other as it was.
 */
#include "Platform/AdSupport/ASIdentifierManager.hpp"

namespace adsupport {

ASIdentifierManager& ASIdentifierManager::sharedManager() {
    // Never deleted, so calls during static destruction still find it.
    static auto* manager = new ASIdentifierManager();
    return *manager;
}

foundation::UUID ASIdentifierManager::advertisingIdentifier() const {
    std::lock_guard lock(mutex_);
    return identifier_;
}

bool ASIdentifierManager::isAdvertisingTrackingEnabled() const {
    std::lock_guard lock(mutex_);
    return trackingEnabled_;
}

void ASIdentifierManager::setAdvertisingIdentifier(foundation::UUID identifier) {
    std::lock_guard lock(mutex_);
    identifier_ = identifier;
}

void ASIdentifierManager::setAdvertisingTrackingEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    trackingEnabled_ = enabled;
}

}  // namespace adsupport
