#pragma once
// A snapshot of the device and the application (storage, screen, system,
// carrier, locale, identifiers, a jailbreak probe) and its JSON form, the
// payload of the device-information event. The SDK always takes a fresh
// snapshot; nothing stores one.
//
// Values this machine does not have come from the platform stand-ins and their
// defaults: no battery (-1), no cellular service (no carrier, no cellular
// reachability), no "en0" interface (no Wi-Fi).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Value.hpp"
#include "TervoNativeSDK/Source/JSONSerialization/TervoNativeJSONObject.hpp"

namespace foundation {
class NSKeyedArchiver;
class NSKeyedUnarchiver;
}  // namespace foundation

namespace tervonativesdk {

inline constexpr std::string_view TervoNativeDeviceInfoDiskTotalStorageInBytesKey = "storage";
inline constexpr std::string_view TervoNativeDeviceInfoDiskLeftStorageInBytesKey = "storage_left";
inline constexpr std::string_view TervoNativeDeviceInfoBundleIdentifierKey = "package";
inline constexpr std::string_view TervoNativeDeviceInfoTimeZoneKey = "timezone";
inline constexpr std::string_view TervoNativeDeviceInfoLocaleKey = "locale";
inline constexpr std::string_view TervoNativeDeviceInfoPhoneCarrierKey = "operator";
inline constexpr std::string_view TervoNativeDeviceInfoScreenWidthKey = "width";
inline constexpr std::string_view TervoNativeDeviceInfoScreenHeightKey = "height";
inline constexpr std::string_view TervoNativeDeviceInfoScreenDensityKey = "density";
inline constexpr std::string_view TervoNativeDeviceInfoIsJailbrokenKey = "rooted";
inline constexpr std::string_view TervoNativeDeviceInfoCPUCoresKey = "cores";
inline constexpr std::string_view TervoNativeDeviceInfoAdvertisingIdentifierKey = "advertisingId";
inline constexpr std::string_view TervoNativeDeviceInfoVendorIdentifierKey = "idfv";
inline constexpr std::string_view TervoNativeDeviceInfoGAClientIDKey = "gaCid";
inline constexpr std::string_view TervoNativeDeviceInfoDeviceInfoKey = "deviceInfo";
inline constexpr std::string_view TervoNativeDeviceInfoModelKey = "model";
inline constexpr std::string_view TervoNativeDeviceInfoHardwareModelKey = "hardwareModel";
inline constexpr std::string_view TervoNativeDeviceInfoOSDetailsKey = "osDetails";
inline constexpr std::string_view TervoNativeDeviceInfoSystemNameKey = "systemName";
inline constexpr std::string_view TervoNativeDeviceInfoSystemVersionKey = "systemVersion";
inline constexpr std::string_view TervoNativeDeviceInfoSystemFullNameKey = "systemFullName";
inline constexpr std::string_view TervoNativeDeviceInfoSystemFullVersionKey = "systemFullVersion";
inline constexpr std::string_view TervoNativeDeviceInfoInterfaceIdiomKey = "interfaceIdiom";
inline constexpr std::string_view TervoNativeDeviceInfoBatteryLevelKey = "batteryLevel";
inline constexpr std::string_view TervoNativeDeviceInfoIsRetinaKey = "isRetina";
inline constexpr std::string_view TervoNativeDeviceInfoHasActiveWLANKey = "hasActiveWLAN";
inline constexpr std::string_view TervoNativeDeviceInfoHasActiveWWANKey = "hasActiveWWAN";

struct TervoNativeDeviceInfo : TervoNativeJSONObject {
    std::optional<std::uint64_t> diskStorage;
    std::optional<std::uint64_t> diskStorageLeft;
    std::optional<std::string> bundleIdentifier;
    std::string systemName;
    std::string systemVersion;
    std::string systemFullName;
    std::string systemFullVersion;
    std::string model;
    std::optional<std::string> interfaceIdiom;
    float batteryLevel = -1.0f;
    std::string hardwareModel;
    std::string timeZone;
    std::string locale;
    std::optional<std::string> phoneCarrier;
    double screenWidth = 0;
    double screenHeight = 0;
    double screenScale = 0;
    bool isJailbroken = false;
    bool isRetina = false;
    std::uint32_t numberOfCPUCores = 0;
    std::optional<std::string> gaClientID;
    bool hasActiveWLAN = false;
    bool hasActiveWWAN = false;
    std::optional<std::string> idfv;

    /// A new, filled snapshot.
    static std::shared_ptr<TervoNativeDeviceInfo> currentDeviceInfo();

    /// One reader per source, as the snapshot uses them.
    struct Reader {
        /// Attributes of the file system that holds the documents folder; none when unreadable.
        static std::optional<foundation::FileSystemAttributes> fileSystemAttributes();
        static std::optional<std::uint64_t> diskStorage();
        static std::optional<std::uint64_t> diskStorageLeft();
        /// None for the unspecified idiom; "iPhone", "iPad", "Apple TV", "CarPlay"; else the raw value.
        static std::optional<std::string> interfaceIdiom();
        /// Switches battery monitoring on for the reading and off again; -1 when unknown.
        static float batteryLevel();
        /// The machine field of the uname record.
        static std::string hardwareModel();
        static double screenWidth();
        static double screenHeight();
        static bool isRetina();
        static std::uint32_t numberOfCPUCores();
        /// "<daylight-saving name> (<identifier>)" of the local zone.
        static std::string timeZone();
        /// "<language>_<country>" of the current locale, or the language alone.
        static std::string locale();
        /// From 12.0 on the distinct carrier names of all subscriptions joined by ";"; before,
        /// the carrier name of the one subscription. None without cellular service.
        static std::optional<std::string> phoneCarrier();
    };

    /// The event payload: every device key, with null where a value is missing.
    foundation::Value::Dictionary zba_jsonDictionary() const override;

    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const;
    static std::shared_ptr<TervoNativeDeviceInfo> initWithCoder(foundation::NSKeyedUnarchiver& coder);
};

}  // namespace tervonativesdk
