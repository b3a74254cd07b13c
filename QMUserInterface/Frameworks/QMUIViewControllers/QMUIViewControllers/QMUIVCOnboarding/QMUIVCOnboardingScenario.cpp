/*
 * Loads a scenario from its property list and drives it as a small state machine whose state is
 * the index of the current sequence plus the position each sequence keeps for itself. Starting or
 * resuming selects a sequence, takes one step from it and hands a prepared popover to the host's
 * presenter. Control then returns to the caller, and the dismissal callback takes the next step or
 * reports the end of the sequence. The host is held weakly and must be set before starting.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingCenter.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingPopoverViewController.hpp"

namespace qmuiviewcontrollers {

namespace {

// The application may replace a scenario by a file of the same name in its main bundle; the
// library's resource bundle holds the scenarios it ships.
std::optional<std::string> onboardingScenarioFilePath(const std::string& name) {
    for (const auto& bundle : {foundation::Bundle::mainBundle(), viewControllersResourcesBundle()}) {
        // A bundle that could not be obtained is passed over, so the lookup still tries the other
        // one.
        if (!bundle) continue;
        if (auto path = bundle->pathForResource(name, qmcore::kQMCExtensionPlist)) return path;
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<QMUIVCOnboardingScenario> QMUIVCOnboardingScenario::create(const std::string& with) {
    // Without a host the scenario can be loaded and inspected, but startOnboarding only logs an
    // error until setHost supplies one.
    return create(with, nullptr);
}

std::shared_ptr<QMUIVCOnboardingScenario> QMUIVCOnboardingScenario::create(
    const std::string& with, const std::shared_ptr<QMUIVCOnboardingHost>& onboardingHost) {
    foundation::dispatchPreconditionOnMain("QMUIVCOnboardingScenario");
    // The constructor is private, which rules out make_shared. Ownership by a shared_ptr from the
    // beginning is what lets the later shared_from_this calls succeed.
    std::shared_ptr<QMUIVCOnboardingScenario> scenario(new QMUIVCOnboardingScenario());
    scenario->host_ = onboardingHost;
    // A failed load may leave some fields already filled; the scenario is dropped here, so callers
    // get a loaded one or null.
    if (!scenario->loadScenarioFile(with)) return nullptr;
    return scenario;
}

bool QMUIVCOnboardingScenario::loadScenarioFile(const std::string& name) {
    auto path = onboardingScenarioFilePath(name);
    if (!path) {
        qmcore::logError("Resource not found: " + name + "." + std::string(qmcore::kQMCExtensionPlist));
        return false;
    }
    auto contents = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
    if (!contents.ok() || !contents.value().isDictionary()) {
        qmcore::logError("Unable to init dictionary with contents of file: " + *path);
        return false;
    }
    // root and the pointers taken from it below refer into contents, which therefore has to stay
    // in scope until the sequences are read.
    const auto& root = contents.value();
    const auto* scenarioID = root["ScenarioID"].asString();
    if (!scenarioID) {
        qmcore::logError("Missing ScenarioID in file: " + *path);
        return false;
    }
    scenarioID_ = *scenarioID;
    if (const auto* description = root["Description"].asString()) scenarioDescription_ = *description;
    // The flag may be a boolean or a number: 1 disables the scenario, 0 does not. A missing key or
    // a value of another type leaves the default, false.
    const auto& disabled = root["ScenarioDisabled"];
    if (auto flag = disabled.asBool()) {
        scenarioDisabled_ = *flag;
    } else if (auto number = disabled.asDouble()) {
        scenarioDisabled_ = *number != 0;
    }
    const auto* sequences = root["Sequences"].asArray();
    if (!sequences) {
        qmcore::logError("Missing Sequences Array in file: " + *path);
        return false;
    }
    // A sequence that fails to load is left out and the others keep their order. The file still
    // counts as loaded when none remain; startOnboarding then refuses to run.
    for (const auto& sequenceDictionary : *sequences) {
        if (auto sequence = QMUIVCOnboardingSequence::load(sequenceDictionary)) {
            sequences_.push_back(std::move(sequence));
        }
    }
    return true;
}

// The ID is set by a successful load, but setScenarioID can clear it again, hence the fallback
// text.
std::string QMUIVCOnboardingScenario::idForLog() const { return scenarioID_.value_or("Unknown Scenario ID"); }

std::shared_ptr<QMUIVCOnboardingSequence> QMUIVCOnboardingScenario::currentSequence() const {
    // The index is -1 before the start, so null here means that no sequence is running. The size
    // is cast to long to keep the comparison signed.
    if (currentSequenceIndex_ < 0 || currentSequenceIndex_ >= static_cast<long>(sequences_.size())) return nullptr;
    return sequences_[static_cast<std::size_t>(currentSequenceIndex_)];
}

void QMUIVCOnboardingScenario::startOnboarding() {
    foundation::dispatchPreconditionOnMain("QMUIVCOnboardingScenario");
    auto host = host_.lock();
    if (!host) {
        qmcore::logError("No Onboarding Host set for Scenario with ID: " + idForLog());
        return;
    }
    if (sequences_.empty()) {
        qmcore::logError("No Onboarding Sequences loaded for Scenario with ID: " + idForLog());
        return;
    }
    // The host calls below may make the owner let go of the scenario; this reference keeps the
    // object valid until the method returns.
    auto keepAlive = shared_from_this();
    // Set before the first step is shown, because showStep finds its presenter through
    // currentSequence.
    currentSequenceIndex_ = 0;
    const auto& first = sequences_.front();
    host->preparePresenter(host->onboardingPresenterForSequence(first), first);
    if (auto step = first->nextStep()) showStep(step);
}

void QMUIVCOnboardingScenario::resumeOnboarding() {
    foundation::dispatchPreconditionOnMain("QMUIVCOnboardingScenario");
    // With two sequences, index 0 passes (1 is less than 2) and moves to 1; at index 1 the sum is
    // 2 and the call returns, so the index never runs past the last sequence.
    if (currentSequenceIndex_ < 0 || currentSequenceIndex_ + 1 >= static_cast<long>(sequences_.size())) return;
    auto keepAlive = shared_from_this();
    ++currentSequenceIndex_;
    if (auto step = currentSequence()->nextStep()) showStep(step);
}

void QMUIVCOnboardingScenario::popoverPresentationControllerDidDismissPopover() {
    foundation::dispatchPreconditionOnMain("QMUIVCOnboardingScenario");
    // The host may release the scenario when told that a sequence ended.
    auto keepAlive = shared_from_this();
    advance();
}

void QMUIVCOnboardingScenario::popoverPresentationControllerDidDismissPopover(uikit::UIPopoverPresentationController&) {
    popoverPresentationControllerDidDismissPopover();
}

uikit::UIModalPresentationStyle QMUIVCOnboardingScenario::adaptivePresentationStyleForPresentationController(
    uikit::UIPresentationController&, const uikit::UITraitCollection&) {
    return uikit::UIModalPresentationStyle::none;
}

void QMUIVCOnboardingViewControllerPresenter::presentOnboardingPopover(const QMUIVCOnboardingPopoverRequest& request) {
    auto controller = controller_.lock();
    // The controller is held weakly; if it is gone, nothing is presented, and the step has already
    // been taken from its sequence.
    if (!controller || !request.popover) return;
    controller->present(request.popover, true);
}

void QMUIVCOnboardingScenario::showStep(const std::shared_ptr<QMUIVCOnboardingStep>& step) {
    auto host = host_.lock();
    if (!host) return;
    // A skipped step counts as taken. advance calls back into showStep, so if A and B are skipped,
    // C is shown within the same call; if the last step is skipped, the sequence ends without a
    // dismissal.
    if (host->shouldSkipStep(step)) {
        advance();
        return;
    }
    // The size of 0 by 0 makes the popover use its content view's own bounds. The popover field
    // starts null and is filled next.
    QMUIVCOnboardingPopoverRequest request{
        step,   uikit::CGSize{0, 0}, host->sourceViewForStep(step), host->sourceRectForStep(step), weak_from_this(),
        nullptr};
    request.popover = QMUIVCOnboardingPopoverViewController::createOnboardingPopoverViewController();
    // prepare takes the delegate as a weak_ptr, so this temporary shared pointer does not make the
    // popover an owner of the scenario.
    request.popover->prepare(
        step, request.preferredContentSize, request.sourceView, request.sourceRect,
        std::static_pointer_cast<uikit::UIPopoverPresentationControllerDelegate>(shared_from_this()));
    if (auto presenter = host->onboardingPresenterForSequence(currentSequence())) {
        presenter->presentOnboardingPopover(request);
    }
}

void QMUIVCOnboardingScenario::advance() {
    auto sequence = currentSequence();
    if (!sequence) return;
    if (auto step = sequence->nextStep()) {
        showStep(step);
        return;
    }
    // If the host is gone its notice is dropped, but the check for the last sequence below still
    // runs.
    if (auto host = host_.lock()) host->onboardingSequenceEnded(sequence, shared_from_this());
    if (currentSequenceIndex_ == static_cast<long>(sequences_.size()) - 1) {
        QMUIVCOnboardingCenter::sharedInstance().recordScenarioSuccessfullyDisplayed(*this);
    }
}

}  // namespace qmuiviewcontrollers
