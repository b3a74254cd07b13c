#pragma once
// The location source of the newer screens: asks for permission while the app
// is in use, starts and stops updates, reduces the platform's five permission
// states to three and passes authorisation changes and location batches to one
// delegate.

#include <memory>
#include <vector>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/CoreLocation/CLLocationManager.hpp"

namespace qmutils {

enum class LocationProviderAuthStatus {
    /// The app may use the location (always or while in use).
    granted,
    /// Not decided yet, or a platform state this provider does not know.
    pending,
    /// Refused by the user or by a restriction.
    denied,
};

/// What a location source offers.
class LocationProviding {
public:
    virtual ~LocationProviding() = default;
    virtual void startUpdating() = 0;
    virtual void stopUpdating() = 0;
    virtual void requestAuthorization() = 0;
    virtual LocationProviderAuthStatus authorizationStatus() const = 0;
};

class LocationProviderDelegate {
public:
    virtual ~LocationProviderDelegate() = default;
    virtual void locationProviderDidChangeAuthorization(LocationProviderAuthStatus status) = 0;
    /// The platform's batch as it came: every location, in the platform's order.
    virtual void locationProvider(LocationProviding& provider,
                                  const std::vector<corelocation::CLLocation>& didUpdateLocations) = 0;
};

/// Calls its delegate synchronously on the thread of the location manager's
/// callbacks (the main thread); it adds no queue or lock of its own.
class LocationProvider : public corelocation::CLLocationManagerDelegate,
                         public LocationProviding,
                         public std::enable_shared_from_this<LocationProvider> {
public:
    /// Makes its own location manager with the platform's defaults, becomes its
    /// delegate and reads the current permission.
    static std::shared_ptr<LocationProvider> create();

    void startUpdating() override;
    void stopUpdating() override;
    /// Asks for permission while in use, never at all times.
    void requestAuthorization() override;

    /// The stored status; reading it does not ask the platform. A written value
    /// stays until the next authorisation callback.
    LocationProviderAuthStatus authorizationStatus() const override;
    virtual void setAuthorizationStatus(LocationProviderAuthStatus status);

    /// Held weakly: a delegate that owns its provider (the usual case) would
    /// otherwise keep both alive.
    virtual std::shared_ptr<LocationProviderDelegate> delegate() const;
    virtual void setDelegate(std::weak_ptr<LocationProviderDelegate> delegate);

    void locationManagerDidUpdateLocations(corelocation::CLLocationManager& manager,
                                           const std::vector<corelocation::CLLocation>& locations) override;
    void locationManagerDidChangeAuthorization(corelocation::CLLocationManager& manager) override;

protected:
    LocationProvider();

private:
    LocationProviderAuthStatus getAuthorizationStatus() const;

    const std::shared_ptr<corelocation::CLLocationManager> locationManager_;
    LocationProviderAuthStatus authorizationStatus_ = LocationProviderAuthStatus::pending;
    std::weak_ptr<LocationProviderDelegate> delegate_;
};

}  // namespace qmutils
