#pragma once
// What the application's tests share: the main bundle of the build, and a
// remote configuration whose flags a test sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"
#include "TestSupport/Harness.hpp"

namespace quelmoapptest {

class RemoteConfigurationStub final : public quelmodal::QMDFirebaseServiceInterface {
public:
    bool createAdsURL = true;
    bool sellerLead = true;
    bool remoteBool = false;
    bool syncAlerts = false;
    bool newStartScreen = false;
    std::optional<std::string> spotlightItems{};
    std::optional<std::string> company{};
    std::optional<std::string> privacyNotice{};

    std::uint64_t remoteConfigIntegerValue(const std::string&) override { return 0; }
    bool remoteConfigBoolValue(const std::string&) override { return remoteBool; }
    bool newStartScreenEnabled() const override { return newStartScreen; }
    std::optional<std::string> HomefeedSpotlightItems() const override { return spotlightItems; }
    bool createAdsURLEnabled() const override { return createAdsURL; }
    bool syncAlertsEnabled() const override { return syncAlerts; }
    bool sneakyAlertsEnabled() const override { return false; }
    std::optional<std::string> companyName() const override { return company; }
    std::optional<std::string> privacyPolicyUpdateNotice() const override { return privacyNotice; }
    bool sellerLeadEnabled() const override { return sellerLead; }
    bool financialAdvisoryEnabled() const override { return false; }
};

/// Points the main bundle at the application's resources as the build copied them.
inline void useApplicationMainBundle() {
    foundation::ProcessInfo::processInfo().setEnvironmentOverride(
        "QUELMO_MAIN_BUNDLE", quelmo::test::binaryDirectory() + "/QuelmoApp.resources");
}

/// The contrast ratio a reader sees between two opaque colours drawn in
/// `style`: 1 for equal colours, 21 for black on white.
inline double contrastRatio(const uikit::UIColor& first, const uikit::UIColor& second,
                            uikit::UIUserInterfaceStyle style) {
    uikit::UITraitCollection traits;
    traits.userInterfaceStyle = style;
    auto luminance = [&traits](const uikit::UIColor& color) {
        const auto resolved = color.resolvedColor(traits);
        auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(resolved.red()) + 0.7152 * channel(resolved.green()) +
               0.0722 * channel(resolved.blue());
    };
    const auto a = luminance(first), b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace quelmoapptest
