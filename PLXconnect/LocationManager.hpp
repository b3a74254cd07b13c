#pragma once
// Samples the device position once the SDK has registered, uploads the newest
// usable fix (at most 75 m uncertain, less than 4 s old), skips a position
// equal to the last one handed over, sends it again every 300 s, and after
// each successful upload fetches the targeting keywords twice (0.5 s and
// 2.5 s later). It pauses in the background; "DidInitialize" restarts it.
//
// It never asks for location permission itself and scans only with one the
// application holds. Everything runs on the main thread.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "PLXconnect/RequestError.hpp"
#include "PLXconnect/RequestModel.hpp"
#include "PLXconnect/ResponseModel.hpp"
#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/CoreLocation/CLLocationManager.hpp"
#include "Platform/Foundation/Timer.hpp"

namespace plxconnect {

class LocationManager : public corelocation::CLLocationManagerDelegate,
                        public std::enable_shared_from_this<LocationManager> {
public:
    /// Posted without sender for every batch of fixes; user info "location" holds
    /// the batch (std::vector<CLLocation>).
    static constexpr std::string_view didUpdateLocationsNotification = "didUpdateLocations";
    /// The age below which a usable fix is uploaded.
    static constexpr foundation::TimeInterval maximumUploadAge = 4.0;
    /// Delay of a retry while the SDK is not initialised.
    static constexpr foundation::TimeInterval retryDelay = 2.0;
    static constexpr foundation::TimeInterval firstKeywordsDelay = 0.5;
    static constexpr foundation::TimeInterval secondKeywordsDelay = 2.0;

    static const std::shared_ptr<LocationManager>& shared();

    /// The largest horizontal uncertainty of a usable fix, in metres (75).
    double kMinHorizontalAccuracy() const { return kMinHorizontalAccuracy_; }
    void setKMinHorizontalAccuracy(double metres) { kMinHorizontalAccuracy_ = metres; }
    /// The greatest age of a usable fix, in seconds (60).
    double kFilterTime() const { return kFilterTime_; }
    void setKFilterTime(double seconds) { kFilterTime_ = seconds; }
    /// What the next upload sends.
    const std::optional<corelocation::CLLocation>& lastKnownLocation() const { return lastKnownLocation_; }
    void setLastKnownLocation(std::optional<corelocation::CLLocation> location) {
        lastKnownLocation_ = std::move(location);
    }
    /// Kept for the host; the SDK never sets it.
    const std::optional<corelocation::CLLocation>& lastUploadedLocation() const { return lastUploadedLocation_; }
    void setLastUploadedLocation(std::optional<corelocation::CLLocation> location) {
        lastUploadedLocation_ = std::move(location);
    }

    double kDesiredAccuracyMeters() const { return kDesiredAccuracyMeters_; }
    double kDistanceFilterMeters() const { return kDistanceFilterMeters_; }
    /// The period of the re-send timer, in seconds (300).
    double minutesInterval() const { return minutesInterval_; }
    const std::shared_ptr<foundation::Timer>& locationSendTimer() const { return locationSendTimer_; }
    const std::shared_ptr<corelocation::CLLocationManager>& locationManager() const { return locationManager_; }
    /// The payload last handed to the network manager for upload.
    const std::optional<PayloadModel>& lastUploadedPayload() const { return lastUploadedPayload_; }

    /// Location services are on and the permission is "always" or "when in use";
    /// writes what it found to standard output.
    bool isLocationEnabled() const;
    /// Asks for "always" permission; the SDK itself never does.
    void requestLocationPermissions();

    void locationManagerDidUpdateLocations(corelocation::CLLocationManager& manager,
                                           const std::vector<corelocation::CLLocation>& locations) override;
    void locationManagerDidChangeAuthorization(corelocation::CLLocationManager& manager) override;

    /// Starts (or restarts) scanning and the re-send timer, or stops both without permission.
    void observeLocations();
    /// Uploads the last known (or custom) position unless it equals the last one
    /// handed over; retries every 2 s while the SDK is not initialised.
    void uploadLocation(bool isRetrying);
    void pauseLocationScanningAndUploading();
    /// The timer's action: forgets the last payload and uploads again.
    void resetLastUploadedPayloadAndUploadNewLocation();

private:
    LocationManager();
    void start();
    void uploadCompleted();
    void fetchKeywords(bool scheduleSecond);
    static void keywordsCompleted(const std::optional<ResponseModel>& response,
                                  const std::optional<RequestError>& error);

    double kMinHorizontalAccuracy_ = 75;
    double kFilterTime_ = 60;
    std::optional<corelocation::CLLocation> lastKnownLocation_;
    std::optional<corelocation::CLLocation> lastUploadedLocation_;
    double kDesiredAccuracyMeters_ = corelocation::kCLLocationAccuracyBest;
    double kDistanceFilterMeters_ = 75;
    double minutesInterval_ = 300;
    std::shared_ptr<foundation::Timer> locationSendTimer_;
    std::shared_ptr<corelocation::CLLocationManager> locationManager_;
    std::optional<PayloadModel> lastUploadedPayload_;
    // One retry chain at a time: set while a retry waits.
    bool retryPending_ = false;
};

}  // namespace plxconnect
