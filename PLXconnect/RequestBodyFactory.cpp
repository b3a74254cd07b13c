/*
 * Builds a request body by asking the platform, the SDK manager and the configuration for their
 * current values. The app section depends on the manager's settings, so these must be in place
 * before a body is made. Some values are constants and are the same on every device. Optional
 * values that cannot be found stay empty or take a constant, so callers have no error to handle.
 */
#include "PLXconnect/RequestBodyFactory.hpp"

#include "PLXconnect/NetworkReachability.hpp"
#include "PLXconnect/PLXDefaults.hpp"
#include "PLXconnect/PLXSDKConfiguration.hpp"
#include "PLXconnect/PLXSDKManager.hpp"
#include "PLXconnect/SystemVersion.hpp"
#include "Platform/CoreLocation/CLLocationManager.hpp"
#include "Platform/CoreTelephony/CTTelephonyNetworkInfo.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/UIKit/UIDevice.hpp"

namespace plxconnect {

namespace {

constexpr std::string_view sdkBuildNumber = "101";
constexpr std::string_view sdkVersionNumber = "3.1.5";
constexpr std::string_view zeroAdvertisingIdentifier = "00000000-0000-0000-0000-000000000000";
constexpr std::string_view operatingSystem = "ios";
constexpr std::string_view unknownCarrierCode = "0";
constexpr std::string_view countryCode = "CH";

// A missing bundle and an entry that is no text both end as none; a number stored under the key is
// not converted.
std::optional<std::string> infoText(std::string_view key) {
    auto bundle = foundation::Bundle::mainBundle();
    if (!bundle) return std::nullopt;
    const std::string* text = bundle->objectForInfoDictionaryKey(key).asString();
    if (!text) return std::nullopt;
    return *text;
}

}  // namespace

std::optional<std::string> bundleVersion() { return infoText("CFBundleVersion"); }

std::optional<std::string> bundleShortVersion() { return infoText("CFBundleShortVersionString"); }

AppModel makeAppModel(const std::string& instanceId) {
    AppModel app;
    app.build_number = bundleVersion();
    auto bundle = foundation::Bundle::mainBundle();
    app.bundle_identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    const auto& manager = PLXSDKManager::shared();
    app.language_code = manager->getLangCode();
    // The status travels as its number in text form, so authorizedWhenInUse becomes "4".
    app.location_permission =
        std::to_string(corelocation::rawValue(corelocation::CLLocationManager::classAuthorizationStatus()));
    auto optout = manager->getOptout();
    // Repeats the rule of isManualOptoutEnabled: the stored flag counts for nothing under any
    // other method, and an empty method compares unequal to manual.
    app.manual_optout = optout == OptoutMethod::manual && PLXDefaults::manualOptout();
    // Without a method this is 0, the same number as system, so the body does not tell the two
    // apart.
    app.optout_method = optout ? rawValue(*optout) : 0;
    app.app_instance_id = instanceId;
    app.sdk_build_number = std::string(sdkBuildNumber);
    app.sdk_version_number = std::string(sdkVersionNumber);
    app.version_number = bundleShortVersion();
    return app;
}

std::optional<coretelephony::CTCarrier> currentCarrier() {
    coretelephony::CTTelephonyNetworkInfo info;
    // Before 12.0 the platform's single provider is asked; from 12.0 on the providers come as a
    // collection with one entry per service.
    if (!isSystemVersionAtLeast(12, 0)) return info.subscriberCellularProvider();
    auto providers = info.serviceSubscriberCellularProviders();
    // The empty check must come before begin() is read below; no collection and an empty one both
    // mean no carrier.
    if (!providers || providers->empty()) return std::nullopt;
    return providers->begin()->second;
}

DeviceModel makeDeviceModel() {
    DeviceModel device;
    // Each carrier value is looked up anew, as the platform gives no snapshot.
    auto carrier = currentCarrier();
    // The fallback covers both a missing carrier and a carrier without a name, since && binds
    // tighter than the conditional.
    device.carrier_name = carrier && carrier->carrierName ? *carrier->carrierName : std::string(operatingSystem);
    device.carrier_type = NetworkReachability().connectionType();
    carrier = currentCarrier();
    // The carrier is tested again because it was just replaced by a new lookup, which may be empty
    // although the one before was not.
    device.mobile_country_code =
        carrier && carrier->mobileCountryCode ? *carrier->mobileCountryCode : std::string(unknownCarrierCode);
    carrier = currentCarrier();
    device.mobile_network_code =
        carrier && carrier->mobileNetworkCode ? *carrier->mobileNetworkCode : std::string(unknownCarrierCode);
    auto& current = uikit::UIDevice::currentDevice();
    device.model = current.model();
    device.os_version = current.systemVersion();
    device.user_interface_idiom = uikit::rawValue(current.userInterfaceIdiom());
    device.ad_id = std::string(zeroAdvertisingIdentifier);
    device.ad_tracking_enabled = true;
    device.os = std::string(operatingSystem);
    return device;
}

LocaleModel makeLocaleModel() {
    LocaleModel locale;
    locale.language_code = foundation::Locale::current().languageCode();
    // If the list of preferred languages is empty too, the language stays empty and the body
    // carries no language_code for the locale.
    if (!locale.language_code) {
        auto preferred = foundation::Locale::preferredLanguages();
        if (!preferred.empty()) locale.language_code = preferred.front();
    }
    // A constant, whatever region the device is set to.
    locale.country_code = std::string(countryCode);
    return locale;
}

RequestModel RequestBodyFactory::makeRequestModel(std::optional<PayloadModel> payload) {
    const auto& configuration = PLXSDKConfiguration::shared();
    RequestModel request;
    // Reading the instance id may create and store it, so the first body ever built can write to
    // the user defaults.
    request.app = makeAppModel(configuration->instanceId());
    request.device = makeDeviceModel();
    request.locale = makeLocaleModel();
    request.payload = std::move(payload);
    request.session_id = configuration->sessionId();
    return request;
}

}  // namespace plxconnect
