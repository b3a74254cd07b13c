#pragma once
// Samples the device position at a fixed period while the application is in
// the foreground and sends each new position as a "location" event on the
// default endpoint. Sampling runs only while the host's persisted switch, the
// consent for precise geolocation and the platform's permission all allow it;
// the SDK never asks for the permission itself.
//
// One shared instance, reached through the class methods. It is meant for the
// main thread (lifecycle notifications and location callbacks arrive there);
// the settings calls may come from another thread, so the timer always goes on
// the main run loop and a short lock guards the fields. Nothing is called
// while the lock is held.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/CoreLocation/CLLocationManager.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {
class Timer;
}

namespace tervonativesdk {

/// The standard user-defaults key of the host's switch; absent reads as off.
inline constexpr std::string_view TervoNativeLocationTrackingEnabledKey =
    "ch.velmar.data-analytics.TervoNativeSDK.location.enabled.key";
inline constexpr std::string_view TervoNativeLocationTopic = "location";

inline constexpr double TervoNativeLocationDefaultDesiredAccuracy = 2000;  // metres
inline constexpr double TervoNativeLocationDefaultDistanceFilter = 100;    // metres
inline constexpr double TervoNativeLocationDefaultTrackingFrequency = 60;  // seconds

class TervoNativeLocationTracker : public corelocation::CLLocationManagerDelegate,
                                   public std::enable_shared_from_this<TervoNativeLocationTracker> {
public:
    /// Where positions go: topic and payload. The facade's event path unless replaced.
    using EventSink = std::function<void(const std::string& topic, const foundation::Value::Dictionary& payload)>;

    /// Made on first use (consent on, observing the application's lifecycle); a fresh one after destroy.
    static std::shared_ptr<TervoNativeLocationTracker> sharedInstance();
    /// Replaces where positions go (null: the facade's event path again).
    static void setEventSink(EventSink sink);

    /// Without a location manager: invalid last coordinate, period 60 s, and a manager with
    /// distance filter 100 m, desired accuracy 2000 m and the instance as delegate.
    static void prepare();
    /// Applies "accuracyTolerance", "smallestDisplacement" (to an existing manager) and
    /// "intervalForSending" (the period); values that are neither numbers nor numeric texts count as absent.
    static void setupWithConfigDictionary(const std::optional<foundation::Value::Dictionary>& config);
    /// Only the first call acts: marks the attempt and starts sampling when allowed.
    static void attemptStartTracking();
    /// Unless opted out and only with consent: stores the switch as on and starts sampling.
    static void enableLocationTracking();
    /// Unless opted out: stores the switch as off and stops sampling.
    static void disableLocationTracking();
    static bool isLocationTrackingEnabled();
    /// Starts sampling when the switch, the consent and the permission allow it; says whether it did.
    static bool maybeStartTracking();
    static void startTracking();
    static void stopTracking();
    /// Consent for precise geolocation: on tries to start sampling, off stops it.
    static void setTrackingEnabledByCMP(bool enabled);
    /// Stops sampling and discards the shared instance (when there is one).
    static void destroy();

    std::shared_ptr<corelocation::CLLocationManager> locationManager() const;
    /// The sampling timer while sampling runs.
    std::shared_ptr<foundation::Timer> trackTimer() const;
    double trackingFrequency() const;
    corelocation::CLLocationCoordinate2D lastTrackedCoordinate() const;
    bool trackingAttempted() const;
    bool isTrackingEnabledByCMP() const;

    /// Sends one position unless it is absent (logged), invalid or the last one sent.
    void trackLocation(const std::optional<corelocation::CLLocation>& location);
    /// A repeating timer on the main run loop asking for one position per tick.
    void startTimer();
    /// Stores a new period; a running timer restarts with it.
    void setTrackingFrequency(double trackingFrequency);
    /// The application entered the background or will terminate.
    void appClosed();
    /// The application will enter the foreground.
    void appResumed();

    void locationManagerDidChangeAuthorizationStatus(corelocation::CLLocationManager& manager,
                                                     corelocation::CLAuthorizationStatus status) override;
    void locationManagerDidUpdateLocations(corelocation::CLLocationManager& manager,
                                           const std::vector<corelocation::CLLocation>& locations) override;
    void locationManagerDidFailWithError(corelocation::CLLocationManager& manager,
                                         const foundation::ErrorPtr& error) override;

    ~TervoNativeLocationTracker() override;
    TervoNativeLocationTracker(const TervoNativeLocationTracker&) = delete;
    TervoNativeLocationTracker& operator=(const TervoNativeLocationTracker&) = delete;

private:
    // Only sharedInstance makes one: the location manager's delegate is a weak reference to it.
    TervoNativeLocationTracker() = default;

    void prepareInstance();
    bool maybeStartTrackingInstance();
    void startTrackingInstance();
    void stopTrackingInstance();
    bool isTimerRunning() const;
    void send(const foundation::Value::Dictionary& payload);

    mutable std::mutex mutex_;
    std::shared_ptr<corelocation::CLLocationManager> locationManager_;
    std::weak_ptr<foundation::Timer> trackTimer_;
    double trackingFrequency_ = TervoNativeLocationDefaultTrackingFrequency;
    corelocation::CLLocationCoordinate2D lastTrackedCoordinate_ = corelocation::kCLLocationCoordinate2DInvalid;
    bool trackingAttempted_ = false;
    bool isTrackingEnabledByCMP_ = true;
};

}  // namespace tervonativesdk
