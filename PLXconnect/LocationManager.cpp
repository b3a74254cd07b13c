/*
 * Turns position fixes and timer ticks into uploads, which all go through uploadLocation. A fix
 * that passes the accuracy and age checks becomes lastKnownLocation_ and is sent unless its
 * payload equals lastUploadedPayload_; the timer clears that payload first, so an unchanged
 * position goes out again. While the network manager's initial request is not completed, one
 * delayed retry at a time is queued instead. A successful upload starts two delayed keyword
 * fetches. A shared_ptr must own the instance before start runs, as the delegate and the callbacks
 * take weak references to it.
 */
#include "PLXconnect/LocationManager.hpp"

#include <cstdio>

#include "PLXconnect/Logger.hpp"
#include "PLXconnect/NetworkManager.hpp"
#include "PLXconnect/PLXDefaults.hpp"
#include "PLXconnect/PLXSDKManager.hpp"
#include "PLXconnect/Queue.hpp"
#include "PLXconnect/RequestBodyFactory.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIApplication.hpp"

namespace plxconnect {

// The interval is declared ahead of the timer in the class, so it already has its default when the
// timer is made from it.
LocationManager::LocationManager()
    // A plain timer that is never scheduled, so invalidating it before the first start is harmless.
    : locationSendTimer_(foundation::Timer::create(minutesInterval_, true, [](foundation::Timer&) {})),
      locationManager_(corelocation::CLLocationManager::create()) {
    locationManager_->setDesiredAccuracy(kDesiredAccuracyMeters_);
    locationManager_->setDistanceFilter(kDistanceFilterMeters_);
}

// The call to start is kept out of the constructor because weak_from_this and shared_from_this
// work only once a shared_ptr owns the object.
const std::shared_ptr<LocationManager>& LocationManager::shared() {
    static const auto* manager = [] {
        auto* made = new std::shared_ptr<LocationManager>(new LocationManager());
        (*made)->start();
        return made;
    }();
    return *manager;
}

void LocationManager::start() {
    locationManager_->setDelegate(weak_from_this());
    const auto& center = foundation::NotificationCenter::defaultCenter();
    auto self = shared_from_this();
    center->addObserver(self, &LocationManager::observeLocations,
                        std::string(PLXSDKManager::didInitializeNotification));
    center->addObserver(self, &LocationManager::pauseLocationScanningAndUploading,
                        std::string(uikit::UIApplicationDidEnterBackgroundNotification));
}

bool LocationManager::isLocationEnabled() const {
    if (!corelocation::CLLocationManager::locationServicesEnabled()) {
        std::puts("Location services are not enabled");
        return false;
    }
    switch (corelocation::rawValue(corelocation::CLLocationManager::classAuthorizationStatus())) {
        case 0:
        case 1:
        case 2:
            std::puts("Not authorized to use location");
            return false;
        case 3:
        case 4:
            std::puts("Authorized to use location");
            return true;
        // A value outside 0 to 4 counts as no permission, and nothing is printed for it.
        default:
            return false;
    }
}

void LocationManager::requestLocationPermissions() { locationManager_->requestAlwaysAuthorization(); }

void LocationManager::observeLocations() {
    if (!isLocationEnabled()) {
        locationSendTimer_->invalidate();
        locationManager_->stopUpdatingLocation();
        return;
    }
    // Without this a second call would leave the earlier repeating timer running beside the new
    // one.
    if (locationSendTimer_->isValid()) locationSendTimer_->invalidate();
    locationSendTimer_ =
        foundation::Timer::scheduledTimer(minutesInterval_, true, [weak = weak_from_this()](foundation::Timer&) {
            if (auto self = weak.lock()) self->resetLastUploadedPayloadAndUploadNewLocation();
        });
    locationManager_->startUpdatingLocation();
}

void LocationManager::locationManagerDidChangeAuthorization(corelocation::CLLocationManager&) {
    // A revoked permission leaves the timer alone here; the next observeLocations stops it.
    if (isLocationEnabled()) observeLocations();
}

void LocationManager::locationManagerDidUpdateLocations(corelocation::CLLocationManager&,
                                                        const std::vector<corelocation::CLLocation>& locations) {
    // Posted before any check, so listeners also get empty batches and fixes that are too old or
    // too vague to upload.
    foundation::NotificationCenter::defaultCenter()->post(std::string(didUpdateLocationsNotification), nullptr,
                                                          foundation::NotificationUserInfo{{"location", locations}});
    if (locations.empty()) return;
    // Core Location orders a batch oldest first.
    const corelocation::CLLocation& newest = locations.back();
    const foundation::Date now = foundation::Date::now();
    const double accuracy = newest.horizontalAccuracy();
    // NaN fails every comparison, so an unknown accuracy is not usable.
    const bool usable = newest.timestamp() > now.addingTimeInterval(-kFilterTime_) && accuracy >= 0 &&
                        accuracy <= kMinHorizontalAccuracy_;
    // The stricter age limit decides: with the defaults of 60 and 4, a fix 5 s old is usable but
    // gives -5 <= -4 and is dropped, while one 3 s old gives -3 and goes on. A rejected fix leaves
    // lastKnownLocation_ as it was.
    if (!usable || newest.timestamp().timeIntervalSince(now) <= -maximumUploadAge) return;
    lastKnownLocation_ = newest;
    uploadLocation(false);
}

void LocationManager::uploadLocation(bool isRetrying) {
    const auto& sdk = PLXSDKManager::shared();
    // Both coordinates are needed. They overwrite the stored position, so lastKnownLocation()
    // shows them too.
    if (sdk->customLat() && sdk->customLong()) {
        lastKnownLocation_ = corelocation::CLLocation(*sdk->customLat(), *sdk->customLong());
        Logger::shared()->logInfo(LogType::info, "Custom location used");
    }
    if (!lastKnownLocation_) return;
    PayloadModel payload = makePayloadModel(*lastKnownLocation_);
    if (lastUploadedPayload_ && *lastUploadedPayload_ == payload) return;
    RequestModel request = RequestBodyFactory::makeRequestModel(payload);

    const auto& network = NetworkManager::shared();
    // This branch returns before the payload is remembered; otherwise the retry would find it
    // equal and send nothing.
    if (!network->initialRequestCompleted()) {
        Logger::shared()->logInfo(LogType::error, "Not initialized, will retry after delay");
        if (retryPending_) return;
        retryPending_ = true;
        foundation::RunLoop::current().performAfter(retryDelay, [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self) return;
            // Cleared before the call, which may find the SDK still not initialised and has to be
            // able to queue the next retry.
            self->retryPending_ = false;
            self->uploadLocation(true);
        });
        return;
    }
    // Kept whatever the outcome, so a refused or failed position is not offered again until the timer fires.
    lastUploadedPayload_ = payload;
    network->sendGPSRequest(isRetrying, request,
                            [weak = weak_from_this()](std::optional<ResponseModel>, std::optional<RequestError> error) {
                                if (error) {
                                    Logger::shared()->logError(*error);
                                    return;
                                }
                                if (auto self = weak.lock()) self->uploadCompleted();
                            });
}

void LocationManager::uploadCompleted() {
    Queue::main()->asyncAfter(firstKeywordsDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->fetchKeywords(true);
    });
}

// The call at 0.5 s passes true and books the second for 0.5 + 2.0 = 2.5 s after the upload
// completes; that one passes false, which ends the chain. The second fetch does not wait for the
// first answer.
void LocationManager::fetchKeywords(bool scheduleSecond) {
    NetworkManager::shared()->sendKeywordsRequest(
        RequestBodyFactory::makeRequestModel(),
        [](std::optional<ResponseModel> response, std::optional<RequestError> error) {
            keywordsCompleted(response, error);
        });
    if (!scheduleSecond) return;
    Queue::main()->asyncAfter(secondKeywordsDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->fetchKeywords(false);
    });
}

void LocationManager::keywordsCompleted(const std::optional<ResponseModel>& response,
                                        const std::optional<RequestError>& error) {
    if (error) Logger::shared()->logError(*error);
    // An answer without a list keeps the stored one; an empty list empties it.
    if (response && response->keywords) PLXDefaults::setKeywords(*response->keywords);
}

// With no remembered payload the equality test in uploadLocation cannot match, so the same
// position is sent again.
void LocationManager::resetLastUploadedPayloadAndUploadNewLocation() {
    lastUploadedPayload_.reset();
    uploadLocation(false);
}

void LocationManager::pauseLocationScanningAndUploading() {
    locationSendTimer_->invalidate();
    locationManager_->stopUpdatingLocation();
}

}  // namespace plxconnect
