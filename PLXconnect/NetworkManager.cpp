/*
 * Relays the SDK's requests to the transport held by the dependency container, with the checks and
 * bookkeeping around them. Each send method tests its conditions, then wraps the caller's
 * completion in a closure that announces the answer before passing it on. The closure of the
 * initial request sets initialRequestCompleted_, the flag the other two methods test, so an
 * initial request has to be answered, or the flag set by hand, before they send anything.
 */
#include "PLXconnect/NetworkManager.hpp"

#include <cstdio>

#include "PLXconnect/DependencyContainer.hpp"
#include "PLXconnect/Logger.hpp"
#include "PLXconnect/PLXDefaults.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

namespace plxconnect {

namespace {
// Posts the bare name, so an observer learns that an answer arrived but not whether it was a
// success.
void announce(std::string_view name) { foundation::NotificationCenter::defaultCenter()->post(std::string(name)); }
}  // namespace

const std::shared_ptr<NetworkManager>& NetworkManager::shared() {
    // Allocated once and never deleted, so the returned reference stays valid for callbacks that
    // run late in the process. The shared_ptr ownership is what makes weak_from_this() work in the
    // send methods.
    static const auto* manager = new std::shared_ptr<NetworkManager>(new NetworkManager());
    return *manager;
}

bool NetworkManager::manualOptoutIsOn() {
    return PLXSDKManager::shared()->getOptout() == OptoutMethod::manual && PLXDefaults::manualOptout();
}

void NetworkManager::sendInitRequest(const RequestModel& request, RequestCompletion completion) {
    Logger::shared()->logInfo(LogType::request, "Initialize request sent");
    DependencyContainer::shared().networking()->send(
        Endpoint::initialize, request,
        [weak = weak_from_this(), completion = std::move(completion)](std::optional<ResponseModel> response,
                                                                      std::optional<RequestError> error) mutable {
            // Posted before the flag is set: on the first answer an observer still reads the flag
            // as false, while the completion below already finds it true and may send a location
            // request at once.
            announce(didSendInitRequestNotification);
            // Any answer opens the gate, an error included.
            if (auto self = weak.lock()) self->initialRequestCompleted_ = true;
            completion(std::move(response), std::move(error));
        });
}

void NetworkManager::sendGPSRequest(bool isRetrying, const RequestModel& request, RequestCompletion completion) {
    // The opt-out is tested first, so when both refusals apply only "GPS Failed" is logged.
    if (manualOptoutIsOn()) {
        Logger::shared()->logInfo(LogType::error, "GPS Failed");
        return;
    }
    if (!initialRequestCompleted_) {
        Logger::shared()->logError(RequestError::PLXNotInitializedError());
        return;
    }
    // isRetrying changes only this output and the log text; the transport receives the same
    // request either way.
    std::printf("RETRY %s\n", isRetrying ? "true" : "false");
    Logger::shared()->logInfo(LogType::request, isRetrying ? "GPS request sent [RETRY]" : "GPS request sent");
    DependencyContainer::shared().networking()->send(
        Endpoint::gps, request,
        [completion = std::move(completion)](std::optional<ResponseModel> response,
                                             std::optional<RequestError> error) mutable {
            announce(didSendGPSRequestNotification);
            completion(std::move(response), std::move(error));
        });
}

void NetworkManager::sendKeywordsRequest(const RequestModel& request, RequestCompletion completion) {
    if (manualOptoutIsOn() || !initialRequestCompleted_) return;
    DependencyContainer::shared().networking()->send(
        Endpoint::keywords, request,
        [weak = weak_from_this(), completion = std::move(completion)](std::optional<ResponseModel> response,
                                                                      std::optional<RequestError> error) mutable {
            announce(didSendKeywordsRequestNotification);
            // Stays none on an error, so the delegate then gets an empty list, just as for an
            // answer without keywords; only the completion carries the error itself.
            std::optional<std::vector<std::string>> keywords;
            if (response) keywords = response->keywords;
            Logger::shared()->logKeywords(keywords);
            if (auto self = weak.lock()) {
                if (auto delegate = self->delegate())
                    delegate->didUpdateKeywords(keywords.value_or(std::vector<std::string>{}));
            }
            completion(std::move(response), std::move(error));
        });
}

}  // namespace plxconnect
