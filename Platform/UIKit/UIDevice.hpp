#pragma once
// The device as the system reads it: interface idiom, system name and
// version, model, name, orientation and the identifier for vendor. It starts
// as a phone running "iOS" at the process's operating-system version, held
// upright; tests set what they need, and the host turns it with `rotate`. The
// identifier for vendor is generated once per sandbox and kept in the
// sandbox's Library folder, so it stays the same across launches.

#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/UUID.hpp"

namespace uikit {

enum class UIUserInterfaceIdiom : long { unspecified = -1, phone = 0, pad = 1, tv = 2, carPlay = 3, mac = 5 };

long rawValue(UIUserInterfaceIdiom idiom);
std::optional<UIUserInterfaceIdiom> userInterfaceIdiomFromRawValue(long raw);

/// How the device is held. The landscape cases name the side the device was turned to, so
/// the device's landscapeLeft shows the interface's landscapeRight and the reverse.
enum class UIDeviceOrientation : long {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 3,
    landscapeRight = 4,
    faceUp = 5,
    faceDown = 6,
};

long rawValue(UIDeviceOrientation orientation);
std::optional<UIDeviceOrientation> deviceOrientationFromRawValue(long raw);
/// The device orientation that shows an interface orientation (a UIInterfaceOrientation raw value);
/// unknown for any other value.
UIDeviceOrientation deviceOrientationShowingInterfaceOrientation(long interfaceOrientation);

class UIDevice {
public:
    static UIDevice& currentDevice();

    UIUserInterfaceIdiom userInterfaceIdiom() const;
    /// "iOS" unless set.
    std::string systemName() const;
    /// The set text, else the process's operating-system version as "<major>.<minor>[.<patch>]".
    std::string systemVersion() const;
    /// The set text, else "iPad" for the pad idiom and "iPhone" otherwise.
    std::string model() const;
    /// The set text, else the host name.
    std::string name() const;
    /// The set value, else the identifier stored in the sandbox (created on first use).
    /// Nothing only when set so, or when the sandbox cannot keep one.
    std::optional<foundation::UUID> identifierForVendor() const;

    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom);
    void setSystemName(std::optional<std::string> systemName);
    void setSystemVersion(std::optional<std::string> systemVersion);
    void setModel(std::optional<std::string> model);
    void setName(std::optional<std::string> name);
    /// Answers `identifier` (which may be nothing) from now on, until reset.
    void setIdentifierForVendor(std::optional<foundation::UUID> identifier);
    /// Goes back to the identifier stored in the sandbox.
    void resetIdentifierForVendor();

    /// Battery monitoring is off unless switched on.
    bool isBatteryMonitoringEnabled() const;
    void setBatteryMonitoringEnabled(bool enabled);
    /// The charge from 0.0 to 1.0 while monitoring is on, else -1.0 (unknown). This machine
    /// reports no battery, so the level is unknown unless set.
    float batteryLevel() const;
    void setBatteryLevel(std::optional<float> level);

    /// How the device is held: portrait unless set.
    UIDeviceOrientation orientation() const;
    /// The device was turned (tests and the host's `rotate`).
    void setOrientation(UIDeviceOrientation orientation);

    /// The file that keeps the identifier: "<Library>/identifierForVendor".
    static std::string identifierForVendorPath();

private:
    UIDevice() = default;
    mutable std::mutex mutex_;
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::phone;
    std::optional<std::string> systemName_;
    std::optional<std::string> systemVersion_;
    std::optional<std::string> model_;
    std::optional<std::string> name_;
    std::optional<std::optional<foundation::UUID>> identifierOverride_;
    bool batteryMonitoringEnabled_ = false;
    std::optional<float> batteryLevel_;
    UIDeviceOrientation orientation_ = UIDeviceOrientation::portrait;
};

}  // namespace uikit
