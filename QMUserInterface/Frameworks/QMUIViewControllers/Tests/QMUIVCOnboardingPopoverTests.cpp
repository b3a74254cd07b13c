/*
 * Checks the onboarding popover controller on its own and as part of a running scenario. The
 * direct tests send a one-step sequence through the real loader, hand the resulting step to
 * prepare, and read back sizes, subviews and popover settings. The last test writes a scenario
 * file into a bundle folder, starts it with a host that presents on the fixture's root controller,
 * and dismisses one popover after the other. Tests that present something let the screen settle
 * before they read presentedViewController.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingPopoverViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/ScreenTestSupport.hpp"

using namespace qmuiviewcontrollers;

namespace {

using PopoverDict = foundation::Value::Dictionary;
using PopoverArray = foundation::Value::Array;

// Wraps the step in a one-step sequence, because the sequence loader does the parsing; the test
// thus gets a step built the same way as one from a file. The result is null when the sequence
// doesn't load or the step was dropped, so callers assert on it before use.
std::shared_ptr<QMUIVCOnboardingStep> popoverTestStep(PopoverDict step) {
    PopoverDict sequence{{"SequenceID", "s"},
                         {"Steps", foundation::Value(PopoverArray{foundation::Value(std::move(step))})}};
    auto loaded = QMUIVCOnboardingSequence::load(foundation::Value(std::move(sequence)));
    // The loader can succeed and still leave out a step it refuses, so the count is checked too;
    // front() on an empty list would be undefined.
    if (!loaded || loaded->steps().size() != 1) return nullptr;
    return loaded->steps().front();
}

// Text "b" gives the image name "icon.b". Both keys are filled because a row without ImageName
// makes the loader refuse the whole step.
PopoverDict popoverIconRow(const std::string& text) {
    return PopoverDict{{"Text", text}, {"ImageName", "icon." + text}};
}

/// A screen that shows its coach marks with the standard presenter and anchors every step at
/// the top left of its view.
class PopoverHost : public QMUIVCOnboardingHost {
public:
    // The same screen goes to the presenter and into screen_, so a popover is presented by the
    // controller whose view also serves as its anchor.
    explicit PopoverHost(std::shared_ptr<uikit::UIViewController> screen)
        : screen_(screen), presenter_(std::make_shared<QMUIVCOnboardingViewControllerPresenter>(screen)) {}

    std::shared_ptr<QMUIVCOnboardingScenario> onboardingScenario() const override { return scenario_; }
    void setOnboardingScenario(std::shared_ptr<QMUIVCOnboardingScenario> scenario) override {
        scenario_ = std::move(scenario);
    }
    // Answers with the one presenter made in the constructor, whatever the sequence.
    std::shared_ptr<QMUIVCOnboardingPresenter> onboardingPresenterForSequence(
        const std::shared_ptr<QMUIVCOnboardingSequence>&) override {
        return presenter_;
    }
    void preparePresenter(const std::shared_ptr<QMUIVCOnboardingPresenter>&,
                          const std::shared_ptr<QMUIVCOnboardingSequence>&) override {}
    void onboardingSequenceEnded(const std::shared_ptr<QMUIVCOnboardingSequence>&,
                                 const std::shared_ptr<QMUIVCOnboardingScenario>&) override {
        // Counted rather than kept as a flag, so that a sequence reported as ended twice would
        // show up.
        ++endedSequences;
    }
    // Nothing is skipped, so each loaded step has to produce a popover of its own.
    bool shouldSkipStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override { return false; }
    uikit::UIViewPtr sourceViewForStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override {
        return screen_->view();
    }
    uikit::CGRect sourceRectForStep(const std::shared_ptr<QMUIVCOnboardingStep>&) override {
        // Origin (40, 60), 40 wide and 30 high, in the coordinates of the view returned by
        // sourceViewForStep. The fixture's prepared() uses the same numbers.
        return {{40, 60}, {40, 30}};
    }
    // Left empty because the test starts the scenario itself instead of asking the host to.
    void beginOnboarding() override {}

    int endedSequences = 0;

private:
    std::shared_ptr<uikit::UIViewController> screen_;
    std::shared_ptr<QMUIVCOnboardingPresenter> presenter_;
    std::shared_ptr<QMUIVCOnboardingScenario> scenario_;
};

/// Keeps a popover a popover on a phone, as the scenario does.
class NonAdaptingPopoverDelegate : public uikit::UIPopoverPresentationControllerDelegate {
public:
    // UIKit treats this delegate method as optional; returning true declares that the override
    // below is there to be asked.
    bool implementsAdaptivePresentationStyle() const override { return true; }
    uikit::UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        uikit::UIPresentationController&, const uikit::UITraitCollection&) override {
        // The style none means no adaptation. Without it UIKit turns a popover into a modal sheet
        // or full-screen presentation where the width is compact, as on a phone.
        return uikit::UIModalPresentationStyle::none;
    }
};

}  // namespace

class OnboardingPopover : public screentest::ScreenTest {
protected:
    // Builds a popover and prepares it without presenting it. The default size {0, 0} means that
    // no size is given, and the popover then takes the size of its content view; a size such as
    // {250, 90} replaces that.
    std::shared_ptr<QMUIVCOnboardingPopoverViewController> prepared(const std::shared_ptr<QMUIVCOnboardingStep>& step,
                                                                    uikit::CGSize size = {0, 0}) {
        auto popover = QMUIVCOnboardingPopoverViewController::createOnboardingPopoverViewController();
        popover->prepare(step, size, root->view(), {{40, 60}, {40, 30}}, delegate_);
        return popover;
    }

    // UIKit holds popover delegates weakly, so the fixture owns this one for as long as a test
    // uses its popover.
    std::shared_ptr<NonAdaptingPopoverDelegate> delegate_ = std::make_shared<NonAdaptingPopoverDelegate>();
};

// Three rows of 60 points make a height of 3 * 60 = 180, while the width is the one the rows view
// brings along.
TEST_F(OnboardingPopover, RowsStepIsSixtyPointsPerRowAtTheRowsViewWidth) {
    auto step =
        popoverTestStep(PopoverDict{{"StepID", "rows"},
                                    {"Style", "IconTextRows"},
                                    {"Rows", foundation::Value(PopoverArray{foundation::Value(popoverIconRow("a")),
                                                                            foundation::Value(popoverIconRow("b")),
                                                                            foundation::Value(popoverIconRow("c"))})}});
    ASSERT_NE(step, nullptr);
    auto popover = prepared(step);
    // Read from the view instead of written as a number, so the test checks that the width is
    // passed on and doesn't depend on its value.
    const auto designWidth = popover->iconTextRowsView->bounds().size.width;
    EXPECT_EQ(popover->preferredContentSize().width, designWidth);
    EXPECT_EQ(popover->preferredContentSize().height, 180);
    // A single subview shows that only the view for this step's style was put into the popover.
    ASSERT_EQ(popover->view()->subviews().size(), 1u);
    EXPECT_EQ(popover->view()->subviews().front(), popover->iconTextRowsView);

    auto table = popover->iconTextRowsView->tableView.lock();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(popover->iconTextRowsView->tableViewNumberOfRowsInSection(*table, 0), 3);
    // The cell is asked for directly from the data source, so nothing has to be on the screen.
    // Index 1 is the second row, "b".
    auto cell = std::dynamic_pointer_cast<QMUIVCOnboardingIconTextRowCell>(
        popover->iconTextRowsView->tableViewCellForRowAtIndexPath(*table, uikit::IndexPath::forRow(1, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->rowTextLabel.lock()->text().value_or(""), "b");  // no translation: the key
}

TEST_F(OnboardingPopover, TextImageStepIsRedTranslucentAndPointsUp) {
    auto step = popoverTestStep(
        PopoverDict{{"StepID", "red"}, {"Style", "TextImage"}, {"Text", "coach.red"}, {"ImageName", "missing"}});
    ASSERT_NE(step, nullptr);
    auto popover = prepared(step);
    root->present(popover, true);
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(root->presentedViewController(), popover);

    auto controller = popover->popoverPresentationController();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->backgroundColor().has_value());
    // The components run from 0 to 1: 230 / 255 is about 0.90 and 50 / 255 about 0.20. The alpha
    // of 0.75 makes the popover translucent.
    EXPECT_EQ(*controller->backgroundColor(), uikit::UIColor(230.0 / 255, 50.0 / 255, 50.0 / 255, 0.75));
    EXPECT_EQ(controller->permittedArrowDirections(), uikit::UIPopoverArrowDirectionUp);
    // The permitted directions are a wish, while arrowDirection is what the presentation settled
    // on. It is therefore read after presenting, and with only up permitted it can't be anything
    // else.
    EXPECT_EQ(controller->arrowDirection(), uikit::UIPopoverArrowDirectionUp);
    // Both the container view and the content view have to be non-opaque, since they lie in front
    // of the translucent background.
    EXPECT_FALSE(popover->view()->isOpaque());
    EXPECT_FALSE(popover->textImageView->isOpaque());
    EXPECT_EQ(popover->textImageView->textLabel.lock()->text().value_or(""), "coach.red");
    EXPECT_EQ(popover->textImageView->imageView.lock()->image(), nullptr);  // unknown image: none shown
}

// The counterpart of the TextImage case: a plain text step sets no background colour and leaves
// the arrow direction open. It needs no presentation, as prepare alone fills in these values.
TEST_F(OnboardingPopover, TextStepShowsOnlyItsViewWithTheStandardBackground) {
    auto step = popoverTestStep(PopoverDict{{"StepID", "plain"}, {"Style", "Text"}, {"Text", "coach.plain"}});
    ASSERT_NE(step, nullptr);
    auto popover = prepared(step);
    ASSERT_EQ(popover->view()->subviews().size(), 1u);
    EXPECT_EQ(popover->view()->subviews().front(), popover->textView);
    EXPECT_EQ(popover->preferredContentSize(), popover->textView->bounds().size);
    auto controller = popover->popoverPresentationController();
    EXPECT_FALSE(controller->backgroundColor().has_value());
    EXPECT_EQ(controller->permittedArrowDirections(), uikit::UIPopoverArrowDirectionAny);
    EXPECT_EQ(popover->textView->step(), step);
}

// A given size has to reach both preferredContentSize, which sizes the popover, and the bounds of
// the view itself.
TEST_F(OnboardingPopover, GivenSizeReplacesTheViewsOwnSize) {
    auto step = popoverTestStep(PopoverDict{{"StepID", "sized"}, {"Style", "Text"}, {"Text", "coach.sized"}});
    ASSERT_NE(step, nullptr);
    auto popover = prepared(step, {250, 90});
    EXPECT_EQ(popover->preferredContentSize(), (uikit::CGSize{250, 90}));
    EXPECT_EQ(popover->view()->bounds().size, (uikit::CGSize{250, 90}));
}

// Follows the whole chain: the dismissal reaches the scenario, the scenario presents its next
// step, and after the last step the host hears that the sequence ended.
TEST_F(OnboardingPopover, TapOutsideMovesTheScenarioToTheNextPopover) {
    const auto folder = quelmo::test::testHome() + "/MainBundle";
    std::filesystem::create_directories(folder);
    // Makes the folder the main bundle. This has to happen before the scenario is created, because
    // create looks its file up there by name.
    foundation::ProcessInfo::processInfo().setEnvironmentOverride(
        std::string(foundation::Bundle::mainBundleEnvironmentKey), folder);
    auto log = formtest::CapturedFormLog::install();
    PopoverArray steps{foundation::Value(PopoverDict{{"StepID", "one"}, {"Style", "Text"}, {"Text", "coach.one"}}),
                       foundation::Value(PopoverDict{{"StepID", "two"}, {"Style", "Text"}, {"Text", "coach.two"}})};
    PopoverDict sequence{{"SequenceID", "only"}, {"Steps", foundation::Value(std::move(steps))}};
    PopoverDict file{{"ScenarioID", "PopoverScenario"},
                     {"Sequences", foundation::Value(PopoverArray{foundation::Value(std::move(sequence))})}};
    // The file name must match the name later given to create. The ScenarioID inside the file is a
    // separate value that is merely the same here.
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(foundation::Value(std::move(file)),
                                                                         folder + "/PopoverScenario.plist",
                                                                         foundation::PropertyListFormat::xml)
                    .ok());
    auto host = std::make_shared<PopoverHost>(root);
    auto scenario = QMUIVCOnboardingScenario::create("PopoverScenario", host);
    ASSERT_NE(scenario, nullptr);
    // Ties the two together in the other direction: the scenario was given its host on creation,
    // and now the host holds the scenario.
    host->setOnboardingScenario(scenario);

    scenario->startOnboarding();
    ASSERT_TRUE(uikit::settle());
    auto first = std::dynamic_pointer_cast<QMUIVCOnboardingPopoverViewController>(root->presentedViewController());
    ASSERT_NE(first, nullptr);
    // Coach marks stay popovers on a phone.
    EXPECT_EQ(first->presentationController()->presentationStyle(), uikit::UIModalPresentationStyle::popover);
    EXPECT_EQ(first->textView->textLabel.lock()->text().value_or(""), "coach.one");

    // Acts as the user's tap outside. In UIKit a dismissal made by code doesn't call the
    // delegate's did-dismiss method, so it would not stand for a tap that moves the scenario on.
    ASSERT_TRUE(first->popoverPresentationController()->dismissInteractively());
    ASSERT_TRUE(uikit::settle());
    auto second = std::dynamic_pointer_cast<QMUIVCOnboardingPopoverViewController>(root->presentedViewController());
    ASSERT_NE(second, nullptr);
    // Each step gets a controller of its own; the first one isn't filled again with new text.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->textView->textLabel.lock()->text().value_or(""), "coach.two");

    ASSERT_TRUE(second->popoverPresentationController()->dismissInteractively());
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Two popovers were dismissed but only one sequence ended, so the host is told once.
    EXPECT_EQ(host->endedSequences, 1);
}
