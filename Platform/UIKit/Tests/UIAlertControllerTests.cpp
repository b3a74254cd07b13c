#include <gtest/gtest.h>

#include <any>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/Tests/UIViewControllerTestSupport.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPasteboard.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewPropertyAnimator.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using namespace uikit;
using uikit::test::CallLog;
using uikit::test::recording;
using uikit::test::RecordingController;
using uikit::test::UIKitTest;

class Alerts : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        root = recording("Root", log);
        window->setRootViewController(root);
        ASSERT_TRUE(settle());
        log->clear();
    }
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<RecordingController> root;
};

TEST_F(Alerts, TheHandlerRunsAfterTheDismissalSoItCanPresentTheNextController) {
    auto alert = UIAlertController::alertControllerWithTitle("Delete search?", "It stops its alerts too.",
                                                             UIAlertControllerStyle::alert);
    auto next = recording("Next", log);
    bool presentedNext = false;
    auto remove = UIAlertAction::actionWithTitle("Delete", UIAlertActionStyle::destructive, [&](UIAlertAction& action) {
        log->push_back("handler " + action.title().value_or(""));
        EXPECT_EQ(root->presentedViewController(), nullptr);
        root->present(next, true, [&] { presentedNext = true; });
    });
    alert->addAction(remove);
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    alert->setPreferredAction(remove);
    root->present(alert, true);
    clock->advance(UIKitTimings::alert - 0.01);
    alert->tapAction(remove);  // still fading in: ignored
    ASSERT_TRUE(settle());
    EXPECT_TRUE(root->isAppeared());  // an alert leaves its presenter on screen
    EXPECT_TRUE(log->empty());

    alert->buttonForAction(*remove)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(log->empty());  // the dismissal runs first
    ASSERT_TRUE(settle());
    EXPECT_EQ(log->front(), "handler Delete");
    EXPECT_TRUE(presentedNext);
    EXPECT_EQ(root->presentedViewController(), next);
}

TEST_F(Alerts, TheScreenShowsOnlyTheAlertAndTapsItsActionsByLabel) {
    auto behind = UILabel::create({20, 200, 200, 30});
    behind->setText("Behind the alert");
    root->view()->addSubview(behind);
    auto alert = UIAlertController::alertControllerWithTitle("Save this search?", "Signing in keeps it",
                                                             UIAlertControllerStyle::alert);
    int signIns = 0;
    alert->addAction(UIAlertAction::actionWithTitle("Sign in", UIAlertActionStyle::defaultStyle,
                                                    [&](UIAlertAction&) { ++signIns; }));
    alert->addAction(UIAlertAction::actionWithTitle("Not now", UIAlertActionStyle::cancel));
    UIScreenDriver screen(window);
    EXPECT_TRUE(screen.elementWithLabel("Behind the alert"));
    root->present(alert, true);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(screen.elementWithLabel("Behind the alert"));
    ASSERT_TRUE(screen.elementWithLabel("Not now"));
    EXPECT_TRUE(screen.tapLabel("Sign in"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(screen.elementWithLabel("Behind the alert"));
}

TEST_F(Alerts, DisabledActionsIgnoreTapsAndTheRulesOfCancelTextFieldsAndKeys) {
    auto alert = UIAlertController::alertControllerWithTitle("Name", std::nullopt, UIAlertControllerStyle::alert);
    int saved = 0;
    auto save =
        UIAlertAction::actionWithTitle("Save", UIAlertActionStyle::defaultStyle, [&](UIAlertAction&) { ++saved; });
    save->setEnabled(false);
    alert->addAction(save);
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    EXPECT_THROW(alert->addAction(UIAlertAction::actionWithTitle("Close", UIAlertActionStyle::cancel)),
                 foundation::NSException);
    alert->addTextFieldWithConfigurationHandler([](UITextField& field) { field.setPlaceholder("Search name"); });
    ASSERT_EQ(alert->textFields().size(), 1u);
    save->setValueForKey(UIColor::redColor(), "titleTextColor");
    save->setValueForKey(true, "checked");
    EXPECT_TRUE(save->isChecked());
    EXPECT_THROW(save->setValueForKey(1, "nonsense"), foundation::NSException);

    root->present(alert, false);
    ASSERT_TRUE(settle());
    alert->tapAction(save);
    ASSERT_TRUE(settle());
    EXPECT_EQ(root->presentedViewController(), alert);
    EXPECT_FALSE(alert->buttonForAction(*save)->isEnabled());
    save->setEnabled(true);
    EXPECT_TRUE(alert->tapActionWithTitle("Save"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    auto sheet =
        UIAlertController::alertControllerWithTitle(std::nullopt, std::nullopt, UIAlertControllerStyle::actionSheet);
    EXPECT_THROW(sheet->addTextFieldWithConfigurationHandler(), foundation::NSException);
}

TEST_F(Alerts, ActivitySheetsRunTheChosenActivityAndReportItAfterTheDismissal) {
    std::vector<std::string> shared;
    UIActivity message{"quelmo.share.message", "Message", [&](const std::vector<foundation::Value>& items) {
                           for (const auto& item : items) {
                               if (const auto* s = item.asString()) shared.push_back(*s);
                           }
                           return true;
                       }};
    auto sheet = std::make_shared<UIActivityViewController>(
        std::vector<foundation::Value>{foundation::Value("https://example.invalid/listing/1")},
        std::vector<UIActivity>{message});
    sheet->setValueForKey(std::string("A flat for you"), "subject");
    EXPECT_EQ(sheet->subject(), "A flat for you");
    std::vector<std::string> reports;
    sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool completed,
                                             const std::vector<foundation::Value>&, const foundation::ErrorPtr&) {
        reports.push_back(type.value_or("none") + (completed ? " completed" : " not completed"));
        EXPECT_EQ(root->presentedViewController(), nullptr);
    });
    root->present(sheet, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(sheet->availableActivities().size(), 2u);
    EXPECT_TRUE(sheet->chooseActivity("quelmo.share.message"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shared, std::vector<std::string>{"https://example.invalid/listing/1"});
    EXPECT_EQ(reports, std::vector<std::string>{"quelmo.share.message completed"});

    sheet->setExcludedActivityTypes({std::string(UIActivityTypeCopyToPasteboard)});
    EXPECT_EQ(sheet->availableActivities().size(), 1u);
    root->present(sheet, false);
    ASSERT_TRUE(settle());
    sheet->cancel();
    ASSERT_TRUE(settle());
    EXPECT_EQ(reports.back(), "none not completed");
}

// Keeps a popover a popover on the phone, as a pad shows it.
class KeepPopover : public UIPopoverPresentationControllerDelegate {
public:
    UIModalPresentationStyle adaptivePresentationStyleForPresentationController(UIPresentationController&,
                                                                                const UITraitCollection&) override {
        return UIModalPresentationStyle::none;
    }
    bool implementsAdaptivePresentationStyle() const override { return true; }
};

TEST_F(Alerts, AnActivityPopoverIsItsOwnWidthWithLegibleTitlesInsideItLightAndDark) {
    auto sheet = std::make_shared<UIActivityViewController>(
        std::vector<foundation::Value>{foundation::Value("https://example.invalid/listing/1")},
        std::vector<UIActivity>{{"quelmo.share.message", "Message", nullptr}});
    sheet->setModalPresentationStyle(UIModalPresentationStyle::popover);
    auto keep = std::make_shared<KeepPopover>();
    auto popover = sheet->popoverPresentationController();
    popover->setDelegate(keep);
    popover->setSourceView(root->view());
    popover->setSourceRect(CGRect{195, 300, 0, 0});
    root->present(sheet, false);
    ASSERT_TRUE(settle());
    auto content = sheet->view();
    EXPECT_LT(content->frame().width(), 390 - 40) << "a popover is not the screen's width";
    std::vector<std::shared_ptr<UIButton>> buttons;
    for (const auto& view : content->subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(view)) buttons.push_back(button);
    ASSERT_EQ(buttons.size(), 3u);  // copy, the application's activity, cancel
    EXPECT_LE(buttons.back()->frame().maxY(), content->bounds().height());

    for (auto style : {UIUserInterfaceStyle::light, UIUserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == UIUserInterfaceStyle::dark ? "dark" : "light");
        window->setOverrideUserInterfaceStyle(style);
        ASSERT_TRUE(settle());
        auto image = renderWindowImage(window, 1);
        for (const auto& button : buttons) {
            SCOPED_TRACE(button->currentTitle().value_or("?"));
            EXPECT_TRUE(content->bounds().contains(button->frame()));
            // The title's glyphs stand out from the sheet behind them.
            auto title = button->titleLabel()->convertRectToView(button->titleLabel()->bounds(), window);
            auto background =
                image->pixel(static_cast<std::size_t>(button->convertRectToView(button->bounds(), window).minX() + 1),
                             static_cast<std::size_t>(title.midY()));
            int strongest = 0;
            for (auto x = static_cast<std::size_t>(title.minX()); x < static_cast<std::size_t>(title.maxX()); ++x) {
                auto p = image->pixel(x, static_cast<std::size_t>(title.midY()));
                for (int c = 0; c < 3; ++c) strongest = std::max(strongest, std::abs(int(p[c]) - int(background[c])));
            }
            EXPECT_GT(strongest, 100);
        }
    }
}

TEST_F(Alerts, PropertyAnimatorRunsTheRestAfterAPauseAndReportsWhereItEnded) {
    auto view = UIView::create({0, 0, 100, 100});
    window->addSubview(view);
    std::vector<UIViewAnimatingPosition> ends;
    auto animator =
        std::make_shared<UIViewPropertyAnimator>(0.4, UIViewAnimationCurve::linear, [&] { view->setAlpha(0); });
    animator->addCompletion([&](UIViewAnimatingPosition p) { ends.push_back(p); });
    animator->pauseAnimation();
    animator->setFractionComplete(0.5);
    EXPECT_EQ(animator->state(), UIViewAnimatingState::active);
    EXPECT_EQ(view->alpha(), 1);  // nothing runs while scrubbed
    animator->continueAnimation();
    EXPECT_EQ(view->alpha(), 0);
    clock->advance(0.1);
    EXPECT_NEAR(animator->fractionComplete(), 0.75, 1e-6);
    EXPECT_TRUE(ends.empty());
    ASSERT_TRUE(settle());
    EXPECT_EQ(ends, std::vector<UIViewAnimatingPosition>{UIViewAnimatingPosition::end});
    EXPECT_EQ(animator->state(), UIViewAnimatingState::inactive);

    auto stopped = std::make_shared<UIViewPropertyAnimator>(0.3, 1.0, [&] { view->setAlpha(1); });
    stopped->addCompletion([&](UIViewAnimatingPosition p) { ends.push_back(p); });
    stopped->startAnimation();
    clock->advance(0.1);
    stopped->stopAnimation(false);
    EXPECT_EQ(stopped->state(), UIViewAnimatingState::stopped);
    stopped->finishAnimationAtPosition(UIViewAnimatingPosition::current);
    ASSERT_TRUE(settle());
    EXPECT_EQ(ends.back(), UIViewAnimatingPosition::current);
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(Alerts, TwoAlertActionsSitSideBySideAndMoreStack) {
    struct Case {
        UIAlertControllerStyle style;
        int actions;
        bool sideBySide;
    };
    for (const Case& c :
         {Case{UIAlertControllerStyle::alert, 2, true}, Case{UIAlertControllerStyle::alert, 3, false},
          Case{UIAlertControllerStyle::alert, 1, false}, Case{UIAlertControllerStyle::actionSheet, 2, false}}) {
        SCOPED_TRACE(c.actions);
        auto alert = UIAlertController::alertControllerWithTitle("Leave?", std::nullopt, c.style);
        // The cancel action comes first so that the order of the buttons, not of the calls, is checked.
        auto cancel = UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel, nullptr);
        alert->addAction(cancel);
        std::vector<std::shared_ptr<UIAlertAction>> others;
        for (int i = 1; i < c.actions; ++i) {
            others.push_back(UIAlertAction::actionWithTitle("Action " + std::to_string(i),
                                                            UIAlertActionStyle::defaultStyle, nullptr));
            alert->addAction(others.back());
        }
        alert->loadViewIfNeeded();
        auto cancelFrame = alert->buttonForAction(*cancel)->frame();
        const CGFloat cardWidth = alert->buttonForAction(*cancel)->superview()->bounds().width();
        if (c.sideBySide) {
            auto otherFrame = alert->buttonForAction(*others[0])->frame();
            EXPECT_EQ(cancelFrame.minY(), otherFrame.minY());
            EXPECT_EQ(cancelFrame.minX(), 0) << "cancel leads";
            EXPECT_EQ(otherFrame.minX(), cardWidth / 2);
            EXPECT_EQ(otherFrame.width(), cardWidth / 2);
            EXPECT_EQ(alert->buttonForAction(*cancel)->superview()->bounds().height(), cancelFrame.maxY());
        } else {
            EXPECT_EQ(cancelFrame.width(), cardWidth);
            CGFloat y = -1;
            for (const auto& other : others) {
                auto frame = alert->buttonForAction(*other)->frame();
                EXPECT_EQ(frame.width(), cardWidth);
                EXPECT_GT(frame.minY(), y);
                y = frame.minY();
            }
            EXPECT_GT(cancelFrame.minY(), y) << "stacked, the cancel action goes last";
        }
    }
}

TEST_F(Alerts, WrappedTitleAndMessageTakeTheirLinesAboveTheButtonsOnAPanelLightAndDark) {
    auto alert = UIAlertController::alertControllerWithTitle(
        "Your saved search could not be updated on this device",
        "The listing service did not answer. Try again later, or check the connection of this device.",
        UIAlertControllerStyle::alert);
    auto ok = UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::cancel, nullptr);
    alert->addAction(ok);
    root->present(alert, true);
    ASSERT_TRUE(settle());
    auto card = alert->buttonForAction(*ok)->superview();
    std::vector<std::shared_ptr<UILabel>> texts;
    for (const auto& view : card->subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(view)) texts.push_back(label);
    ASSERT_EQ(texts.size(), 2u);
    auto title = texts[0], message = texts[1];
    const CGFloat textWidth = title->frame().width();
    for (const auto& label : texts) {
        EXPECT_EQ(label->frame().height(), label->sizeThatFits({textWidth, 0}).height);
        EXPECT_GT(label->frame().height(), 1.5 * label->font()->lineHeight()) << "it wraps";
    }
    EXPECT_LE(title->frame().maxY(), message->frame().minY());
    EXPECT_LT(message->frame().maxY(), alert->buttonForAction(*ok)->frame().minY());
    EXPECT_EQ(alert->buttonForAction(*ok)->frame().maxY(), card->bounds().height());

    // The panel stands out from the dimmed screen around it, light and dark.
    for (auto style : {UIUserInterfaceStyle::light, UIUserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == UIUserInterfaceStyle::dark ? "dark" : "light");
        window->setOverrideUserInterfaceStyle(style);
        ASSERT_TRUE(settle());
        auto image = renderWindowImage(window, 1);
        auto cardFrame = card->convertRectToView(card->bounds(), window);
        auto inside = image->pixel(static_cast<std::size_t>(cardFrame.minX() + 8),
                                   static_cast<std::size_t>(cardFrame.maxY() - 2));
        auto outside = image->pixel(static_cast<std::size_t>(cardFrame.minX() + 8),
                                    static_cast<std::size_t>(cardFrame.maxY() + 20));
        EXPECT_GT(std::abs(int(inside[0]) - int(outside[0])), 30) << int(inside[0]) << " on " << int(outside[0]);
        EXPECT_EQ(title->textColor().resolvedColor(window->traitCollection()),
                  UIColor::labelColor().resolvedColor(window->traitCollection()));
    }
}

TEST_F(Alerts, ACheckedActionShowsItsCheckMarkAndReadsAsSelected) {
    auto sheet = UIAlertController::alertControllerWithTitle("Sort by", std::nullopt, UIAlertControllerStyle::actionSheet);
    auto latest = UIAlertAction::actionWithTitle("Latest", UIAlertActionStyle::destructive);
    latest->setValueForKey(std::any(true), "checked");
    sheet->addAction(UIAlertAction::actionWithTitle("Top offers", UIAlertActionStyle::destructive));
    sheet->addAction(latest);
    sheet->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    root->present(sheet, true);
    ASSERT_TRUE(settle());
    UIScreenDriver screen(window);
    ASSERT_TRUE(screen.elementWithLabel("Latest"));
    EXPECT_TRUE(screen.elementWithLabel("Latest")->hasTrait(UIAccessibilityTraitSelected));
    EXPECT_FALSE(screen.elementWithLabel("Top offers")->hasTrait(UIAccessibilityTraitSelected));
    // The mark stands at the checked row's trailing edge, inside the row.
    auto row = sheet->buttonForAction(*latest);
    ASSERT_TRUE(row);
    int marks = 0;
    for (const auto& view : row->superview()->subviews()) {
        auto mark = std::dynamic_pointer_cast<UIImageView>(view);
        if (!mark || !mark->image()) continue;
        ++marks;
        EXPECT_GT(mark->frame().midX(), row->frame().midX());
        EXPECT_GE(mark->frame().minY(), row->frame().minY());
        EXPECT_LE(mark->frame().maxY(), row->frame().maxY());
    }
    EXPECT_EQ(marks, 1);
    sheet->dismiss(false);
    ASSERT_TRUE(settle());
}

}  // namespace

TEST(AlertsOnAPad, ASheetOfActionsIsAPopoverCentredOnItsAnchorWhileAlertsAndPhoneSheetsStayCards) {
    quelmo::test::PhoneScreen screen;
    ASSERT_TRUE(screen.start());
    auto log = std::make_shared<CallLog>();
    auto root = recording("Root", log);
    screen.window()->setRootViewController(root);
    ASSERT_TRUE(screen.settle());
    auto sortSheet = [] {
        auto sheet = UIAlertController::alertControllerWithTitle("Sort by", std::nullopt,
                                                                 UIAlertControllerStyle::actionSheet);
        for (const char* title : {"Top offers", "Latest"})
            sheet->addAction(UIAlertAction::actionWithTitle(title, UIAlertActionStyle::destructive));
        sheet->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
        return sheet;
    };
    EXPECT_EQ(sortSheet()->popoverPresentationController(), nullptr) << "a phone's sheet";

    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::pad);
    screen.window()->traitEnvironmentDidChange();
    EXPECT_EQ(UIAlertController::alertControllerWithTitle("Leave?", std::nullopt, UIAlertControllerStyle::alert)
                  ->popoverPresentationController(),
              nullptr)
        << "an alert";
    auto sheet = sortSheet();
    auto popover = sheet->popoverPresentationController();
    ASSERT_TRUE(popover);
    const auto bounds = root->view()->bounds();
    popover->setSourceView(root->view());
    popover->setSourceRect(CGRect{bounds.midX(), bounds.midY(), 0, 0});
    popover->setPermittedArrowDirections(0);
    root->present(sheet, true);
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(popover->presentationStyle(), UIModalPresentationStyle::popover);

    auto content = sheet->view();
    const auto frame = content->convertRectToView(content->bounds(), screen.window());
    const auto window = screen.window()->bounds();
    EXPECT_EQ(frame.midX(), window.midX());
    EXPECT_EQ(frame.midY(), window.midY());
    EXPECT_LT(frame.width(), window.width() - 40) << "as wide as its actions, not the screen";
    for (const char* title : {"Top offers", "Latest", "Cancel"}) {
        SCOPED_TRACE(title);
        std::shared_ptr<UIButton> button;
        for (const auto& action : sheet->actions())
            if (action->title() == title) button = sheet->buttonForAction(*action);
        ASSERT_TRUE(button);
        EXPECT_TRUE(content->bounds().contains(button->convertRectToView(button->bounds(), content)));
    }
    EXPECT_TRUE(screen.audit().empty()) << uikit::describeScreenAuditFindings(screen.audit());
    UIScreenDriver driver(screen.window());
    ASSERT_TRUE(driver.elementWithLabel("Latest"));
    sheet->tapActionWithTitle("Cancel");
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}
