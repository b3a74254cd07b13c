/*
 * Gates each coach-mark scenario on a persistent record of those already shown. A scenario
 * displayed to its end is recorded in the manifest, which later requests consult. The center
 * changes the manifest's private store directly, as its friend, so each change here has to be
 * followed by a save.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingCenter.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"

namespace qmuiviewcontrollers {

QMUIVCOnboardingCenter& QMUIVCOnboardingCenter::sharedInstance() {
    // Never destroyed: a scenario may record itself while the process ends.
    static QMUIVCOnboardingCenter* const center = new QMUIVCOnboardingCenter();
    return *center;
}

QMUIVCOnboardingCenter::QMUIVCOnboardingCenter() { foundation::dispatchPreconditionOnMain("QMUIVCOnboardingCenter"); }

void QMUIVCOnboardingCenter::recordScenarioSuccessfullyDisplayed(const QMUIVCOnboardingScenario& scenario) {
    foundation::dispatchPreconditionOnMain("QMUIVCOnboardingCenter");
    // Without an ID there is no key to store under, so such a scenario is never counted as shown.
    if (!scenario.scenarioID()) return;
    manifest_.keyValueStore_.set(*scenario.scenarioID(), foundation::Value(true));
    manifest_.save();
}

std::shared_ptr<QMUIVCOnboardingScenario> QMUIVCOnboardingCenter::loadScenarioFile(
    const std::string& withName, const std::shared_ptr<QMUIVCOnboardingHost>& forHost) {
    foundation::dispatchPreconditionOnMain("QMUIVCOnboardingCenter");
    if (isOnboardingDisabled()) return nullptr;
    auto scenario = QMUIVCOnboardingScenario::create(withName, forHost);
    if (!scenario) {
        qmcore::logError("Error occured while loading Scenario from file: " + withName);
        return nullptr;
    }
    // Both checks need the loaded scenario, since the flag and the ID are read from it.
    if (scenario->scenarioDisabled()) return nullptr;
    if (manifest_.isScenarioCompleted(*scenario)) return nullptr;
    return scenario;
}

void QMUIVCOnboardingCenter::resetDisplayRecord() {
    foundation::dispatchPreconditionOnMain("QMUIVCOnboardingCenter");
    manifest_.keyValueStore_.clear();
    manifest_.save();
    // The record must be empty before this, or loadScenarioFile would still refuse the scenarios
    // already shown.
    if (auto host = currentlyVisibleHost()) host->beginOnboarding();
}

}  // namespace qmuiviewcontrollers
