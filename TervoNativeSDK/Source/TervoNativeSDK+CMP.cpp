// Consent from the keys a consent-management platform writes into the standard
// user defaults. Missing keys read as empty texts and NO flags: no consent.

#include <algorithm>

#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "TervoNativeSDK/Source/Location/TervoNativeLocationTracker.hpp"
#include "TervoNativeSDK/Source/TervoNativeSDK.hpp"

namespace tervonativesdk {

namespace {

std::string text(std::string_view key) {
    return foundation::UserDefaults::standardUserDefaults()->stringForKey(key).value_or("");
}

bool flag(std::string_view key) { return foundation::UserDefaults::standardUserDefaults()->boolForKey(key); }

// Positions count UTF-16 units, as the platform's texts do: a character outside ASCII before
// the vendor's position moves it. A unit inside a surrogate pair is never "0".
bool consentsVendor(const std::string& consents, std::uint32_t vendor) {
    if (vendor == 0) return false;
    const std::size_t index = vendor - 1;
    std::size_t unit = 0;
    for (char32_t scalar : foundation::unicodeScalars(consents)) {
        const std::size_t width = scalar > 0xFFFF ? 2 : 1;
        if (index < unit + width) return scalar != U'0';
        unit += width;
    }
    return false;
}

}  // namespace

bool TervoNativeSDK::hasTCString() const { return !text("IABTCF_TCString").empty(); }

bool TervoNativeSDK::allowCmpPurpose1() const {
    const std::string purposes = text("IABTCF_PurposeConsents");
    if (!purposes.empty()) return purposes.front() != '0';
    if (flag("IABTCF_gdprApplies")) return false;
    return flag("IABTCF_PurposeOneTreatment") && text("IABTCF_PublisherCC") == TervoNativePurposeOnePublisherCountry;
}

void TervoNativeSDK::updateTrackingStatusFromCmpDefaults() {
    bool allowed = hasTCString() && allowCmpPurpose1();
    if (allowed) {
        const std::string consents = text("IABTCF_VendorConsents");
        const std::string interests = text("IABTCF_VendorLegitimateInterests");
        for (std::uint32_t vendor : TervoNativeRequiredVendorIDs) {
            if (!consentsVendor(consents, vendor) && !consentsVendor(interests, vendor)) {
                allowed = false;
                break;
            }
        }
    }
    isTrackingEnabledByCMP_.store(allowed);
}

void TervoNativeSDK::updateLocationTrackingStatusFromCmpDefaults() {
    const std::string specialFeatures = text("IABTCF_SpecialFeaturesOptIns");
    const bool allowed =
        hasTCString() && allowCmpPurpose1() && !specialFeatures.empty() && specialFeatures.front() != '0';
    isLocationTrackingEnabledByCMP_.store(allowed);
    TervoNativeLocationTracker::setTrackingEnabledByCMP(allowed);
}

void TervoNativeSDK::observeValueForKeyPath(const std::string& keyPath) {
    const auto& keys = cmpDefaultsToObserve();
    if (std::find(keys.begin(), keys.end(), keyPath) == keys.end()) return;
    updateLocationTrackingStatusFromCmpDefaults();
    updateTrackingStatusFromCmpDefaults();
}

}  // namespace tervonativesdk
