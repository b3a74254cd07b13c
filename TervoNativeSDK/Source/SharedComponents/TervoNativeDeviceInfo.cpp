/*
 * Collects facts about the device and the app and turns them into an event payload.
 * currentDeviceInfo fills a new object, largely through the static Reader functions, which ask the
 * platform afresh on each call and keep nothing; zba_jsonDictionary then nests the fields into
 * dictionaries. An optional field without a value stays empty until that step and becomes null
 * there, so the payload has the same keys on every device. encodeWithCoder and initWithCoder form
 * a separate path, which works only while both use the same key strings.
 */
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeDeviceInfo.hpp"

#include <set>

#include "Platform/CoreTelephony/CTTelephonyNetworkInfo.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/Foundation/Uname.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "TervoNativeSDK/Source/SharedComponents/UIDevice+TervoNative.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"

namespace tervonativesdk {

using foundation::Value;

namespace {

// Keeps a key present when its value is missing: an empty optional becomes the null Value instead
// of being left out.
template <class T>
Value orNull(const std::optional<T>& value) {
    return value ? Value(*value) : Value();
}

// The general template has no body, so a call with a type other than the two specialised below
// fails when linking. Narrower types have to go through one of these and a cast, as
// numberOfCPUCores does.
template <class T>
std::optional<T> numberAs(const Value& value);
template <>
std::optional<std::uint64_t> numberAs(const Value& value) {
    return value.asUInt64();
}
template <>
std::optional<double> numberAs(const Value& value) {
    return value.asDouble();
}

}  // namespace

// MARK: Readers

std::optional<foundation::FileSystemAttributes> TervoNativeDeviceInfo::Reader::fileSystemAttributes() {
    auto attributes =
        foundation::FileManager::defaultManager().attributesOfFileSystem(foundation::Sandbox::documentsDirectory());
    // The error itself is dropped; callers learn only that no attributes could be read, and both
    // disk readers pass that on as an empty result.
    if (!attributes) return std::nullopt;
    return attributes.value();
}

std::optional<std::uint64_t> TervoNativeDeviceInfo::Reader::diskStorage() {
    auto attributes = fileSystemAttributes();
    if (!attributes) return std::nullopt;
    return attributes->systemSize;
}

// Reads the attributes again instead of sharing those of diskStorage, so the total and the free
// size in one snapshot come from two separate reads.
std::optional<std::uint64_t> TervoNativeDeviceInfo::Reader::diskStorageLeft() {
    auto attributes = fileSystemAttributes();
    if (!attributes) return std::nullopt;
    return attributes->systemFreeSize;
}

std::optional<std::string> TervoNativeDeviceInfo::Reader::interfaceIdiom() {
    switch (uikit::UIDevice::currentDevice().userInterfaceIdiom()) {
        case uikit::UIUserInterfaceIdiom::unspecified:
            return std::nullopt;
        case uikit::UIUserInterfaceIdiom::phone:
            return "iPhone";
        case uikit::UIUserInterfaceIdiom::pad:
            return "iPad";
        case uikit::UIUserInterfaceIdiom::tv:
            return "Apple TV";
        case uikit::UIUserInterfaceIdiom::carPlay:
            return "CarPlay";
        default:
            // An idiom without a name above is reported as its number in decimal text, so a raw
            // value of 5 gives "5" and new device kinds can still be told apart.
            return std::to_string(uikit::rawValue(uikit::UIDevice::currentDevice().userInterfaceIdiom()));
    }
}

float TervoNativeDeviceInfo::Reader::batteryLevel() {
    auto& device = uikit::UIDevice::currentDevice();
    // UIKit reports a level of -1 while monitoring is off, so it has to be switched on before the
    // reading.
    device.setBatteryMonitoringEnabled(true);
    float level = device.batteryLevel();
    device.setBatteryMonitoringEnabled(false);
    return level;
}

std::string TervoNativeDeviceInfo::Reader::hardwareModel() { return foundation::UnameInfo::current().machine; }

// nativeBounds is measured in physical pixels and fixed to the portrait orientation, so width and
// height don't swap when the device is turned.
double TervoNativeDeviceInfo::Reader::screenWidth() { return uikit::UIScreen::mainScreen().nativeBounds().size.width; }

double TervoNativeDeviceInfo::Reader::screenHeight() {
    return uikit::UIScreen::mainScreen().nativeBounds().size.height;
}

// A scale of 1 means one pixel per point; 2x and 3x screens both count as Retina.
bool TervoNativeDeviceInfo::Reader::isRetina() { return uikit::UIScreen::mainScreen().scale() > 1.0; }

std::uint32_t TervoNativeDeviceInfo::Reader::numberOfCPUCores() {
    return foundation::ProcessInfo::processInfo().processorCount();
}

std::string TervoNativeDeviceInfo::Reader::timeZone() {
    foundation::TimeZone zone = foundation::TimeZone::current();
    // The daylight-saving name is requested in winter too, so the text for a zone doesn't change
    // with the season. Without a name the result starts with the space: " (UTC)" for the
    // identifier "UTC".
    std::string name =
        zone.localizedName(foundation::TimeZone::NameStyle::daylightSaving, foundation::Locale()).value_or("");
    return name + " (" + zone.identifier() + ")";
}

std::string TervoNativeDeviceInfo::Reader::locale() {
    foundation::Locale current = foundation::Locale::current();
    std::string language = current.languageCode().value_or("");
    // Language "de" with region "CH" gives "de_CH", and without a region just "de". A missing
    // language counts as empty text, so region "CH" alone gives "_CH".
    if (auto country = current.regionCode()) return language + "_" + *country;
    return language;
}

std::optional<std::string> TervoNativeDeviceInfo::Reader::phoneCarrier() {
    coretelephony::CTTelephonyNetworkInfo info;
    // The call that returns a carrier for each subscription exists from iOS 12 on; older systems
    // can be asked for a single carrier only.
    if (!foundation::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({12, 0, 0})) {
        auto carrier = info.subscriberCellularProvider();
        if (!carrier) return std::nullopt;
        return carrier->carrierName;
    }
    auto providers = info.serviceSubscriberCellularProviders();
    if (!providers) return std::nullopt;
    std::set<std::string> seen;
    std::string joined;
    for (const auto& [service, carrier] : *providers) {
        // insert reports false for a name already seen, so two subscriptions with the same carrier
        // yield one entry: "A", "B", "A" becomes "A;B". Carriers without a name are skipped before
        // the set is touched.
        if (!carrier.carrierName || !seen.insert(*carrier.carrierName).second) continue;
        if (!joined.empty()) joined += ";";
        joined += *carrier.carrierName;
    }
    // When there are subscriptions but none has a carrier name, this is an empty text, not an
    // absent value, and reaches the payload as "" instead of null.
    return joined;
}

// MARK: Snapshot

std::shared_ptr<TervoNativeDeviceInfo> TervoNativeDeviceInfo::currentDeviceInfo() {
    auto info = std::make_shared<TervoNativeDeviceInfo>();
    const auto& device = uikit::UIDevice::currentDevice();
    info->diskStorage = Reader::diskStorage();
    info->diskStorageLeft = Reader::diskStorageLeft();
    info->bundleIdentifier = foundation::Bundle::mainBundle()->bundleIdentifier();
    info->interfaceIdiom = Reader::interfaceIdiom();
    info->batteryLevel = Reader::batteryLevel();
    info->hardwareModel = Reader::hardwareModel();
    info->timeZone = Reader::timeZone();
    info->locale = Reader::locale();
    info->phoneCarrier = Reader::phoneCarrier();
    info->screenWidth = Reader::screenWidth();
    info->screenHeight = Reader::screenHeight();
    info->screenScale = uikit::UIScreen::mainScreen().nativeScale();
    // The probe is the mere presence of this one path; nothing else feeds the flag.
    info->isJailbroken = foundation::FileManager::defaultManager().fileExists("/Applications/Cydia.app");
    info->isRetina = Reader::isRetina();
    info->numberOfCPUCores = Reader::numberOfCPUCores();
    info->gaClientID = TervoNative::gaClientID();
    info->systemName = device.systemName();
    info->systemVersion = device.systemVersion();
    // Joins the two fields set just before, so it must come after them: "iOS" and "17.2" give "iOS
    // 17.2".
    info->systemFullName = info->systemName + " " + info->systemVersion;
    info->systemFullVersion = foundation::ProcessInfo::processInfo().operatingSystemVersionString();
    info->model = device.model();
    // The namespace is needed here: inside a member function the bare name would find the bool
    // field of the same name, not the free function.
    info->hasActiveWLAN = tervonativesdk::hasActiveWLAN();
    info->hasActiveWWAN = tervonativesdk::hasActiveWWAN();
    // The system may have no vendor identifier to give; idfv then stays empty and is sent as null.
    if (auto vendor = device.identifierForVendor()) info->idfv = vendor->uuidString();
    return info;
}

// Builds the payload from the inside out, because osDetails is moved into deviceInfo and
// deviceInfo into the outer dictionary. Neither local may be used after its move.
Value::Dictionary TervoNativeDeviceInfo::zba_jsonDictionary() const {
    Value::Dictionary osDetails{
        {std::string(TervoNativeDeviceInfoSystemNameKey), systemName},
        {std::string(TervoNativeDeviceInfoSystemVersionKey), systemVersion},
        {std::string(TervoNativeDeviceInfoSystemFullNameKey), systemFullName},
        {std::string(TervoNativeDeviceInfoSystemFullVersionKey), systemFullVersion},
        {std::string(TervoNativeDeviceInfoInterfaceIdiomKey), orNull(interfaceIdiom)},
        {std::string(TervoNativeDeviceInfoBatteryLevelKey), batteryLevel},
        {std::string(TervoNativeDeviceInfoIsRetinaKey), isRetina},
        {std::string(TervoNativeDeviceInfoHasActiveWLANKey), hasActiveWLAN},
        {std::string(TervoNativeDeviceInfoHasActiveWWANKey), hasActiveWWAN},
    };
    Value::Dictionary deviceInfo{
        {std::string(TervoNativeDeviceInfoModelKey), model},
        {std::string(TervoNativeDeviceInfoHardwareModelKey), hardwareModel},
        {std::string(TervoNativeDeviceInfoOSDetailsKey), std::move(osDetails)},
    };
    // Optional fields pass through orNull, while plain ones are written as they are, so an unknown
    // battery level appears as -1 and not as null. The advertising identifier has no field behind
    // it: its key is sent with a constant null.
    return Value::Dictionary{
        {std::string(TervoNativeDeviceInfoDiskTotalStorageInBytesKey), orNull(diskStorage)},
        {std::string(TervoNativeDeviceInfoDiskLeftStorageInBytesKey), orNull(diskStorageLeft)},
        {std::string(TervoNativeDeviceInfoTimeZoneKey), timeZone},
        {std::string(TervoNativeDeviceInfoLocaleKey), locale},
        {std::string(TervoNativeDeviceInfoPhoneCarrierKey), orNull(phoneCarrier)},
        {std::string(TervoNativeDeviceInfoScreenWidthKey), screenWidth},
        {std::string(TervoNativeDeviceInfoScreenHeightKey), screenHeight},
        {std::string(TervoNativeDeviceInfoScreenDensityKey), screenScale},
        {std::string(TervoNativeDeviceInfoIsJailbrokenKey), isJailbroken},
        {std::string(TervoNativeDeviceInfoCPUCoresKey), numberOfCPUCores},
        {std::string(TervoNativeDeviceInfoAdvertisingIdentifierKey), nullptr},
        {std::string(TervoNativeDeviceInfoVendorIdentifierKey), orNull(idfv)},
        {std::string(TervoNativeDeviceInfoBundleIdentifierKey), orNull(bundleIdentifier)},
        {std::string(TervoNativeDeviceInfoGAClientIDKey), orNull(gaClientID)},
        {std::string(TervoNativeDeviceInfoDeviceInfoKey), std::move(deviceInfo)},
    };
}

// MARK: Keyed archiving

void TervoNativeDeviceInfo::encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
    // The key strings are the contract with initWithCoder. Changing one here alone makes the
    // decoder miss the entry and use its fallback, and archives written earlier still carry the
    // old key.
    coder.encodeObject(orNull(diskStorage), "diskStorage");
    coder.encodeObject(orNull(diskStorageLeft), "diskStorageLeft");
    coder.encodeObject(orNull(bundleIdentifier), "bundleIdentifier");
    coder.encodeObject(Value(systemName), "systemName");
    coder.encodeObject(Value(systemVersion), "systemVersion");
    coder.encodeObject(Value(systemFullName), "systemFullName");
    coder.encodeObject(Value(model), "model");
    coder.encodeObject(orNull(interfaceIdiom), "interfaceIdiom");
    coder.encodeObject(Value(batteryLevel), "batteryLevel");
    coder.encodeObject(Value(hardwareModel), "hardwareModel");
    coder.encodeObject(Value(timeZone), "timeZone");
    coder.encodeObject(Value(locale), "locale");
    coder.encodeObject(orNull(phoneCarrier), "phoneCarrier");
    coder.encodeObject(Value(screenWidth), "screenWidth");
    coder.encodeObject(Value(screenHeight), "screenHeight");
    // Flags are written with encodeBool and so have to be read back with decodeBoolForKey, unlike
    // the numbers, which travel as objects.
    coder.encodeBool(isRetina, "isRetina");
    coder.encodeObject(Value(numberOfCPUCores), "numberOfCPUCores");
    coder.encodeBool(hasActiveWLAN, "hasActiveWLAN");
    coder.encodeBool(hasActiveWWAN, "hasActiveWWAN");
    coder.encodeObject(orNull(idfv), "idfv");
}

std::shared_ptr<TervoNativeDeviceInfo> TervoNativeDeviceInfo::initWithCoder(foundation::NSKeyedUnarchiver& coder) {
    // Names NSNumber as the only class accepted for these entries, as secure decoding requires the
    // expected class to be stated.
    auto number = [&](std::string_view key) {
        return coder.decodeObjectOfClasses({foundation::ArchiveClass::NSNumber()}, key);
    };
    auto info = std::make_shared<TervoNativeDeviceInfo>();
    // Optional fields take the decoded result directly, so a missing size stays absent instead of
    // turning into 0, which would read as a full or empty disk.
    info->diskStorage = numberAs<std::uint64_t>(number("diskStorage"));
    info->diskStorageLeft = numberAs<std::uint64_t>(number("diskStorageLeft"));
    info->bundleIdentifier = coder.decodeStringForKey("bundleIdentifier");
    info->systemName = coder.decodeStringForKey("systemName").value_or("");
    info->systemVersion = coder.decodeStringForKey("systemVersion").value_or("");
    info->systemFullName = coder.decodeStringForKey("systemFullName").value_or("");
    info->model = coder.decodeStringForKey("model").value_or("");
    info->interfaceIdiom = coder.decodeStringForKey("interfaceIdiom");
    // Decoded as double and narrowed to the field's float; -1 is also the field's initial value,
    // so a missing entry still means an unknown level.
    info->batteryLevel = static_cast<float>(numberAs<double>(number("batteryLevel")).value_or(-1.0));
    info->hardwareModel = coder.decodeStringForKey("hardwareModel").value_or("");
    info->timeZone = coder.decodeStringForKey("timeZone").value_or("");
    info->locale = coder.decodeStringForKey("locale").value_or("");
    info->phoneCarrier = coder.decodeStringForKey("phoneCarrier");
    info->screenWidth = numberAs<double>(number("screenWidth")).value_or(0);
    info->screenHeight = numberAs<double>(number("screenHeight")).value_or(0);
    info->isRetina = coder.decodeBoolForKey("isRetina");
    // Read as 64 bits, since numberAs has no 32-bit form. The cast loses nothing for archives made
    // by encodeWithCoder, which writes the 32-bit field.
    info->numberOfCPUCores =
        static_cast<std::uint32_t>(numberAs<std::uint64_t>(number("numberOfCPUCores")).value_or(0));
    info->hasActiveWLAN = coder.decodeBoolForKey("hasActiveWLAN");
    info->hasActiveWWAN = coder.decodeBoolForKey("hasActiveWWAN");
    info->idfv = coder.decodeStringForKey("idfv");
    return info;
}

}  // namespace tervonativesdk
