#pragma once
// Gathering the sections of a request body from the platform, afresh on every
// call. Nothing here fails: every missing value has a fixed fallback.

#include <optional>
#include <string>

#include "PLXconnect/RequestModel.hpp"
#include "Platform/CoreTelephony/CTCarrier.hpp"

namespace plxconnect {

/// The main bundle's "CFBundleVersion" / "CFBundleShortVersionString" when it is a text.
std::optional<std::string> bundleVersion();
std::optional<std::string> bundleShortVersion();

/// The app section: bundle versions and identifier, the SDK manager's language
/// and opt-out method (making the manager when needed), the location
/// authorisation and the manual flag (read only for the manual method).
AppModel makeAppModel(const std::string& instanceId);
/// The provider of the first cellular subscription, if any.
std::optional<coretelephony::CTCarrier> currentCarrier();
/// The device section: carrier ("ios" and "0" when unknown), connection type,
/// model, system version and idiom; the all-zero advertising identifier.
DeviceModel makeDeviceModel();
/// The locale section: "CH" and the device's language (or the first preferred one).
LocaleModel makeLocaleModel();

class RequestBodyFactory {
public:
    RequestBodyFactory() = delete;

    /// A whole body: the three sections, `payload`, and the configuration's
    /// instance and session ids.
    static RequestModel makeRequestModel(std::optional<PayloadModel> payload = std::nullopt);
};

}  // namespace plxconnect
