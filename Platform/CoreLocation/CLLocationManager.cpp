/*
 * Delivers location fixes, failures and permission changes from one process-wide source to the
 * managers and their delegates. The source keeps weak references to managers, filters by device
 * state and by what each manager wants, and asks the manager to post to the main queue. The posted
 * block looks at the manager's flags and delegate again, because either may have changed while it
 * waited. Source and manager each guard their own state with a mutex, and delegates are called
 * with neither held.
 */
#include "Platform/CoreLocation/CLLocationManager.hpp"

#include <utility>

#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/Foundation/Dispatch.hpp"

namespace corelocation {

std::optional<CLAuthorizationStatus> authorizationStatusFromRawValue(std::int32_t raw) {
    // Relies on the codes being contiguous from 0 to 4: -1 and 5 give nothing. A case added beyond
    // the last one needs this upper bound moved.
    if (raw < rawValue(CLAuthorizationStatus::notDetermined) ||
        raw > rawValue(CLAuthorizationStatus::authorizedWhenInUse))
        return std::nullopt;
    return static_cast<CLAuthorizationStatus>(raw);
}

void CLLocationManagerDelegate::locationManagerDidChangeAuthorization(CLLocationManager&) {}
void CLLocationManagerDelegate::locationManagerDidChangeAuthorizationStatus(CLLocationManager&, CLAuthorizationStatus) {
}
void CLLocationManagerDelegate::locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocation>&) {}
void CLLocationManagerDelegate::locationManagerDidFailWithError(CLLocationManager&, const foundation::ErrorPtr&) {}

// ---- CLLocationManager ----

std::shared_ptr<CLLocationManager> CLLocationManager::create() {
    // The constructor is private, so make_shared cannot be used. Registration has to follow
    // construction because it needs the owning shared_ptr.
    std::shared_ptr<CLLocationManager> manager(new CLLocationManager());
    CLLocationSource::shared().registerManager(manager);
    return manager;
}

CLAuthorizationStatus CLLocationManager::classAuthorizationStatus() {
    return CLLocationSource::shared().authorizationStatus();
}

bool CLLocationManager::locationServicesEnabled() { return CLLocationSource::shared().locationServicesEnabled(); }

CLAuthorizationStatus CLLocationManager::authorizationStatus() const { return classAuthorizationStatus(); }

CLAccuracyAuthorization CLLocationManager::accuracyAuthorization() const {
    return CLLocationSource::shared().accuracyAuthorization();
}

std::shared_ptr<CLLocationManagerDelegate> CLLocationManager::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void CLLocationManager::setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate) {
    // Read before the move below, which would leave this pointer empty and so always expired.
    bool live = !delegate.expired();
    {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
    }
    // Posted after unlocking, since reading the status takes the source's mutex.
    if (live) postAuthorizationReport(authorizationStatus());
}

CLLocationAccuracy CLLocationManager::desiredAccuracy() const {
    std::lock_guard lock(mutex_);
    return desiredAccuracy_;
}

void CLLocationManager::setDesiredAccuracy(CLLocationAccuracy accuracy) {
    std::lock_guard lock(mutex_);
    desiredAccuracy_ = accuracy;
}

CLLocationDistance CLLocationManager::distanceFilter() const {
    std::lock_guard lock(mutex_);
    return distanceFilter_;
}

void CLLocationManager::setDistanceFilter(CLLocationDistance distance) {
    std::lock_guard lock(mutex_);
    distanceFilter_ = distance;
}

std::optional<CLLocation> CLLocationManager::location() const {
    std::lock_guard lock(mutex_);
    return location_;
}

void CLLocationManager::requestWhenInUseAuthorization() {
    CLLocationSource::shared().recordRequest(CLLocationSource::AuthorizationRequest::whenInUse);
}

void CLLocationManager::requestAlwaysAuthorization() {
    CLLocationSource::shared().recordRequest(CLLocationSource::AuthorizationRequest::always);
}

void CLLocationManager::startUpdatingLocation() {
    std::lock_guard lock(mutex_);
    updating_ = true;
}

void CLLocationManager::stopUpdatingLocation() {
    std::lock_guard lock(mutex_);
    updating_ = false;
}

void CLLocationManager::requestLocation() {
    std::lock_guard lock(mutex_);
    // A flag, not a count: two requests made before the next batch are answered together by one
    // delivery.
    oneShotRequested_ = true;
}

bool CLLocationManager::wantsFixes() const {
    std::lock_guard lock(mutex_);
    return updating_ || oneShotRequested_;
}

void CLLocationManager::postAuthorizationReport(CLAuthorizationStatus status) {
    // The weak capture keeps a waiting report from extending the manager's life. The status is
    // fixed at posting, so the older form may carry an earlier value than the manager now returns.
    foundation::DispatchQueue::main()->async([weak = weak_from_this(), status] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->locationManagerDidChangeAuthorization(*self);
        // The newer form may have replaced or released the delegate.
        if (auto delegate = self->delegate()) delegate->locationManagerDidChangeAuthorizationStatus(*self, status);
    });
}

void CLLocationManager::postLocations(std::vector<CLLocation> locations) {
    foundation::DispatchQueue::main()->async([weak = weak_from_this(), locations = std::move(locations)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        // Declared outside the locked block so that, if this becomes the last reference, the
        // delegate is destroyed after the mutex is released.
        std::shared_ptr<CLLocationManagerDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            // Stopped since the batch arrived: it is not delivered.
            if (!self->updating_ && !self->oneShotRequested_) return;
            // Only a one-shot request is waiting. A batch of A, B, C is cut down to C, while an
            // empty batch leaves the request pending for the next one.
            if (!self->updating_) {
                if (locations.empty()) return;
                locations = {locations.back()};
            }
            // When the manager is also updating, the full batch counts as the answer to a pending
            // one-shot request.
            self->oneShotRequested_ = false;
            // Stored before the delegate is called, so location() inside the callback gives the
            // newest fix. It is stored even when there is no delegate.
            if (!locations.empty()) self->location_ = locations.back();
            delegate = self->delegate_.lock();
        }
        if (delegate) delegate->locationManagerDidUpdateLocations(*self, locations);
    });
}

void CLLocationManager::postFailure(foundation::ErrorPtr error) {
    foundation::DispatchQueue::main()->async([weak = weak_from_this(), error = std::move(error)] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<CLLocationManagerDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            // If two failures are queued for a single one-shot request, the first clears the flag
            // and the second stops here. Continuous updating is not ended by a failure.
            if (!self->updating_ && !self->oneShotRequested_) return;
            self->oneShotRequested_ = false;
            delegate = self->delegate_.lock();
        }
        if (delegate) delegate->locationManagerDidFailWithError(*self, error);
    });
}

// ---- CLLocationSource ----

CLLocationSource& CLLocationSource::shared() {
    // Never deleted, so managers still in use during static destruction at exit can reach it.
    static auto* source = new CLLocationSource();
    return *source;
}

bool CLLocationSource::locationServicesEnabled() const {
    std::lock_guard lock(mutex_);
    return servicesEnabled_;
}

void CLLocationSource::setLocationServicesEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    servicesEnabled_ = enabled;
}

CLAuthorizationStatus CLLocationSource::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void CLLocationSource::setAuthorizationStatus(CLAuthorizationStatus status) {
    {
        std::lock_guard lock(mutex_);
        // Setting the same status again causes no reports.
        if (status_ == status) return;
        status_ = status;
    }
    for (auto& manager : liveManagers()) {
        // Managers without a live delegate are skipped; one set later gets its report from
        // setDelegate.
        if (manager->delegate()) manager->postAuthorizationReport(status);
    }
}

CLAccuracyAuthorization CLLocationSource::accuracyAuthorization() const {
    std::lock_guard lock(mutex_);
    return accuracy_;
}

void CLLocationSource::setAccuracyAuthorization(CLAccuracyAuthorization accuracy) {
    std::lock_guard lock(mutex_);
    accuracy_ = accuracy;
}

std::vector<CLLocationSource::AuthorizationRequest> CLLocationSource::authorizationRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void CLLocationSource::deliverLocations(std::vector<CLLocation> locations) {
    // Services and permission are checked once, here. A batch already posted is still delivered if
    // they change before the main queue reaches it.
    if (!fixesFlow()) return;
    for (auto& manager : liveManagers()) {
        // Each manager receives its own copy, which it may trim to the newest fix without
        // affecting the others.
        if (manager->wantsFixes()) manager->postLocations(locations);
    }
}

void CLLocationSource::deliverFailure(foundation::ErrorPtr error) {
    if (!fixesFlow()) return;
    for (auto& manager : liveManagers()) {
        if (manager->wantsFixes()) manager->postFailure(error);
    }
}

void CLLocationSource::registerManager(const std::shared_ptr<CLLocationManager>& manager) {
    std::lock_guard lock(mutex_);
    // Dead entries are pruned at each registration, so the list does not keep growing as managers
    // come and go.
    std::erase_if(managers_, [](const auto& weak) { return weak.expired(); });
    managers_.push_back(manager);
}

void CLLocationSource::recordRequest(AuthorizationRequest request) {
    std::lock_guard lock(mutex_);
    // Only a record: the status stays as it is until setAuthorizationStatus is called.
    requests_.push_back(request);
}

// Takes a snapshot of strong references, so callers can loop without the source's mutex and no
// manager dies midway. The managers' own mutexes are then taken with this one released.
std::vector<std::shared_ptr<CLLocationManager>> CLLocationSource::liveManagers() {
    std::vector<std::shared_ptr<CLLocationManager>> live;
    std::lock_guard lock(mutex_);
    for (auto& weak : managers_) {
        if (auto manager = weak.lock()) live.push_back(std::move(manager));
    }
    return live;
}

bool CLLocationSource::fixesFlow() const {
    std::lock_guard lock(mutex_);
    // Any other status blocks fixes, including codes outside the named cases; for example,
    // services on with status denied gives false.
    return servicesEnabled_ && (status_ == CLAuthorizationStatus::authorizedAlways ||
                                status_ == CLAuthorizationStatus::authorizedWhenInUse);
}

}  // namespace corelocation
