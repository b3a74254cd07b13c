#pragma once
// Hands out coach-mark scenarios to their hosts, each until it has been shown
// to its end once, and keeps that record in the manifest. Main thread only.

#include <memory>
#include <string>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingHost.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingManifest.hpp"

namespace qmuiviewcontrollers {

class QMUIVCOnboardingCenter {
public:
    /// The one center of the application, made on first use; making it reads the manifest.
    static QMUIVCOnboardingCenter& sharedInstance();
    /// A center of its own over the same manifest file, read now.
    QMUIVCOnboardingCenter();

    /// The host screen on display: it sets itself when it comes on screen and clears it when it leaves.
    std::shared_ptr<QMUIVCOnboardingHost> currentlyVisibleHost() const { return currentlyVisibleHost_.lock(); }
    void setCurrentlyVisibleHost(const std::shared_ptr<QMUIVCOnboardingHost>& host) { currentlyVisibleHost_ = host; }
    QMUIVCOnboardingManifest& manifest() { return manifest_; }

    /// Records the scenario as shown to its end and saves the manifest.
    void recordScenarioSuccessfullyDisplayed(const QMUIVCOnboardingScenario& scenario);
    /// The scenario of that file for the host, not started; null when onboarding is off, the file
    /// does not load, the scenario is disabled, or it has been shown to its end before.
    std::shared_ptr<QMUIVCOnboardingScenario> loadScenarioFile(const std::string& withName,
                                                               const std::shared_ptr<QMUIVCOnboardingHost>& forHost);
    /// Forgets every scenario shown, saves, and has the visible host begin again.
    void resetDisplayRecord();
    /// Always false: coach marks are on.
    bool isOnboardingDisabled() const { return false; }

    QMUIVCOnboardingCenter(const QMUIVCOnboardingCenter&) = delete;
    QMUIVCOnboardingCenter& operator=(const QMUIVCOnboardingCenter&) = delete;

private:
    std::weak_ptr<QMUIVCOnboardingHost> currentlyVisibleHost_;
    QMUIVCOnboardingManifest manifest_;
};

}  // namespace qmuiviewcontrollers
