/*
 * Holds a locate action until the location permission is settled, and turns positions and
 * addresses into placemarks. A monitoring request stores its action; if the permission is
 * undecided it asks the user, and the delegate callback later takes the action out and runs or
 * drops it. Otherwise the request settles the action itself. There is one action slot, so a newer
 * request replaces a waiting one. The callback also picks the tracking category, using the status
 * saved in the user defaults. Reverse geocoding keeps its geocoder in a member to detect a running
 * request, while address lookup does not.
 */
#include "QMCore/Classes/QMCLocationProvider.hpp"

#include <string_view>
#include <utility>

#include "Platform/Foundation/UserDefaults.hpp"

namespace qmcore {

using corelocation::CLAuthorizationStatus;
using corelocation::CLLocationManager;

namespace {

constexpr std::string_view kLocationAuthorizationSettingChangeInteger = "LocationAuthorizationSettingChangeInteger";

bool isAccepted(CLAuthorizationStatus status) {
    return status == CLAuthorizationStatus::authorizedAlways || status == CLAuthorizationStatus::authorizedWhenInUse;
}

// An undecided status is neither accepted nor refused, so "not accepted" and "refused" are
// different tests.
bool isRefused(CLAuthorizationStatus status) {
    return status == CLAuthorizationStatus::restricted || status == CLAuthorizationStatus::denied;
}

// Tolerates an empty completion, so the geocoding methods can report on every path without testing
// it themselves.
void reportPlacemark(QMCLocationProvider::PlacemarkCompletion& completion,
                     std::optional<corelocation::CLPlacemark> placemark) {
    if (completion) completion(std::move(placemark));
}

}  // namespace

const std::shared_ptr<QMCLocationProvider>& QMCLocationProvider::sharedInstance() {
    // The provider is held through a pointer that is never deleted, so it is not destroyed during
    // process exit. The delegate is set only after the shared pointer exists, because a
    // constructor cannot yet hand out shared ownership of its object.
    static auto* instance = [] {
        auto* provider = new std::shared_ptr<QMCLocationProvider>(new QMCLocationProvider());
        (*provider)->locationManager_->setDelegate(*provider);
        if (isAccepted(CLLocationManager::classAuthorizationStatus()))
            (*provider)->locationManager_->startUpdatingLocation();
        return provider;
    }();
    return *instance;
}

QMCLocationProvider::QMCLocationProvider() : locationManager_(CLLocationManager::create()) {
    locationManager_->setDesiredAccuracy(corelocation::kCLLocationAccuracyBestForNavigation);
}

void QMCLocationProvider::locationMonitoringWithCompletion(ActionBlock completion) {
    locationMonitoringWithAlert(true, std::move(completion));
}

void QMCLocationProvider::locationMonitoringWithAlert(bool showAlert, ActionBlock locationActionHandler) {
    // The flag outlives this call: the delegate callback reads it when the user's answer arrives.
    showAlertFlag_ = showAlert;
    // Switched-off services do not end the request. The permission is still examined below, and an
    // accepted status still runs the action.
    if (!CLLocationManager::locationServicesEnabled()) showLocationServiceAlert(showAlert);
    locationProviderLocateActionBlock_ = std::move(locationActionHandler);

    auto status = CLLocationManager::classAuthorizationStatus();
    if (status == CLAuthorizationStatus::notDetermined) {
        // The action waits for the user's answer.
        askForLocationAuthorization();
        return;
    }
    // With a denied status, showAlert true drops the action here, while showAlert false skips this
    // branch and runs the action below without permission.
    if (!isAccepted(status) && showAlert) {
        // When services are off, the service handler has already been called above, so the
        // authorisation handler stays quiet.
        if (CLLocationManager::locationServicesEnabled()) showLocationAuthorizationAlert(true);
        locationProviderLocateActionBlock_ = nullptr;
        return;
    }
    // Taken out first: the action may start a new monitoring request.
    auto action = std::exchange(locationProviderLocateActionBlock_, nullptr);
    if (action) action();
}

void QMCLocationProvider::stopLocationMonitoring() {
    if (CLLocationManager::locationServicesEnabled()) locationManager_->stopUpdatingLocation();
}

void QMCLocationProvider::reverseGeoCodeLocationWithCompletionHandler(PlacemarkCompletion completionHandler) {
    if (!CLLocationManager::locationServicesEnabled()) {
        // Unlike showLocationServiceAlert, this calls the handler whatever showAlertFlag_ says;
        // the same goes for the authorisation handler below.
        if (noLocationServiceHandler_) noLocationServiceHandler_();
        return reportPlacemark(completionHandler, std::nullopt);
    }
    // An undecided permission passes this test; the call then ends with nothing unless the manager
    // already has a location.
    if (isRefused(CLLocationManager::classAuthorizationStatus())) {
        if (noLocationAuthorizationHandler_) noLocationAuthorizationHandler_();
        return reportPlacemark(completionHandler, std::nullopt);
    }
    // A second request while one is running gets nothing at once and leaves the running one
    // undisturbed.
    if (geoCoder_ && geoCoder_->isGeocoding()) return reportPlacemark(completionHandler, std::nullopt);
    // The handlers above may have switched services off.
    if (!CLLocationManager::locationServicesEnabled()) return reportPlacemark(completionHandler, std::nullopt);

    auto geocoder = corelocation::CLGeocoder::create();
    geoCoder_ = geocoder;
    // Updates stay on after this call, so a request that finds no location yet may succeed when
    // repeated later.
    locationManager_->startUpdatingLocation();
    auto location = currentLocation();
    if (!location) return reportPlacemark(completionHandler, std::nullopt);

    // The handler holds the provider and the geocoder weakly, so it neither keeps them alive nor
    // ties the geocoder to itself in a cycle. The completion is owned by the handler and is
    // reported even if the provider is gone.
    geocoder->reverseGeocodeLocation(
        *location, [weak = weak_from_this(), weakGeocoder = std::weak_ptr(geocoder),
                    completion = std::move(completionHandler)](corelocation::CLGeocodeResult result) mutable {
            // A failed geocoding gives no placemark; it is no permission problem.
            std::optional<corelocation::CLPlacemark> placemark;
            // For an answer of A, B, C this reports C, whereas geoCodeAddress reports A.
            if (result.ok() && !result.value().empty()) placemark = result.value().back();
            // Clears the member only if it still holds this request's geocoder, since setGeoCoder
            // may have replaced it meanwhile. This comes before the report, so the completion sees
            // the finished state.
            if (auto self = weak.lock(); self && self->geoCoder_ == weakGeocoder.lock()) self->geoCoder_ = nullptr;
            reportPlacemark(completion, std::move(placemark));
        });
}

void QMCLocationProvider::geoCodeAddress(const std::string& address, PlacemarkCompletion completionHandler) {
    // Each lookup has its own geocoder outside geoCoder_, so it does not make a reverse geocoding
    // look busy, nor is it turned away by one.
    auto geocoder = corelocation::CLGeocoder::create();
    geocoder->geocodeAddressString(
        address, [completion = std::move(completionHandler)](corelocation::CLGeocodeResult result) mutable {
            std::optional<corelocation::CLPlacemark> placemark;
            if (result.ok() && !result.value().empty()) placemark = result.value().front();
            reportPlacemark(completion, std::move(placemark));
        });
}

bool QMCLocationProvider::checkIfLocationAuthorizationAccepted() const {
    return isAccepted(CLLocationManager::classAuthorizationStatus());
}

bool QMCLocationProvider::checkIfLocationAuthorizationIsAlreadySet() const {
    return CLLocationManager::classAuthorizationStatus() != CLAuthorizationStatus::notDetermined;
}

// Returns without the answer, which arrives through locationManagerDidChangeAuthorizationStatus.
void QMCLocationProvider::askForLocationAuthorization() { locationManager_->requestWhenInUseAuthorization(); }

void QMCLocationProvider::showLocationServiceAlert(bool show) {
    if (show && noLocationServiceHandler_) noLocationServiceHandler_();
}

void QMCLocationProvider::showLocationAuthorizationAlert(bool show) {
    if (show && noLocationAuthorizationHandler_) noLocationAuthorizationHandler_();
}

void QMCLocationProvider::setInitialLocationAuthorizationStatusTracking(bool tracking) {
    initialLocationAuthorizationStatusTracking_ = tracking;
}

void QMCLocationProvider::setGeoCoder(std::shared_ptr<corelocation::CLGeocoder> geoCoder) {
    geoCoder_ = std::move(geoCoder);
}

std::optional<corelocation::CLLocation> QMCLocationProvider::currentLocation() const {
    return locationManager_->location();
}

void QMCLocationProvider::setShowAlertFlag(bool show) { showAlertFlag_ = show; }

void QMCLocationProvider::setLocationProviderLocateActionBlock(ActionBlock block) {
    locationProviderLocateActionBlock_ = std::move(block);
}

void QMCLocationProvider::setNoLocationServiceHandler(ActionBlock handler) {
    noLocationServiceHandler_ = std::move(handler);
}

void QMCLocationProvider::setNoLocationAuthorizationHandler(ActionBlock handler) {
    noLocationAuthorizationHandler_ = std::move(handler);
}

void QMCLocationProvider::setLocationAuthorizationStatusTracking(TrackingBlock block) {
    locationAuthorizationStatusTracking_ = std::move(block);
}

// Settles a waiting request and records the decision. For example, with a saved denied status, a
// new authorizedWhenInUse status outside a first decision starts updates, reports
// "AcceptSettingChange", saves the new status and then runs the waiting action.
void QMCLocationProvider::locationManagerDidChangeAuthorizationStatus(CLLocationManager&,
                                                                      CLAuthorizationStatus status) {
    if (status == CLAuthorizationStatus::notDetermined) {
        // The next report is the user's first decision.
        initialLocationAuthorizationStatusTracking_ = true;
        return;
    }

    bool runAction = false;
    // Stays empty when there is no decision to report, and then the tracking block is not called.
    std::optional<std::string_view> category;
    // Shared by first decisions and later changes, which differ only in the texts passed in. A
    // first refusal with alerts allowed gives "DeclineInitial" and no action; without alerts it
    // gives the same category but runs the action.
    auto decide = [&](std::string_view decline, std::string_view accept) {
        if (isRefused(status)) {
            // With alerts allowed a refusal drops the action; the application
            // learns of it through the category and the next monitoring request.
            runAction = !showAlertFlag_;
            category = decline;
        } else if (isAccepted(status)) {
            locationManager_->startUpdatingLocation();
            runAction = true;
            category = accept;
        }
    };
    auto& defaults = *foundation::UserDefaults::standardUserDefaults();
    // Tested before the saved status, so a first decision is tracked even if it equals a value
    // saved earlier.
    if (initialLocationAuthorizationStatusTracking_) {
        decide(kTrackingEventCategoryDeclineInitial, kTrackingEventCategoryAcceptInitial);
    } else if (defaults.integerForKey(kLocationAuthorizationSettingChangeInteger) == rawValue(status)) {
        // The status is the one already saved, so nothing is tracked, and the waiting action runs
        // even if that status is a refusal.
        runAction = true;
    } else {
        decide(kTrackingEventCategoryDeclineSettingChange, kTrackingEventCategoryAcceptSettingChange);
    }

    // Settle the state before calling out: the block and the action may start a
    // new monitoring request.
    auto action = std::exchange(locationProviderLocateActionBlock_, nullptr);
    initialLocationAuthorizationStatusTracking_ = false;
    // The next report, perhaps in a later launch, is compared with this value. An undecided status
    // has returned above and is never saved.
    defaults.setInteger(rawValue(status), kLocationAuthorizationSettingChangeInteger);

    if (category && locationAuthorizationStatusTracking_) locationAuthorizationStatusTracking_(std::string(*category));
    // The action runs last, after the tracking block has received its category.
    if (runAction && action) action();
}

}  // namespace qmcore
