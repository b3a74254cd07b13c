/*
 * Tests how onboarding scenarios are loaded, run and recorded, without putting a popover on the
 * screen. The tests write property lists into a bundle folder, load them directly or through the
 * center, and start them with a host that is its own presenter and notes the calls it gets. A tap
 * outside is imitated by calling the delegate kept in the last request, which moves the scenario
 * to its next step or ends the sequence. Once the last sequence has ended, the ScenarioID goes
 * into a manifest in the documents folder, and centers refuse that scenario until the record is
 * reset. The manifest and the shared center live outside the fixture, so several tests build a new
 * center to see what was really stored.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingCenter.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using formtest::Array;
using formtest::Dict;
using formtest::Value;
using namespace qmuiviewcontrollers;

namespace {

// Builds a complete text step: the id "a" gives the text key "onboarding.a". The id is also what
// the host's events show, as in "present a".
Value onboardingTextStep(const std::string& id) {
    return Dict{{"StepID", id}, {"Style", "Text"}, {"Text", "onboarding." + id}};
}

// The id comes back in the host's events, as in "prepare intro" and "ended intro".
Value onboardingSequence(const std::string& id, Array steps) {
    return Dict{{"SequenceID", id}, {"Steps", Value(std::move(steps))}};
}

// ScenarioDisabled is written in either case, so an enabled scenario carries an explicit false and
// doesn't rely on how a lacking key is read.
Value onboardingScenarioFile(const std::string& id, Array sequences, bool disabled = false) {
    return Dict{{"ScenarioID", id},
                {"Description", "test scenario"},
                {"ScenarioDisabled", disabled},
                {"Sequences", Value(std::move(sequences))}};
}

// Worked out on each call, so it follows the documents folder that is in force at that moment.
std::string manifestPath() {
    return foundation::Sandbox::documentsDirectory() + "/" + std::string(QMUIVCOnboardingManifestFileName);
}

/// A host screen that is its own presenter and records what the scenario asks of it.
class RecordingHost : public QMUIVCOnboardingHost,
                      public QMUIVCOnboardingPresenter,
                      public std::enable_shared_from_this<RecordingHost> {
public:
    std::shared_ptr<QMUIVCOnboardingScenario> onboardingScenario() const override { return scenario_; }
    void setOnboardingScenario(std::shared_ptr<QMUIVCOnboardingScenario> scenario) override {
        scenario_ = std::move(scenario);
    }
    std::shared_ptr<QMUIVCOnboardingPresenter> onboardingPresenterForSequence(
        const std::shared_ptr<QMUIVCOnboardingSequence>&) override {
        // Returning itself sends the popover requests to presentOnboardingPopover below.
        // shared_from_this needs a host owned by a shared_ptr, which SetUp provides through
        // make_shared.
        return shared_from_this();
    }
    void preparePresenter(const std::shared_ptr<QMUIVCOnboardingPresenter>& presenter,
                          const std::shared_ptr<QMUIVCOnboardingSequence>& sequence) override {
        // The cast picks the presenter part of this object, so that two pointers of the same base
        // type are compared.
        EXPECT_EQ(presenter.get(), static_cast<QMUIVCOnboardingPresenter*>(this));
        // A lacking ID shows as "?" in the list, so the comparison fails readably instead of
        // reading an empty optional.
        events.push_back("prepare " + sequence->sequenceID().value_or("?"));
    }
    void onboardingSequenceEnded(const std::shared_ptr<QMUIVCOnboardingSequence>& sequence,
                                 const std::shared_ptr<QMUIVCOnboardingScenario>& scenario) override {
        // Must come before the reset below, after which scenario_ is null and the comparison would
        // fail.
        EXPECT_EQ(scenario, scenario_);
        events.push_back("ended " + sequence->sequenceID().value_or("?"));
        // Gives up the host's reference while the scenario is still in the middle of reporting its
        // end.
        if (releasesScenarioWhenSequenceEnds) scenario_.reset();
    }
    bool shouldSkipStep(const std::shared_ptr<QMUIVCOnboardingStep>& step) override {
        // count on a set gives 0 or 1, which becomes the bool the scenario asks for.
        return skipped.count(step->stepID().value_or(""));
    }
    uikit::UIViewPtr sourceViewForStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override { return anchor; }
    uikit::CGRect sourceRectForStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override {
        // A fixed rect that the tests find again, unchanged, in the recorded request.
        return uikit::CGRect{{10, 20}, {30, 40}};
    }
    void beginOnboarding() override { events.push_back("begin"); }

    // Shows nothing and only keeps the request. The scenario then waits for its delegate to be
    // called, so a test decides with dismissPopover when the next step comes.
    void presentOnboardingPopover(const QMUIVCOnboardingPopoverRequest& request) override {
        events.push_back("present " + request.step->stepID().value_or("?"));
        requests.push_back(request);
    }

    /// The user taps outside the popover shown last.
    void dismissPopover() {
        // ASSERT leaves only this helper, not the test that called it; the test goes on, but is
        // marked as failed.
        ASSERT_FALSE(requests.empty());
        // The request refers to its delegate weakly. The locked pointer keeps the delegate alive
        // through the call below, even when the host lets go of the scenario during it.
        auto delegate = requests.back().delegate.lock();
        ASSERT_NE(delegate, nullptr);
        delegate->popoverPresentationControllerDidDismissPopover();
    }

    // Calls in the order they came. Tests compare the whole list, so an extra or misplaced call
    // fails just as a lacking one does.
    std::vector<std::string> events;
    std::vector<QMUIVCOnboardingPopoverRequest> requests;
    // IDs of the steps for which shouldSkipStep answers yes; to be filled before the scenario
    // reaches them.
    std::set<std::string> skipped;
    bool releasesScenarioWhenSequenceEnds = false;
    // One view for the life of the host, so a request's source view can be compared by pointer.
    uikit::UIViewPtr anchor = std::make_shared<uikit::UIView>();

private:
    // Set by begin() in the fixture. When a test keeps no pointer of its own, this reference is
    // what keeps a running scenario alive between dismissals.
    std::shared_ptr<QMUIVCOnboardingScenario> scenario_;
};

using Events = std::vector<std::string>;

}  // namespace

// Gives each test a bundle folder for its scenario files, a captured log and a new host.
class Onboarding : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = quelmo::test::testHome() + "/MainBundle";
        std::filesystem::create_directories(folder_);
        // Names such as "Map" are looked up in the main bundle, so it has to point at the test
        // folder before a test loads a scenario.
        foundation::ProcessInfo::processInfo().setEnvironmentOverride(
            std::string(foundation::Bundle::mainBundleEnvironmentKey), folder_);
        log_ = formtest::CapturedFormLog::install();
        host_ = std::make_shared<RecordingHost>();
    }

    // The name becomes the file name, so "Map" is written to Map.plist. The ScenarioID inside may
    // differ, and the manifest goes by that ID. A failed write marks the test as failed but
    // doesn't stop it, since ASSERT returns only from this helper.
    void writeScenario(const std::string& name, const Value& contents) {
        ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(contents, folder_ + "/" + name + ".plist",
                                                                             foundation::PropertyListFormat::xml)
                        .ok());
    }

    /// Loads the scenario through the shared center and hands it to the host, as a host does.
    std::shared_ptr<QMUIVCOnboardingScenario> begin(const std::string& name) {
        auto scenario = QMUIVCOnboardingCenter::sharedInstance().loadScenarioFile(name, host_);
        // A refused load gives null, and the host is then set to null as well. Callers have to
        // check the result before they start it.
        host_->setOnboardingScenario(scenario);
        return scenario;
    }

    std::string folder_;
    std::shared_ptr<formtest::CapturedFormLog> log_;
    std::shared_ptr<RecordingHost> host_;
};

// Mixes sound and faulty entries in one file to show that a faulty one is left out alone while its
// neighbours load. Nine step entries go in and four come out; four sequences go in and two come
// out.
TEST_F(Onboarding, LoadingIsLenientStepByStep) {
    // Of the faults here, this is the one that gets repaired: an unknown style falls back to Text,
    // and the step stays.
    Dict unknownStyle{{"StepID", "bubble"}, {"Style", "Bubble"}, {"Text", "onboarding.bubble"}};
    Dict noStepID{{"Style", "Text"}, {"Text", "onboarding.anonymous"}};
    Dict noStyle{{"StepID", "plain"}, {"Text", "onboarding.plain"}};
    Dict imageWithoutName{{"StepID", "picture"}, {"Style", "TextImage"}, {"Text", "onboarding.picture"}};
    Dict titled{{"StepID", "titled"},
                {"Style", "TitleTextImage"},
                {"Title", "onboarding.titled.title"},
                {"Text", "onboarding.titled"},
                {"ImageName", "Titled"}};
    // The first row is complete and the second lacks its ImageName. One bad row costs the whole
    // step; the step isn't loaded with the rows that are left.
    Dict badRow{{"StepID", "badRows"},
                {"Style", "IconTextRows"},
                {"Rows", Value(Array{Value(Dict{{"Text", "a"}, {"ImageName", "A"}}), Value(Dict{{"Text", "b"}})})}};
    // An empty Rows array is accepted, just as the sequence "empty" below is accepted with an
    // empty Steps array.
    Dict noRows{{"StepID", "noRows"}, {"Style", "IconTextRows"}, {"Rows", Value(Array{})}};
    Dict rows{{"StepID", "rows"},
              {"Style", "IconTextRows"},
              {"Rows", Value(Array{Value(Dict{{"Text", "a"}, {"ImageName", "A"}}),
                                   Value(Dict{{"Text", "b"}, {"ImageName", "B"}})})}};
    writeScenario(
        "Lenient",
        onboardingScenarioFile(
            "LenientID", Array{onboardingSequence("main", Array{Value(unknownStyle), Value(noStepID), Value(noStyle),
                                                                Value(imageWithoutName), Value(titled), Value(badRow),
                                                                Value(noRows), Value(rows), Value("not a step")}),
                               Value(Dict{{"Steps", Value(Array{})}}),  // no SequenceID
                               Value(Dict{{"SequenceID", "noSteps"}}), onboardingSequence("empty", Array{})}));

    auto scenario = QMUIVCOnboardingScenario::create("Lenient");
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(scenario->scenarioID(), "LenientID");
    EXPECT_EQ(scenario->scenarioDescription(), "test scenario");
    EXPECT_FALSE(scenario->scenarioDisabled());
    // -1 stands for a scenario that hasn't been started; from then on the value is an index into
    // sequences().
    EXPECT_EQ(scenario->currentSequenceIndex(), -1);
    ASSERT_EQ(scenario->sequences().size(), 2u);
    // "empty" was the fourth entry in the file and is now at index 1, so refused sequences leave
    // no gap.
    EXPECT_EQ(scenario->sequences()[1]->sequenceID(), "empty");
    EXPECT_EQ(scenario->sequences()[1]->nextStepIndex(), 0);

    const auto& main = scenario->sequences()[0];
    std::vector<std::string> ids;
    for (const auto& step : main->steps()) ids.push_back(step->stepID().value_or("?"));
    // Besides the faulty steps, this checks that the remaining ones keep the order of the file.
    EXPECT_EQ(ids, (std::vector<std::string>{"bubble", "titled", "noRows", "rows"}));

    // The fallback decides the class as well as the reported style; with a different class the
    // cast would give null.
    auto bubble = std::dynamic_pointer_cast<QMUIVCOnboardingTextStep>(main->steps()[0]);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->style(), QMUIVCOnboardingStepStyle::text);
    EXPECT_EQ(bubble->text(), "onboarding.bubble");
    auto title = std::dynamic_pointer_cast<QMUIVCOnboardingTitleTextImageStep>(main->steps()[1]);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->title(), "onboarding.titled.title");
    EXPECT_EQ(title->imageName(), "Titled");
    auto rowsStep = std::dynamic_pointer_cast<QMUIVCOnboardingIconTextRowsStep>(main->steps()[3]);
    ASSERT_NE(rowsStep, nullptr);
    ASSERT_EQ(rowsStep->rows().size(), 2u);
    EXPECT_EQ(rowsStep->rows()[1]->imageName(), "B");

    // One text for each kind of fault in the file. The texts about dictionaries stop before the
    // printed dictionary, so the test doesn't depend on how that is written out.
    for (const char* line : {"Unknown Step Style Identifier 'Bubble' detected; defaulting to Style 'Text'.",
                             "Missing StepID in dictionary: ", "Missing Style identifier in dictionary: ",
                             "Missing ImageName in dictionary: ", "Failed to create Row from dictionary: ",
                             "Missing SequenceID in dictionary: ", "Missing Steps Array in dictionary: "}) {
        EXPECT_TRUE(log_->waitFor(line)) << line;
    }

    // nextStep hands out a step and moves the position on: it returns step 0 and leaves the index
    // at 1. The check of the index therefore has to come second.
    EXPECT_EQ(main->nextStep(), main->steps()[0]);
    EXPECT_EQ(main->nextStepIndex(), 1);
}

// Each file fails at a different point: finding it, parsing it, its root type, its ID, its
// sequences. create returns null and logs the cause, and the center returns null and adds a line
// that names the file.
TEST_F(Onboarding, FilesThatDoNotLoadGiveNoScenario) {
    std::filesystem::create_directories(folder_);
    {
        // The inner block closes the stream, so the cut-off XML is on disk before a scenario is
        // created from it.
        std::ofstream corrupt(folder_ + "/Corrupt.plist");
        corrupt << "<plist><dict><key>ScenarioID</key>";
    }
    writeScenario("NoID", Dict{{"Sequences", Value(Array{})}});
    // The key is there but holds a string, which is reported in the same way as a lacking array.
    writeScenario("NoSequences", Dict{{"ScenarioID", "NoSequences"}, {"Sequences", "none"}});
    writeScenario("NoDictionary", Value(Array{Value("ScenarioID")}));
    // The corrupt file and the one with an array at its root share a message, because neither
    // yields a dictionary.
    const std::pair<const char*, std::string> cases[] = {
        {"Missing", "Resource not found: Missing.plist"},
        {"Corrupt", "Unable to init dictionary with contents of file: "},
        {"NoDictionary", "Unable to init dictionary with contents of file: "},
        {"NoID", "Missing ScenarioID in file: "},
        {"NoSequences", "Missing Sequences Array in file: "},
    };
    for (const auto& [name, line] : cases) {
        EXPECT_EQ(QMUIVCOnboardingScenario::create(name), nullptr) << name;
        EXPECT_TRUE(log_->waitFor(line)) << name;
        EXPECT_EQ(QMUIVCOnboardingCenter::sharedInstance().loadScenarioFile(name, host_), nullptr) << name;
        EXPECT_TRUE(log_->waitFor(std::string("Error occured while loading Scenario from file: ") + name)) << name;
    }
}

// create still returns a disabled scenario and only reports the flag; refusing it is left to the
// center.
TEST_F(Onboarding, DisabledScenarioLoadsButIsRefused) {
    writeScenario("Disabled", onboardingScenarioFile(
                                  "DisabledID", Array{onboardingSequence("s", Array{onboardingTextStep("a")})}, true));
    auto scenario = QMUIVCOnboardingScenario::create("Disabled");
    ASSERT_NE(scenario, nullptr);
    EXPECT_TRUE(scenario->scenarioDisabled());
    EXPECT_EQ(QMUIVCOnboardingCenter::sharedInstance().loadScenarioFile("Disabled", host_), nullptr);
}

TEST_F(Onboarding, ScenarioShownToItsEndIsRecordedAndRefusedByANewCenter) {
    writeScenario(
        "Map", onboardingScenarioFile("MapID", Array{onboardingSequence(
                                                   "intro", Array{onboardingTextStep("a"), onboardingTextStep("b")})}));
    auto scenario = begin("Map");
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(scenario->host(), host_);
    scenario->startOnboarding();
    EXPECT_EQ(host_->events, (Events{"prepare intro", "present a"}));
    // A reference into the requests vector, good only until the next push_back. Its fields are
    // therefore read before dismissPopover, which makes the scenario add the request for step "b".
    const auto& request = host_->requests.back();
    EXPECT_EQ(request.sourceView, host_->anchor);
    EXPECT_EQ(request.sourceRect, (uikit::CGRect{{10, 20}, {30, 40}}));
    // {0, 0} gives no size and so leaves it to the popover's own content view.
    EXPECT_EQ(request.preferredContentSize, (uikit::CGSize{0, 0}));

    host_->dismissPopover();
    // Step "b" is still to come after the first dismissal, so nothing may be recorded yet. The
    // second dismissal ends the only sequence and with it the scenario.
    EXPECT_FALSE(std::filesystem::exists(manifestPath()));
    host_->dismissPopover();
    EXPECT_EQ(host_->events, (Events{"prepare intro", "present a", "present b", "ended intro"}));

    auto stored = foundation::PropertyListSerialization::propertyListWithContentsOfFile(manifestPath());
    ASSERT_TRUE(stored.ok());
    // The entry is stored under the ScenarioID "MapID", not under the file name "Map".
    EXPECT_EQ(stored.value()["MapID"], Value(true));
    auto bytes = foundation::FileManager::defaultManager().stringContentsOfFile(manifestPath());
    ASSERT_TRUE(bytes.ok());
    EXPECT_TRUE(bytes.value().starts_with("<?xml")) << "the manifest is an XML property list";
    EXPECT_EQ(QMUIVCOnboardingCenter::sharedInstance().loadScenarioFile("Map", host_), nullptr);
    // A new center reads the record from the file, as after a restart.
    QMUIVCOnboardingCenter restarted;
    EXPECT_EQ(restarted.loadScenarioFile("Map", host_), nullptr);

    // Starting the same object again shows nothing: each sequence keeps its position.
    host_->events.clear();
    scenario->startOnboarding();
    // The host is prepared again, but no step is left to hand out: nothing is presented, and the
    // end isn't reported a second time.
    EXPECT_EQ(host_->events, (Events{"prepare intro"}));
}

// The end of a sequence isn't the end of the scenario. After the first of two sequences the host
// is told, but the manifest is written only after the second, which has to be started with
// resumeOnboarding.
TEST_F(Onboarding, TwoSequencesTellTheHostRecordNothingThenResume) {
    writeScenario("Draw",
                  onboardingScenarioFile("DrawID", Array{onboardingSequence("draw", Array{onboardingTextStep("a")}),
                                                         onboardingSequence("stop", Array{onboardingTextStep("b")})}));
    auto scenario = begin("Draw");
    ASSERT_NE(scenario, nullptr);
    scenario->resumeOnboarding();  // not started: nothing
    EXPECT_TRUE(host_->events.empty());

    scenario->startOnboarding();
    host_->dismissPopover();
    EXPECT_EQ(host_->events, (Events{"prepare draw", "present a", "ended draw"}));
    EXPECT_FALSE(std::filesystem::exists(manifestPath()));
    // A new center still accepts a scenario that was shown halfway, so it would be offered again
    // after a restart.
    EXPECT_NE(QMUIVCOnboardingCenter().loadScenarioFile("Draw", host_), nullptr);

    // Moves from sequence 0 to 1 and presents its first step at once. The list below has no
    // "prepare stop": resuming goes on without another call to preparePresenter.
    scenario->resumeOnboarding();
    EXPECT_EQ(scenario->currentSequenceIndex(), 1);
    host_->dismissPopover();
    EXPECT_EQ(host_->events, (Events{"prepare draw", "present a", "ended draw", "present b", "ended stop"}));
    // The temporary center has only the file to go by, so this shows that the record reached the
    // disk.
    EXPECT_TRUE(QMUIVCOnboardingCenter().manifest().isScenarioCompleted(*scenario));

    scenario->resumeOnboarding();  // after the last sequence: nothing
    EXPECT_EQ(host_->events.size(), 5u);
    // The index stays on the last sequence and doesn't run past the end.
    EXPECT_EQ(scenario->currentSequenceIndex(), 1);
}

// A skipped step needs no dismissal of its own. Closing "shown" finds only "hidden" left, so the
// same dismissal ends the sequence and records the scenario as completed.
TEST_F(Onboarding, SkippedLastStepEndsTheSequenceAtOnce) {
    writeScenario("Skip", onboardingScenarioFile(
                              "SkipID", Array{onboardingSequence("only", Array{onboardingTextStep("shown"),
                                                                               onboardingTextStep("hidden")})}));
    host_->skipped = {"hidden"};
    auto scenario = begin("Skip");
    ASSERT_NE(scenario, nullptr);
    scenario->startOnboarding();
    host_->dismissPopover();
    EXPECT_EQ(host_->events, (Events{"prepare only", "present shown", "ended only"}));
    EXPECT_TRUE(QMUIVCOnboardingCenter::sharedInstance().manifest().isScenarioCompleted(*scenario));
}

// The host drops its reference inside the callback for the last sequence. The record must be
// written all the same, and afterwards nothing may keep the scenario alive.
TEST_F(Onboarding, HostMayReleaseTheScenarioWhenItsLastSequenceEnds) {
    writeScenario("Release", onboardingScenarioFile("ReleaseID",
                                                    Array{onboardingSequence("only", Array{onboardingTextStep("a")})}));
    host_->releasesScenarioWhenSequenceEnds = true;
    // Only a weak pointer is kept, so the test doesn't lengthen the scenario's life. The host
    // received the strong reference in begin().
    std::weak_ptr<QMUIVCOnboardingScenario> watched = begin("Release");
    ASSERT_FALSE(watched.expired());
    // The locked pointer is a temporary that ends with this statement, so during the dismissal
    // below the test holds no strong reference.
    watched.lock()->startOnboarding();
    host_->dismissPopover();
    EXPECT_EQ(host_->onboardingScenario(), nullptr);
    EXPECT_TRUE(watched.expired());
    auto stored = foundation::PropertyListSerialization::propertyListWithContentsOfFile(manifestPath());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value()["ReleaseID"], Value(true));
}

TEST_F(Onboarding, StartingWithoutHostOrSequencesShowsNothing) {
    writeScenario("Empty", onboardingScenarioFile("EmptyID", Array{}));
    // Created without a host, so starting it can only log that none is set.
    auto orphan = QMUIVCOnboardingScenario::create("Empty");
    ASSERT_NE(orphan, nullptr);
    orphan->startOnboarding();
    EXPECT_TRUE(log_->waitFor("No Onboarding Host set for Scenario with ID: EmptyID"));
    auto empty = begin("Empty");
    ASSERT_NE(empty, nullptr);
    empty->startOnboarding();
    EXPECT_TRUE(log_->waitFor("No Onboarding Sequences loaded for Scenario with ID: EmptyID"));
    EXPECT_TRUE(host_->events.empty());
    // A start that shows nothing doesn't count as started: the index is still -1.
    EXPECT_EQ(empty->currentSequenceIndex(), -1);
}

// Resetting empties the record and asks the visible host to begin, so onboarding returns without
// the user leaving the screen.
TEST_F(Onboarding, ResetMakesTheVisibleHostBeginAgain) {
    writeScenario("Map",
                  onboardingScenarioFile("MapID", Array{onboardingSequence("intro", Array{onboardingTextStep("a")})}));
    auto& center = QMUIVCOnboardingCenter::sharedInstance();
    // The pointer returned by begin() goes away after this line; the host's reference keeps the
    // scenario running until the dismissal.
    begin("Map")->startOnboarding();
    host_->dismissPopover();
    // Makes sure the scenario is refused at this point; otherwise its being accepted after the
    // reset would prove nothing.
    ASSERT_EQ(center.loadScenarioFile("Map", host_), nullptr);

    center.setCurrentlyVisibleHost(host_);
    host_->events.clear();
    center.resetDisplayRecord();
    EXPECT_EQ(host_->events, (Events{"begin"}));
    EXPECT_NE(center.loadScenarioFile("Map", host_), nullptr);
    auto stored = foundation::PropertyListSerialization::propertyListWithContentsOfFile(manifestPath());
    ASSERT_TRUE(stored.ok());
    // The reset leaves the file in place with an empty dictionary rather than deleting it.
    EXPECT_TRUE(stored.value().asDictionary()->empty());

    // Without a visible host the reset calls nobody, so the list still holds the single "begin"
    // from before. It also leaves the shared center with no link to this test's host.
    center.setCurrentlyVisibleHost(nullptr);
    center.resetDisplayRecord();
    EXPECT_EQ(host_->events, (Events{"begin"}));
}

// Only a boolean true counts as shown. The string "YES" under MapID doesn't, so the scenario
// loads, yet both entries stay in the store and its size is 2.
TEST_F(Onboarding, ManifestEntriesOtherThanYesCountAsNotShown) {
    writeScenario("Map",
                  onboardingScenarioFile("MapID", Array{onboardingSequence("intro", Array{onboardingTextStep("a")})}));
    ASSERT_TRUE(
        foundation::PropertyListSerialization::writePropertyList(Value(Dict{{"MapID", "YES"}, {"OtherID", true}}),
                                                                 manifestPath(), foundation::PropertyListFormat::xml)
            .ok());
    QMUIVCOnboardingCenter center;
    EXPECT_NE(center.loadScenarioFile("Map", host_), nullptr);
    EXPECT_EQ(center.manifest().keyValueStore().size(), 2u);

    // A file that is no property list is logged and read as an empty record.
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(manifestPath(), "not a plist").ok());
    QMUIVCOnboardingCenter unreadable;
    // The line is awaited before the center is asked for anything, so the manifest is read while
    // the center is being built.
    EXPECT_TRUE(log_->waitFor("Unable to init dictionary with contents of file: file://"));
    EXPECT_TRUE(unreadable.manifest().keyValueStore().empty());
    EXPECT_NE(unreadable.loadScenarioFile("Map", host_), nullptr);
}

// A failed write must not disturb the run: the host still hears that the sequence ended, and the
// only effect is that the scenario isn't remembered.
TEST_F(Onboarding, UnwritableManifestIsLoggedAndTheScenarioComesAgain) {
    writeScenario("Map",
                  onboardingScenarioFile("MapID", Array{onboardingSequence("intro", Array{onboardingTextStep("a")})}));
    // A folder where the file should be: the atomic rename over it fails.
    std::filesystem::create_directories(manifestPath() + "/blocked");
    begin("Map")->startOnboarding();
    host_->dismissPopover();
    EXPECT_EQ(host_->events, (Events{"prepare intro", "present a", "ended intro"}));
    EXPECT_TRUE(log_->waitFor("Unable to write Manifest Data to location: file://"));
    // Takes the folder away before a new center looks for a record. It finds none, so the scenario
    // is offered again.
    std::filesystem::remove_all(manifestPath());
    EXPECT_NE(QMUIVCOnboardingCenter().loadScenarioFile("Map", host_), nullptr);
}

// Compares the scenario files in the framework's resource bundle with what the loader makes of
// them. The loader leaves out faulty entries and goes on, so a typing mistake in a file would show
// only as a smaller count.
TEST_F(Onboarding, ShippedScenariosLoadWhole) {
    // What is expected of one file: its resource name, how many sequences it has and whether it is
    // disabled.
    struct Shipped {
        const char* name;
        std::size_t sequences;
        bool disabled;
    };
    for (const auto& shipped :
         {Shipped{"OnboardingScenario_MapSearch", 1, false}, Shipped{"OnboardingScenario_DrawPolygon", 2, false},
          Shipped{"OnboardingScenario_SearchMaskOnlyRentBuyTabs", 1, true}}) {
        SCOPED_TRACE(shipped.name);
        // The path is needed only to read the raw file for comparison; create finds the scenario
        // by its name. These names aren't written to the fixture's folder.
        auto path = viewControllersResourcesBundle()->pathForResource(shipped.name, "plist");
        ASSERT_TRUE(path);
        auto file = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
        ASSERT_TRUE(file.ok());
        auto scenario = QMUIVCOnboardingScenario::create(shipped.name);
        ASSERT_NE(scenario, nullptr);
        EXPECT_EQ(scenario->scenarioDisabled(), shipped.disabled);
        // Must be an ASSERT, because the loop below indexes the sequences up to the expected
        // number.
        ASSERT_EQ(scenario->sequences().size(), shipped.sequences);
        // Nothing of the file was left out.
        for (std::size_t s = 0; s < shipped.sequences; ++s) {
            // The raw count from the file is set against the steps that were loaded, sequence by
            // sequence.
            EXPECT_EQ(scenario->sequences()[s]->steps().size(), file.value()["Sequences"][s]["Steps"].count());
        }
        // One comparison covers both outcomes: a disabled scenario has to come back as null and an
        // enabled one as an object.
        EXPECT_EQ(QMUIVCOnboardingCenter::sharedInstance().loadScenarioFile(shipped.name, host_) != nullptr,
                  !shipped.disabled);
    }
}
