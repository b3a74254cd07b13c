/*
 * Answers tracking requests from one process-wide state guarded by a mutex. A request settles the
 * status under the lock, then delivers it later on the main queue.
 */
#include "Platform/AppTrackingTransparency/ATTrackingManager.hpp"

#include <memory>

#include "Platform/Foundation/Dispatch.hpp"

namespace apptrackingtransparency {

namespace {

struct TrackingState {
    std::mutex mutex;
    ATTrackingManager::AuthorizationStatus status = ATTrackingManager::AuthorizationStatus::notDetermined;
    ATTrackingManager::AuthorizationStatus decision = ATTrackingManager::AuthorizationStatus::denied;
};

TrackingState& state() {
    static auto* s = new TrackingState();
    return *s;
}

}  // namespace

std::optional<ATTrackingManager::AuthorizationStatus> ATTrackingManager::authorizationStatusFromRawValue(
    std::uint64_t raw) {
    // Checked before the cast, so no value outside the enumeration is produced.
    if (raw > 3) return std::nullopt;
    return static_cast<AuthorizationStatus>(raw);
}

ATTrackingManager::AuthorizationStatus ATTrackingManager::trackingAuthorizationStatus() {
    std::lock_guard lock(state().mutex);
    return state().status;
}

void ATTrackingManager::requestTrackingAuthorization(foundation::UniqueFunction<void(AuthorizationStatus)> completion) {
    AuthorizationStatus result;
    {
        std::lock_guard lock(state().mutex);
        // The decision is read only here. If it is itself `notDetermined`, the status stays open
        // and the next request decides again.
        if (state().status == AuthorizationStatus::notDetermined) state().status = state().decision;
        result = state().status;
    }
    // Without a completion the request has still settled the status.
    if (!completion) return;
    auto shared = std::make_shared<foundation::UniqueFunction<void(AuthorizationStatus)>>(std::move(completion));
    // Delivers the copy taken under the lock, so a status set in the meantime does not alter this
    // answer.
    foundation::DispatchQueue::main()->async([shared, result] { (*shared)(result); });
}

void ATTrackingManager::setTrackingAuthorizationStatus(AuthorizationStatus status) {
    std::lock_guard lock(state().mutex);
    state().status = status;
}

void ATTrackingManager::setUserDecision(AuthorizationStatus decision) {
    std::lock_guard lock(state().mutex);
    state().decision = decision;
}

}  // namespace apptrackingtransparency
