#pragma once
// The location singleton of the older screens: one location manager, the
// when-in-use permission, a "locate" action that waits for the permission to be
// settled, permission problems reported through handlers the application sets
// (which show its alerts), every permission decision reported as a tracking
// category, and forward and reverse geocoding.
//
// Main thread only, like the location manager's callbacks and the geocoder's
// answers; nothing is locked. "Always" counts as accepted wherever "when in use"
// does.
//
// The status last seen is kept in the standard user defaults under
// "LocationAuthorizationSettingChangeInteger", so a later launch can tell that
// the permission changed in the settings in between.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLGeocoder.hpp"
#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/CoreLocation/CLLocationManager.hpp"
#include "Platform/CoreLocation/CLPlacemark.hpp"
#include "Platform/Foundation/Function.hpp"
#include "QMCore/Classes/QMCConstants.hpp"

namespace qmcore {

class QMCLocationProvider : public corelocation::CLLocationManagerDelegate,
                            public std::enable_shared_from_this<QMCLocationProvider> {
public:
    using ActionBlock = std::function<void()>;
    /// Receives one of the kTrackingEventCategory… texts.
    using TrackingBlock = std::function<void(const std::string& category)>;
    /// Called exactly once, on the main thread, with a placemark or nothing.
    using PlacemarkCompletion = foundation::UniqueFunction<void(std::optional<corelocation::CLPlacemark>)>;

    /// The one provider, made on first use: best-for-navigation accuracy, itself
    /// as the manager's delegate, and updates started at once when the
    /// permission is already granted.
    static const std::shared_ptr<QMCLocationProvider>& sharedInstance();

    /// locationMonitoringWithAlert with alerts allowed.
    void locationMonitoringWithCompletion(ActionBlock completion);
    /// Runs `locationActionHandler` once the permission is settled: at once when
    /// granted (or when alerts are not allowed), after the user's first answer
    /// when undecided. With alerts allowed and no permission it runs the
    /// authorisation handler instead (nothing when services are off).
    void locationMonitoringWithAlert(bool showAlert, ActionBlock locationActionHandler);
    /// Stops updates, when location services are on.
    void stopLocationMonitoring();
    /// Reverse-geocodes the current location; the last placemark of the answer,
    /// or nothing (services off, no permission, a geocoding already running, no
    /// location yet, or a failed geocoding).
    void reverseGeoCodeLocationWithCompletionHandler(PlacemarkCompletion completionHandler);
    /// The first placemark found for `address`, or nothing when none is or on error.
    void geoCodeAddress(const std::string& address, PlacemarkCompletion completionHandler);

    bool checkIfLocationAuthorizationAccepted() const;
    /// True for every status but "not determined".
    bool checkIfLocationAuthorizationIsAlreadySet() const;
    void askForLocationAuthorization();
    void showLocationServiceAlert(bool show);
    void showLocationAuthorizationAlert(bool show);

    const std::shared_ptr<corelocation::CLLocationManager>& locationManager() const { return locationManager_; }
    /// True while the next status report is the user's first decision.
    bool initialLocationAuthorizationStatusTracking() const { return initialLocationAuthorizationStatusTracking_; }
    void setInitialLocationAuthorizationStatusTracking(bool tracking);
    /// The geocoder of the reverse geocoding in progress, or null.
    std::shared_ptr<corelocation::CLGeocoder> geoCoder() const { return geoCoder_; }
    void setGeoCoder(std::shared_ptr<corelocation::CLGeocoder> geoCoder);
    /// The location manager's newest fix.
    std::optional<corelocation::CLLocation> currentLocation() const;
    /// Whether the current monitoring request lets the handlers run.
    bool showAlertFlag() const { return showAlertFlag_; }
    void setShowAlertFlag(bool show);
    /// The action waiting for a permission decision.
    ActionBlock locationProviderLocateActionBlock() const { return locationProviderLocateActionBlock_; }
    void setLocationProviderLocateActionBlock(ActionBlock block);
    ActionBlock noLocationServiceHandler() const { return noLocationServiceHandler_; }
    void setNoLocationServiceHandler(ActionBlock handler);
    ActionBlock noLocationAuthorizationHandler() const { return noLocationAuthorizationHandler_; }
    void setNoLocationAuthorizationHandler(ActionBlock handler);
    TrackingBlock locationAuthorizationStatusTracking() const { return locationAuthorizationStatusTracking_; }
    void setLocationAuthorizationStatusTracking(TrackingBlock block);

    /// The platform reports the status when the provider becomes the manager's
    /// delegate and on every change.
    void locationManagerDidChangeAuthorizationStatus(corelocation::CLLocationManager& manager,
                                                     corelocation::CLAuthorizationStatus status) override;

    QMCLocationProvider(const QMCLocationProvider&) = delete;
    QMCLocationProvider& operator=(const QMCLocationProvider&) = delete;

private:
    QMCLocationProvider();

    const std::shared_ptr<corelocation::CLLocationManager> locationManager_;
    bool initialLocationAuthorizationStatusTracking_ = false;
    std::shared_ptr<corelocation::CLGeocoder> geoCoder_;
    bool showAlertFlag_ = false;
    ActionBlock locationProviderLocateActionBlock_;
    ActionBlock noLocationServiceHandler_;
    ActionBlock noLocationAuthorizationHandler_;
    TrackingBlock locationAuthorizationStatusTracking_;
};

}  // namespace qmcore
