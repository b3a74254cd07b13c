// The onboarding scenario files and the manifest of scenarios shown to their
// end, as property lists: the first byte chooses which, the rest is the file.
// Any bytes give no scenario or one that a host walks step by step to its end
// (each popover prepared, every sequence ended once), and a manifest that tells
// a scenario shown exactly when its ID holds YES; never a crash or a runaway.

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingManifest.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace qmuiviewcontrollers;

namespace {

// A screen that presents nothing and lets the walk dismiss the popover it was asked to show.
class WalkingHost : public QMUIVCOnboardingHost,
                    public QMUIVCOnboardingPresenter,
                    public std::enable_shared_from_this<WalkingHost> {
public:
    std::shared_ptr<QMUIVCOnboardingScenario> onboardingScenario() const override { return scenario_; }
    void setOnboardingScenario(std::shared_ptr<QMUIVCOnboardingScenario> scenario) override {
        scenario_ = std::move(scenario);
    }
    std::shared_ptr<QMUIVCOnboardingPresenter> onboardingPresenterForSequence(
        const std::shared_ptr<QMUIVCOnboardingSequence>&) override {
        return shared_from_this();
    }
    void preparePresenter(const std::shared_ptr<QMUIVCOnboardingPresenter>&,
                          const std::shared_ptr<QMUIVCOnboardingSequence>&) override {}
    void onboardingSequenceEnded(const std::shared_ptr<QMUIVCOnboardingSequence>&,
                                 const std::shared_ptr<QMUIVCOnboardingScenario>&) override {
        ++endedSequences;
    }
    bool shouldSkipStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override { return skipEveryOther_ ^= true; }
    uikit::UIViewPtr sourceViewForStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override { return anchor_; }
    uikit::CGRect sourceRectForStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override {
        return uikit::CGRect{{10, 20}, {30, 40}};
    }
    void beginOnboarding() override {}
    void presentOnboardingPopover(const QMUIVCOnboardingPopoverRequest& request) override {
        quelmofuzz::check(request.popover != nullptr && request.step != nullptr, "a step comes with its popover");
        quelmofuzz::check(!showing, "one popover at a time");
        showing = true;
        ++presented;
    }

    bool showing = false;
    std::size_t presented = 0;
    std::size_t endedSequences = 0;

private:
    std::shared_ptr<QMUIVCOnboardingScenario> scenario_;
    uikit::UIViewPtr anchor_ = std::make_shared<uikit::UIView>();
    bool skipEveryOther_ = false;
};

const std::string& mainBundleFolder() {
    static const auto* folder = [] {
        auto* made = new std::string(quelmofuzz::home() + "/MainBundle");
        std::filesystem::create_directories(*made);
        foundation::ProcessInfo::processInfo().setEnvironmentOverride(
            std::string(foundation::Bundle::mainBundleEnvironmentKey), *made);
        return made;
    }();
    return *folder;
}

void walkScenario(const foundation::Data& file) {
    if (!file.writeToFile(mainBundleFolder() + "/Fuzzed.plist", false))
        quelmofuzz::broken("the scenario file is written");
    auto host = std::make_shared<WalkingHost>();
    auto scenario = QMUIVCOnboardingScenario::create("Fuzzed", host);
    if (!scenario) return;
    host->setOnboardingScenario(scenario);
    std::size_t steps = 0;
    for (const auto& sequence : scenario->sequences()) steps += sequence->steps().size();
    scenario->startOnboarding();
    // As a person and the host go on: the popover shown is dismissed, else the next sequence resumes.
    for (std::size_t turn = 0; turn <= steps + scenario->sequences().size(); ++turn) {
        if (host->showing) {
            host->showing = false;
            scenario->popoverPresentationControllerDidDismissPopover();
        } else {
            scenario->resumeOnboarding();
        }
    }
    quelmofuzz::check(host->presented <= steps, "each step is shown at most once");
    quelmofuzz::check(host->endedSequences <= scenario->sequences().size(), "each sequence ends at most once");
}

void readManifest(const foundation::Data& file) {
    static const auto* shipped = [] {
        (void)mainBundleFolder();
        auto scenario = QMUIVCOnboardingScenario::create("OnboardingScenario_MapSearch");
        if (!scenario || !scenario->scenarioID()) quelmofuzz::broken("a shipped scenario loads");
        return new std::shared_ptr<QMUIVCOnboardingScenario>(std::move(scenario));
    }();
    const std::string path =
        foundation::Sandbox::documentsDirectory() + "/" + std::string(QMUIVCOnboardingManifestFileName);
    if (!file.writeToFile(path, false)) quelmofuzz::broken("the manifest file is written");
    QMUIVCOnboardingManifest manifest;
    const auto& id = *(*shipped)->scenarioID();
    const auto* entry = manifest.keyValueStore().find(id);
    const bool yes = entry && entry->asBool() == std::optional<bool>(true);
    quelmofuzz::check(manifest.isScenarioCompleted(**shipped) == yes,
                      "a scenario is shown exactly when its ID holds YES");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const foundation::Data file(data + 1, size - 1);
    if (data[0] & 1) {
        readManifest(file);
    } else {
        walkScenario(file);
    }
    return 0;
}
