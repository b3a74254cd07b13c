#pragma once
// The record of the scenarios shown to their end: "OnboardingManifest.plist"
// in the documents folder, an XML property-list dictionary of scenario IDs to
// YES, written atomically. Read once when made; written by the center after
// every record and reset. Any problem with the file is logged and leaves the
// record empty, so a scenario is shown again rather than lost. Main thread only.

#include <optional>
#include <string>

#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCOnboardingManifestFileName = "OnboardingManifest.plist";

class QMUIVCOnboardingScenario;
class QMUIVCOnboardingCenter;

class QMUIVCOnboardingManifest {
public:
    /// Reads the manifest file; a missing file is an empty record.
    QMUIVCOnboardingManifest();

    /// True when the scenario's ID holds the Boolean YES; a missing entry or any other value is no.
    bool isScenarioCompleted(const QMUIVCOnboardingScenario& scenario) const;

    const foundation::Value::Dictionary& keyValueStore() const { return keyValueStore_; }

    QMUIVCOnboardingManifest(const QMUIVCOnboardingManifest&) = delete;
    QMUIVCOnboardingManifest& operator=(const QMUIVCOnboardingManifest&) = delete;

private:
    friend class QMUIVCOnboardingCenter;

    /// The documents folder's manifest, worked out on first use and kept.
    const std::optional<foundation::URL>& manifestFileURL();
    void load();
    void save();

    foundation::Value::Dictionary keyValueStore_;
    bool manifestFileURLResolved_ = false;
    std::optional<foundation::URL> manifestFileURL_;
};

}  // namespace qmuiviewcontrollers
