#include "TervoNativeSDK/Source/Location/TervoNativeLocationTracker.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Timer.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeSDKInternal.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"

namespace tervonativesdk {

using corelocation::CLAuthorizationStatus;
using corelocation::CLLocation;
using corelocation::CLLocationManager;

namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<TervoNativeLocationTracker> instance;
    TervoNativeLocationTracker::EventSink sink;
};

Shared& shared() {
    static auto* state = new Shared();
    return *state;
}

bool isAuthorized(CLAuthorizationStatus status) {
    return status == CLAuthorizationStatus::authorizedAlways || status == CLAuthorizationStatus::authorizedWhenInUse;
}

/// A number, or a text that is wholly a number; anything else counts as absent.
std::optional<double> trackingConfigNumber(const foundation::Value* value) {
    if (!value) return std::nullopt;
    if (value->isNumber()) return value->asDouble();
    const std::string* text = value->asString();
    if (!text || text->empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double number = std::strtod(text->c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (errno == ERANGE || end == text->c_str() || *end != '\0' || !std::isfinite(number)) return std::nullopt;
    return number;
}

void storeSwitch(bool enabled) {
    foundation::UserDefaults::standardUserDefaults()->setBool(enabled, TervoNativeLocationTrackingEnabledKey);
}

}  // namespace

TervoNativeLocationTracker::~TervoNativeLocationTracker() = default;

std::shared_ptr<TervoNativeLocationTracker> TervoNativeLocationTracker::sharedInstance() {
    auto& state = shared();
    std::shared_ptr<TervoNativeLocationTracker> created;
    {
        std::lock_guard lock(state.mutex);
        if (state.instance) return state.instance;
        created = state.instance = std::shared_ptr<TervoNativeLocationTracker>(new TervoNativeLocationTracker());
    }
    const auto& center = foundation::NotificationCenter::defaultCenter();
    center->addObserver(created, &TervoNativeLocationTracker::appClosed,
                        std::string(uikit::UIApplicationDidEnterBackgroundNotification));
    center->addObserver(created, &TervoNativeLocationTracker::appClosed,
                        std::string(uikit::UIApplicationWillTerminateNotification));
    center->addObserver(created, &TervoNativeLocationTracker::appResumed,
                        std::string(uikit::UIApplicationWillEnterForegroundNotification));
    return created;
}

void TervoNativeLocationTracker::setEventSink(EventSink sink) {
    auto& state = shared();
    std::lock_guard lock(state.mutex);
    state.sink = std::move(sink);
}

void TervoNativeLocationTracker::prepare() { sharedInstance()->prepareInstance(); }

void TervoNativeLocationTracker::prepareInstance() {
    std::shared_ptr<CLLocationManager> manager;
    {
        std::lock_guard lock(mutex_);
        if (locationManager_) return;
        lastTrackedCoordinate_ = corelocation::kCLLocationCoordinate2DInvalid;
        trackingFrequency_ = TervoNativeLocationDefaultTrackingFrequency;
        manager = locationManager_ = CLLocationManager::create();
    }
    manager->setDistanceFilter(TervoNativeLocationDefaultDistanceFilter);
    manager->setDesiredAccuracy(TervoNativeLocationDefaultDesiredAccuracy);
    manager->setDelegate(weak_from_this());
}

void TervoNativeLocationTracker::setupWithConfigDictionary(const std::optional<foundation::Value::Dictionary>& config) {
    if (!config) return;
    auto tracker = sharedInstance();
    auto manager = tracker->locationManager();
    if (auto accuracy = trackingConfigNumber(config->find("accuracyTolerance")); accuracy && manager)
        manager->setDesiredAccuracy(*accuracy);
    if (auto distance = trackingConfigNumber(config->find("smallestDisplacement")); distance && manager)
        manager->setDistanceFilter(*distance);
    if (auto interval = trackingConfigNumber(config->find("intervalForSending")))
        tracker->setTrackingFrequency(*interval);
}

void TervoNativeLocationTracker::attemptStartTracking() {
    auto tracker = sharedInstance();
    {
        std::lock_guard lock(tracker->mutex_);
        if (tracker->trackingAttempted_) return;
        tracker->trackingAttempted_ = true;
    }
    if (tracker->maybeStartTrackingInstance()) logger()->logMessage("start location tracking on start");
}

void TervoNativeLocationTracker::enableLocationTracking() {
    if (TervoNative::isOptedOut()) return;
    auto tracker = sharedInstance();
    if (!tracker->isTrackingEnabledByCMP()) return;
    logger()->logMessage("%s", "+[TervoNativeLocationTracker enableLocationTracking]");
    storeSwitch(true);
    tracker->startTrackingInstance();
}

void TervoNativeLocationTracker::disableLocationTracking() {
    if (TervoNative::isOptedOut()) return;
    auto tracker = sharedInstance();
    logger()->logMessage("%s", "+[TervoNativeLocationTracker disableLocationTracking]");
    storeSwitch(false);
    tracker->stopTrackingInstance();
}

bool TervoNativeLocationTracker::isLocationTrackingEnabled() {
    return foundation::UserDefaults::standardUserDefaults()->boolForKey(TervoNativeLocationTrackingEnabledKey);
}

bool TervoNativeLocationTracker::maybeStartTracking() { return sharedInstance()->maybeStartTrackingInstance(); }

bool TervoNativeLocationTracker::maybeStartTrackingInstance() {
    if (!isLocationTrackingEnabled()) {
        logger()->logMessage("not tracking location: disabled");
        return false;
    }
    if (!isTrackingEnabledByCMP()) return false;
    if (isAuthorized(CLLocationManager::classAuthorizationStatus())) {
        startTrackingInstance();
        return true;
    }
    logger()->logMessage("not tracking location: unauthorized");
    return false;
}

void TervoNativeLocationTracker::startTracking() { sharedInstance()->startTrackingInstance(); }

void TervoNativeLocationTracker::startTrackingInstance() {
    if (isTimerRunning()) {
        logger()->logMessage("not starting location tracking: already started");
        return;
    }
    startTimer();
    logger()->logMessage("start location tracking");
    if (auto manager = locationManager()) manager->requestLocation();
}

void TervoNativeLocationTracker::stopTracking() { sharedInstance()->stopTrackingInstance(); }

void TervoNativeLocationTracker::stopTrackingInstance() {
    std::shared_ptr<foundation::Timer> timer;
    std::shared_ptr<CLLocationManager> manager;
    {
        std::lock_guard lock(mutex_);
        timer = std::exchange(trackTimer_, {}).lock();
        manager = locationManager_;
    }
    if (timer) timer->invalidate();
    if (manager) manager->stopUpdatingLocation();
}

void TervoNativeLocationTracker::setTrackingEnabledByCMP(bool enabled) {
    auto tracker = sharedInstance();
    {
        std::lock_guard lock(tracker->mutex_);
        tracker->isTrackingEnabledByCMP_ = enabled;
    }
    if (enabled)
        tracker->maybeStartTrackingInstance();
    else
        tracker->stopTrackingInstance();
}

void TervoNativeLocationTracker::destroy() {
    auto& state = shared();
    std::shared_ptr<TervoNativeLocationTracker> instance;
    {
        std::lock_guard lock(state.mutex);
        instance = std::move(state.instance);
    }
    if (!instance) return;
    instance->stopTrackingInstance();
    foundation::NotificationCenter::defaultCenter()->removeObserver(instance);
}

std::shared_ptr<CLLocationManager> TervoNativeLocationTracker::locationManager() const {
    std::lock_guard lock(mutex_);
    return locationManager_;
}

std::shared_ptr<foundation::Timer> TervoNativeLocationTracker::trackTimer() const {
    std::lock_guard lock(mutex_);
    auto timer = trackTimer_.lock();
    return timer && timer->isValid() ? timer : nullptr;
}

bool TervoNativeLocationTracker::isTimerRunning() const { return trackTimer() != nullptr; }

double TervoNativeLocationTracker::trackingFrequency() const {
    std::lock_guard lock(mutex_);
    return trackingFrequency_;
}

corelocation::CLLocationCoordinate2D TervoNativeLocationTracker::lastTrackedCoordinate() const {
    std::lock_guard lock(mutex_);
    return lastTrackedCoordinate_;
}

bool TervoNativeLocationTracker::trackingAttempted() const {
    std::lock_guard lock(mutex_);
    return trackingAttempted_;
}

bool TervoNativeLocationTracker::isTrackingEnabledByCMP() const {
    std::lock_guard lock(mutex_);
    return isTrackingEnabledByCMP_;
}

void TervoNativeLocationTracker::trackLocation(const std::optional<CLLocation>& location) {
    if (!location) {
        logger()->logMessage("location unavailable");
        return;
    }
    const auto coordinate = location->coordinate();
    if (location->horizontalAccuracy() < 0 || !corelocation::CLLocationCoordinate2DIsValid(coordinate)) return;
    std::shared_ptr<CLLocationManager> manager;
    {
        std::lock_guard lock(mutex_);
        if (coordinate == lastTrackedCoordinate_) return;
        manager = locationManager_;
    }
    bool isFullAccuracy = true;
    if (foundation::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({14, 0, 0}) && manager)
        isFullAccuracy = manager->accuracyAuthorization() != corelocation::CLAccuracyAuthorization::reducedAccuracy;
    send(foundation::Value::Dictionary{{"lat", coordinate.latitude},
                                       {"lon", coordinate.longitude},
                                       {"accuracy", location->horizontalAccuracy()},
                                       {"isFullAccuracy", isFullAccuracy}});
    std::lock_guard lock(mutex_);
    lastTrackedCoordinate_ = coordinate;
}

void TervoNativeLocationTracker::send(const foundation::Value::Dictionary& payload) {
    EventSink sink;
    {
        auto& state = shared();
        std::lock_guard lock(state.mutex);
        sink = state.sink;
    }
    const std::string topic(TervoNativeLocationTopic);
    if (sink)
        sink(topic, payload);
    else
        TervoNative::trackEventWithTopic(topic, payload);
}

void TervoNativeLocationTracker::startTimer() {
    std::weak_ptr<TervoNativeLocationTracker> weak = weak_from_this();
    const double period = trackingFrequency();
    auto timer = foundation::Timer::create(period, true, [weak](foundation::Timer&) {
        if (auto tracker = weak.lock())
            if (auto manager = tracker->locationManager()) manager->requestLocation();
    });
    timer->setTolerance(period / 10);
    {
        std::lock_guard lock(mutex_);
        trackTimer_ = timer;
    }
    // The settings may arrive on a background queue; sampling always runs on the main loop.
    foundation::RunLoop::main().addTimer(timer);
}

void TervoNativeLocationTracker::setTrackingFrequency(double trackingFrequency) {
    std::shared_ptr<foundation::Timer> running;
    {
        std::lock_guard lock(mutex_);
        if (trackingFrequency == trackingFrequency_) return;
        trackingFrequency_ = trackingFrequency;
        running = trackTimer_.lock();
    }
    if (!running || !running->isValid()) return;
    logger()->logMessage("restart location timer");
    running->invalidate();
    startTimer();
}

void TervoNativeLocationTracker::appClosed() {
    const bool enabled = isLocationTrackingEnabled();
    if (enabled && isTrackingEnabledByCMP()) {
        auto manager = locationManager();
        trackLocation(manager ? manager->location() : std::nullopt);
    }
    if (enabled) stopTrackingInstance();
}

void TervoNativeLocationTracker::appResumed() {
    if (maybeStartTrackingInstance()) logger()->logMessage("start location tracking on resume");
}

void TervoNativeLocationTracker::locationManagerDidChangeAuthorizationStatus(CLLocationManager&,
                                                                             CLAuthorizationStatus status) {
    if (isAuthorized(status)) {
        if (!isTimerRunning() && trackingAttempted() && isLocationTrackingEnabled() && isTrackingEnabledByCMP())
            startTrackingInstance();
    } else if (status == CLAuthorizationStatus::restricted || status == CLAuthorizationStatus::denied) {
        if (isTimerRunning()) stopTrackingInstance();
    }
}

void TervoNativeLocationTracker::locationManagerDidUpdateLocations(CLLocationManager&,
                                                                   const std::vector<CLLocation>& locations) {
    trackLocation(locations.empty() ? std::nullopt : std::optional<CLLocation>(locations.back()));
}

void TervoNativeLocationTracker::locationManagerDidFailWithError(CLLocationManager& manager,
                                                                 const foundation::ErrorPtr& error) {
    logger()->logMessage("tracking last available location due to error: %@",
                         error ? error->localizedDescription() : std::string("(null)"));
    trackLocation(manager.location());
}

}  // namespace tervonativesdk
