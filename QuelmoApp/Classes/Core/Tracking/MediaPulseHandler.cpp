#include "QuelmoApp/Classes/Core/Tracking/MediaPulseHandler.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/SDKs/AudienceMeasurement/AudienceMeasurement.hpp"
#include "QuelmoApp/Generated/MediaPulseSettings.hpp"

namespace quelmoapp {

using apptrackingtransparency::ATTrackingManager;

std::string MediaPulseHandler::publisherId() { return std::string(generated::audiencePublisherId); }

std::map<std::string, std::string> MediaPulseHandler::persistentLabels(const std::string& brand) {
    return {{"mp_brand", brand}, {"ns_ap_an", brand + " | App"}, {"mp_v", "10.12.0"}, {"mp_tax", "441"}};
}

std::optional<std::string> MediaPulseHandler::consentLabelValue(ATTrackingManager::AuthorizationStatus status) {
    switch (status) {
        case ATTrackingManager::AuthorizationStatus::notDetermined:
        case ATTrackingManager::AuthorizationStatus::restricted:
            return std::string();
        case ATTrackingManager::AuthorizationStatus::denied:
            return std::string("0");
        case ATTrackingManager::AuthorizationStatus::authorized:
            return std::string("1");
    }
    return std::nullopt;
}

void MediaPulseHandler::setup() {
    foundation::dispatchPreconditionOnMain("MediaPulseHandler::setup");
    auto publisher = audiencemeasurement::PublisherConfiguration::create(
        [](audiencemeasurement::PublisherConfiguration::Builder& builder) {
            builder.setPublisherId(publisherId());
            builder.setPersistentLabels(persistentLabels(std::string(generated::audienceBrand)));
        });
    auto& client = audiencemeasurement::Analytics::shared();
    if (auto configuration = client.configuration()) configuration->addClient(std::move(publisher));
    client.start();
}

void MediaPulseHandler::updateUserConsent(ATTrackingManager::AuthorizationStatus with) {
    foundation::dispatchPreconditionOnMain("MediaPulseHandler::updateUserConsent");
    const auto value = consentLabelValue(with);
    if (!value) return;
    auto& client = audiencemeasurement::Analytics::shared();
    if (auto configuration = client.configuration()) {
        if (auto publisher = configuration->publisherConfiguration(publisherId()))
            publisher->setPersistentLabel("cs_ucfr", *value);
    }
    client.notifyHiddenEvent();
}

void MediaPulseHandler::notifyViewEvent() {
    foundation::dispatchPreconditionOnMain("MediaPulseHandler::notifyViewEvent");
    audiencemeasurement::Analytics::shared().notifyViewEvent();
}

}  // namespace quelmoapp
