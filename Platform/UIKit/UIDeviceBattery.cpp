#include "Platform/UIKit/UIDevice.hpp"

namespace uikit {

bool UIDevice::isBatteryMonitoringEnabled() const {
    std::lock_guard lock(mutex_);
    return batteryMonitoringEnabled_;
}

void UIDevice::setBatteryMonitoringEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    batteryMonitoringEnabled_ = enabled;
}

float UIDevice::batteryLevel() const {
    std::lock_guard lock(mutex_);
    if (!batteryMonitoringEnabled_ || !batteryLevel_) return -1.0f;
    return *batteryLevel_;
}

void UIDevice::setBatteryLevel(std::optional<float> level) {
    std::lock_guard lock(mutex_);
    batteryLevel_ = level;
}

}  // namespace uikit
