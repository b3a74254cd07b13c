/*
 * Wraps one location manager: start, stop and permission requests go straight to it, and its
 * callbacks return here and are passed on to a weakly held delegate. The permission is worked out
 * at creation and again on each authorisation callback; in between, callers get the stored value.
 */
#include "Modules/QMUtils/Sources/QMUtils/LocationProvider/LocationProvider.hpp"

#include "Platform/Foundation/ProcessInfo.hpp"

namespace qmutils {

using corelocation::CLAuthorizationStatus;

std::shared_ptr<LocationProvider> LocationProvider::create() {
    // Uses new because the constructor is protected and std::make_shared could not call it.
    std::shared_ptr<LocationProvider> provider(new LocationProvider());
    // Needs a finished shared pointer to the provider, so it cannot happen in the constructor.
    provider->locationManager_->setDelegate(provider);
    provider->authorizationStatus_ = provider->getAuthorizationStatus();
    return provider;
}

LocationProvider::LocationProvider() : locationManager_(corelocation::CLLocationManager::create()) {}

void LocationProvider::startUpdating() { locationManager_->startUpdatingLocation(); }

void LocationProvider::stopUpdating() { locationManager_->stopUpdatingLocation(); }

void LocationProvider::requestAuthorization() { locationManager_->requestWhenInUseAuthorization(); }

LocationProviderAuthStatus LocationProvider::authorizationStatus() const { return authorizationStatus_; }

void LocationProvider::setAuthorizationStatus(LocationProviderAuthStatus status) { authorizationStatus_ = status; }

// Null when no delegate was set or it is gone.
std::shared_ptr<LocationProviderDelegate> LocationProvider::delegate() const { return delegate_.lock(); }

void LocationProvider::setDelegate(std::weak_ptr<LocationProviderDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void LocationProvider::locationManagerDidUpdateLocations(corelocation::CLLocationManager&,
                                                         const std::vector<corelocation::CLLocation>& locations) {
    // The locked pointer keeps the delegate alive during the call; without a delegate the batch is
    // dropped.
    if (auto delegate = delegate_.lock()) delegate->locationProvider(*this, locations);
}

void LocationProvider::locationManagerDidChangeAuthorization(corelocation::CLLocationManager&) {
    // Stored before the delegate is told, so a delegate that reads authorizationStatus() in its
    // callback sees the new value. This also replaces a value written by setAuthorizationStatus().
    authorizationStatus_ = getAuthorizationStatus();
    // Every callback reaches the delegate, also when the status stayed the same.
    if (auto delegate = delegate_.lock()) delegate->locationProviderDidChangeAuthorization(authorizationStatus_);
}

LocationProviderAuthStatus LocationProvider::getAuthorizationStatus() const {
    // Before 14.0 the manager has no status of its own to ask.
    if (!foundation::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({14, 0, 0}))
        return LocationProviderAuthStatus::granted;
    // There is no default case: a status not listed here leaves the switch and ends as pending.
    switch (locationManager_->authorizationStatus()) {
        case CLAuthorizationStatus::notDetermined:
            return LocationProviderAuthStatus::pending;
        case CLAuthorizationStatus::restricted:
        case CLAuthorizationStatus::denied:
            return LocationProviderAuthStatus::denied;
        case CLAuthorizationStatus::authorizedAlways:
        case CLAuthorizationStatus::authorizedWhenInUse:
            return LocationProviderAuthStatus::granted;
    }
    return LocationProviderAuthStatus::pending;
}

}  // namespace qmutils
