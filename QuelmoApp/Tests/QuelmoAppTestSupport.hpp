#pragma once
// What the application's tests share: the main bundle of the build, and a
// remote configuration whose flags a test sets.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"
#include "TestSupport/Harness.hpp"

namespace quelmoapptest {

class RemoteConfigurationStub final : public quelmodal::QMDFirebaseServiceInterface {
public:
    bool createAdsURL = true;
    bool sellerLead = true;
    bool remoteBool = false;

    std::uint64_t remoteConfigIntegerValue(const std::string&) override { return 0; }
    bool remoteConfigBoolValue(const std::string&) override { return remoteBool; }
    bool newStartScreenEnabled() const override { return false; }
    std::optional<std::string> HomefeedSpotlightItems() const override { return std::nullopt; }
    bool createAdsURLEnabled() const override { return createAdsURL; }
    bool syncAlertsEnabled() const override { return false; }
    bool sneakyAlertsEnabled() const override { return false; }
    std::optional<std::string> companyName() const override { return std::nullopt; }
    std::optional<std::string> privacyPolicyUpdateNotice() const override { return std::nullopt; }
    bool sellerLeadEnabled() const override { return sellerLead; }
    bool financialAdvisoryEnabled() const override { return false; }
};

/// Points the main bundle at the application's resources as the build copied them.
inline void useApplicationMainBundle() {
    foundation::ProcessInfo::processInfo().setEnvironmentOverride(
        "QUELMO_MAIN_BUNDLE", quelmo::test::binaryDirectory() + "/QuelmoApp.resources");
}

}  // namespace quelmoapptest
