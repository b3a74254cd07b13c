#pragma once
// A coach-mark scenario: the sequences of one scenario file, shown one step at
// a time through the host. A scenario runs sequence by sequence: each ends
// when its last step is dismissed (the host is told), the next waits for
// resumeOnboarding, and the end of the last one records the scenario as shown
// in the center's manifest. Main thread only.
//
// Scenario files are property lists named after the scenario, looked up in the
// main bundle and then in the view-controller library's resource bundle, which
// ships the scenarios of the application's screens.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIPresentationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingHost.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingSequence.hpp"

namespace qmuiviewcontrollers {

class QMUIVCOnboardingScenario : public std::enable_shared_from_this<QMUIVCOnboardingScenario>,
                                 public uikit::UIPopoverPresentationControllerDelegate {
public:
    /// The scenario of the file `with` (no host); null, with an error line, when the file is
    /// missing, is no dictionary, or lacks "ScenarioID" or the "Sequences" array.
    static std::shared_ptr<QMUIVCOnboardingScenario> create(const std::string& with);
    /// The same, with the host set (weakly) before loading.
    static std::shared_ptr<QMUIVCOnboardingScenario> create(
        const std::string& with, const std::shared_ptr<QMUIVCOnboardingHost>& onboardingHost);

    const std::optional<std::string>& scenarioID() const { return scenarioID_; }
    void setScenarioID(std::optional<std::string> scenarioID) { scenarioID_ = std::move(scenarioID); }
    const std::optional<std::string>& scenarioDescription() const { return scenarioDescription_; }
    void setScenarioDescription(std::optional<std::string> description) {
        scenarioDescription_ = std::move(description);
    }
    /// A disabled scenario loads, but the center never hands it out.
    bool scenarioDisabled() const { return scenarioDisabled_; }
    void setScenarioDisabled(bool disabled) { scenarioDisabled_ = disabled; }
    const std::vector<std::shared_ptr<QMUIVCOnboardingSequence>>& sequences() const { return sequences_; }
    /// -1 until started.
    long currentSequenceIndex() const { return currentSequenceIndex_; }
    std::shared_ptr<QMUIVCOnboardingHost> host() const { return host_.lock(); }
    void setHost(const std::shared_ptr<QMUIVCOnboardingHost>& host) { host_ = host; }

    /// Prepares the first sequence's presenter and shows its next step.
    void startOnboarding();
    /// Moves on to the next sequence and shows its next step; nothing before the start or after
    /// the last sequence. The presenter is not prepared again.
    void resumeOnboarding();
    /// The user dismissed the current step's popover: on to the next step.
    void popoverPresentationControllerDidDismissPopover();
    void popoverPresentationControllerDidDismissPopover(uikit::UIPopoverPresentationController& controller) override;
    /// Coach marks point at their control on a phone too: the popover never adapts to full screen.
    bool implementsAdaptivePresentationStyle() const override { return true; }
    uikit::UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        uikit::UIPresentationController& controller, const uikit::UITraitCollection& traits) override;

    QMUIVCOnboardingScenario(const QMUIVCOnboardingScenario&) = delete;
    QMUIVCOnboardingScenario& operator=(const QMUIVCOnboardingScenario&) = delete;

private:
    QMUIVCOnboardingScenario() = default;
    bool loadScenarioFile(const std::string& name);
    std::string idForLog() const;
    std::shared_ptr<QMUIVCOnboardingSequence> currentSequence() const;
    void showStep(const std::shared_ptr<QMUIVCOnboardingStep>& step);
    void advance();

    std::optional<std::string> scenarioID_;
    std::optional<std::string> scenarioDescription_;
    bool scenarioDisabled_ = false;
    std::vector<std::shared_ptr<QMUIVCOnboardingSequence>> sequences_;
    long currentSequenceIndex_ = -1;
    std::weak_ptr<QMUIVCOnboardingHost> host_;
};

}  // namespace qmuiviewcontrollers
