#pragma once
// The device side of location services, which nothing on this machine provides:
// the services switch, the application's permission and its accuracy, the
// permission requests the application made, and the fixes and failures that
// reach the location managers. Tests and the application's host drive it.
//
// A fresh process starts as a fresh installation: services on, permission not
// determined, full accuracy, no requests. All operations may be called from any
// thread; what reaches managers is posted to the main queue.

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/CoreLocation/CLLocationManager.hpp"
#include "Platform/Foundation/Error.hpp"

namespace corelocation {

class CLLocationSource {
public:
    enum class AuthorizationRequest { whenInUse, always };

    static CLLocationSource& shared();

    bool locationServicesEnabled() const;
    void setLocationServicesEnabled(bool enabled);

    CLAuthorizationStatus authorizationStatus() const;
    /// A different status is reported to every manager that has a delegate
    /// (the user's answer to a prompt, or a change in the settings).
    void setAuthorizationStatus(CLAuthorizationStatus status);

    CLAccuracyAuthorization accuracyAuthorization() const;
    void setAccuracyAuthorization(CLAccuracyAuthorization accuracy);

    /// The permission requests of every manager so far, in order.
    std::vector<AuthorizationRequest> authorizationRequests() const;

    /// Hands a batch of fixes to every manager that updates or waits for one fix,
    /// while services are on and the permission is "always" or "when in use";
    /// otherwise the batch reaches nobody. An empty batch is passed on as it is.
    void deliverLocations(std::vector<CLLocation> locations);
    /// Hands a failure to the same managers (with the same conditions).
    void deliverFailure(foundation::ErrorPtr error);

private:
    friend class CLLocationManager;
    CLLocationSource() = default;
    void registerManager(const std::shared_ptr<CLLocationManager>& manager);
    void recordRequest(AuthorizationRequest request);
    std::vector<std::shared_ptr<CLLocationManager>> liveManagers();
    bool fixesFlow() const;

    mutable std::mutex mutex_;
    bool servicesEnabled_ = true;
    CLAuthorizationStatus status_ = CLAuthorizationStatus::notDetermined;
    CLAccuracyAuthorization accuracy_ = CLAccuracyAuthorization::fullAccuracy;
    std::vector<AuthorizationRequest> requests_;
    std::vector<std::weak_ptr<CLLocationManager>> managers_;
};

}  // namespace corelocation
