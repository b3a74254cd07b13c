#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

#include <mutex>
#include <utility>

#include "Platform/Foundation/Exception.hpp"

namespace quelmodal {

namespace {

struct RemoteConfigurationSlot {
    std::mutex mutex;
    std::shared_ptr<QMDFirebaseServiceInterface> implementation;
};

RemoteConfigurationSlot& remoteConfigurationSlot() {
    static auto* slot = new RemoteConfigurationSlot();
    return *slot;
}

[[noreturn]] void placeholderCalled() { foundation::fatalError(""); }

}  // namespace

std::shared_ptr<QMDFirebaseServiceInterface> QMDFirebaseService::shared() {
    auto& slot = remoteConfigurationSlot();
    std::lock_guard lock(slot.mutex);
    return slot.implementation;
}

void QMDFirebaseService::setShared(std::shared_ptr<QMDFirebaseServiceInterface> implementation) {
    auto& slot = remoteConfigurationSlot();
    std::shared_ptr<QMDFirebaseServiceInterface> previous;
    {
        std::lock_guard lock(slot.mutex);
        previous = std::exchange(slot.implementation, std::move(implementation));
    }
}

std::uint64_t QMDFirebaseService::remoteConfigIntegerValue(const std::string&) { placeholderCalled(); }
bool QMDFirebaseService::remoteConfigBoolValue(const std::string&) { placeholderCalled(); }
bool QMDFirebaseService::newStartScreenEnabled() const { placeholderCalled(); }
std::optional<std::string> QMDFirebaseService::HomefeedSpotlightItems() const { placeholderCalled(); }
bool QMDFirebaseService::createAdsURLEnabled() const { placeholderCalled(); }
bool QMDFirebaseService::syncAlertsEnabled() const { placeholderCalled(); }
bool QMDFirebaseService::sneakyAlertsEnabled() const { placeholderCalled(); }
std::optional<std::string> QMDFirebaseService::companyName() const { placeholderCalled(); }
std::optional<std::string> QMDFirebaseService::privacyPolicyUpdateNotice() const { placeholderCalled(); }
bool QMDFirebaseService::sellerLeadEnabled() const { placeholderCalled(); }
bool QMDFirebaseService::financialAdvisoryEnabled() const { placeholderCalled(); }

}  // namespace quelmodal
