#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

#include <mutex>
#include <utility>

#include "Platform/Foundation/Exception.hpp"

namespace quelmodal {

namespace {

struct TrackingSlot {
    std::mutex mutex;
    std::shared_ptr<QMDTrackingServiceInterface> implementation;
};

TrackingSlot& trackingSlot() {
    static auto* slot = new TrackingSlot();
    return *slot;
}

}  // namespace

std::shared_ptr<QMDTrackingServiceInterface> QMDTracking::shared() {
    auto& slot = trackingSlot();
    std::lock_guard lock(slot.mutex);
    return slot.implementation;
}

void QMDTracking::setShared(std::shared_ptr<QMDTrackingServiceInterface> implementation) {
    auto& slot = trackingSlot();
    std::shared_ptr<QMDTrackingServiceInterface> previous;
    {
        std::lock_guard lock(slot.mutex);
        previous = std::exchange(slot.implementation, std::move(implementation));
    }
    // The previous implementation goes away outside the lock.
}

void QMDTracking::trackToGtmForEvent(const std::string&, const foundation::ValueDictionary&) {
    foundation::fatalError("");
}
void QMDTracking::logToCrashlytics(const std::string&) { foundation::fatalError(""); }
void QMDTracking::logNonFatalToCrashlytics(const foundation::ErrorPtr&) { foundation::fatalError(""); }
void QMDTracking::logToCrashlyticsQmError(const foundation::ErrorPtr&) { foundation::fatalError(""); }
void QMDTracking::logNonFatalToCrashlyticsQmError(const foundation::ErrorPtr&) { foundation::fatalError(""); }

}  // namespace quelmodal
