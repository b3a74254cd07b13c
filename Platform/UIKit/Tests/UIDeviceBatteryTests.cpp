/*
 * Checks that the shared device reports a battery level of -1 unless monitoring is on and a level
 * has been set, and that turning monitoring off hides that level again.
 */
#include <gtest/gtest.h>

#include "Platform/UIKit/UIDevice.hpp"

using namespace uikit;

TEST(UIDeviceBattery, LevelIsKnownOnlyWhileMonitoringIsOn) {
    auto& device = UIDevice::currentDevice();
    EXPECT_FALSE(device.isBatteryMonitoringEnabled());
    EXPECT_EQ(device.batteryLevel(), -1.0f);

    device.setBatteryMonitoringEnabled(true);
    EXPECT_EQ(device.batteryLevel(), -1.0f) << "no battery on this machine until one is set";
    device.setBatteryLevel(0.5f);
    EXPECT_EQ(device.batteryLevel(), 0.5f);

    device.setBatteryMonitoringEnabled(false);
    EXPECT_EQ(device.batteryLevel(), -1.0f);
}
