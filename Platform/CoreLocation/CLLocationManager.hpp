#pragma once
// The location manager: the application's authorisation, permission requests,
// location updates and the delegate that hears of them.
//
// Nothing on this machine produces real fixes or permission answers: the
// process-wide CLLocationSource (CLLocationSource.hpp) holds the device's state
// and is driven by tests and by the application's host.
//
// Every delegate call runs on the main queue, posted (never made inside the
// call that caused it), and finds the delegate at delivery time: a delegate
// released or replaced in between is not called. The manager holds its delegate
// weakly. Authorisation is reported, in both the newer form (without status) and
// the older form (with the status), when a delegate is set and whenever the
// source's status changes; each delegate overrides the form it uses.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/Foundation/Error.hpp"

namespace corelocation {

/// The application's permission. It holds any 32-bit code the source reports;
/// values outside the cases are possible and must be handled by readers.
enum class CLAuthorizationStatus : std::int32_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4,
};

constexpr std::int32_t rawValue(CLAuthorizationStatus status) { return static_cast<std::int32_t>(status); }
/// The case with that code, or nothing for a code outside the cases.
std::optional<CLAuthorizationStatus> authorizationStatusFromRawValue(std::int32_t raw);

/// Whether fixes are precise or only approximate.
enum class CLAccuracyAuthorization : long { fullAccuracy = 0, reducedAccuracy = 1 };

class CLLocationManager;

/// Every operation is optional: the defaults do nothing.
class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;
    /// Newer form; read the status from the manager.
    virtual void locationManagerDidChangeAuthorization(CLLocationManager& manager);
    /// Older form, with the status of the report.
    virtual void locationManagerDidChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status);
    /// One batch of fixes, oldest first; the last is the newest.
    virtual void locationManagerDidUpdateLocations(CLLocationManager& manager,
                                                   const std::vector<CLLocation>& locations);
    virtual void locationManagerDidFailWithError(CLLocationManager& manager, const foundation::ErrorPtr& error);
};

class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
public:
    /// A manager with the platform's defaults: best accuracy, no distance filter,
    /// no delegate, not updating.
    static std::shared_ptr<CLLocationManager> create();

    CLLocationManager(const CLLocationManager&) = delete;
    CLLocationManager& operator=(const CLLocationManager&) = delete;

    /// The application's permission (the class-level reading).
    static CLAuthorizationStatus classAuthorizationStatus();
    /// Whether location services are switched on for the device.
    static bool locationServicesEnabled();

    /// The application's permission, as this manager reads it (same value as the class-level one).
    CLAuthorizationStatus authorizationStatus() const;
    CLAccuracyAuthorization accuracyAuthorization() const;

    std::shared_ptr<CLLocationManagerDelegate> delegate() const;
    /// Held weakly. Setting a live delegate posts an authorisation report to it.
    void setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate);

    CLLocationAccuracy desiredAccuracy() const;
    void setDesiredAccuracy(CLLocationAccuracy accuracy);
    /// Stored for the reader; the source delivers every fix as it is given.
    CLLocationDistance distanceFilter() const;
    void setDistanceFilter(CLLocationDistance distance);

    /// The newest fix this manager received, or nothing before the first.
    std::optional<CLLocation> location() const;

    /// Ask for permission while in use / at all times. The source records each
    /// request; the answer comes as a change of the source's status.
    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();

    /// Fixes reach the manager from start until stop, while location services
    /// are on and the permission is "always" or "when in use".
    void startUpdatingLocation();
    void stopUpdatingLocation();
    /// One fix: the newest of the next batch (or the next failure), then the request ends.
    void requestLocation();

private:
    friend class CLLocationSource;
    CLLocationManager() = default;

    void postAuthorizationReport(CLAuthorizationStatus status);
    void postLocations(std::vector<CLLocation> locations);
    void postFailure(foundation::ErrorPtr error);
    bool wantsFixes() const;

    mutable std::mutex mutex_;
    std::weak_ptr<CLLocationManagerDelegate> delegate_;
    CLLocationAccuracy desiredAccuracy_ = kCLLocationAccuracyBest;
    CLLocationDistance distanceFilter_ = kCLDistanceFilterNone;
    std::optional<CLLocation> location_;
    bool updating_ = false;
    bool oneShotRequested_ = false;
};

}  // namespace corelocation
