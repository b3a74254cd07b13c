/*
 * Checks how controls register and send actions, how touches find and track buttons, how buttons
 * choose colours, titles and layout, and how bar items and system texts behave. Where touches or
 * layout matter, a control goes into the fixture's window; events are then sent directly or
 * through a UIEventDriver, and the test compares what target objects logged or reads back the
 * control's properties. UIControlTargetAction, UIButtonTaps and UIButtonLook are aliases of one
 * fixture and only group the results. Controls hold their targets weakly, so a test must keep its
 * own shared_ptr to a target for as long as it expects actions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using UIControlTargetAction = UIKitTest;
using UIButtonTaps = UIKitTest;
using UIButtonLook = UIKitTest;

// A target that logs its actions and the senders it saw.
class ActionLog : public foundation::NSObject {
public:
    void tapped() { log.push_back("tapped"); }
    // A null sender is logged as "not a button" instead of being dereferenced, so a wrong sender
    // shows up as a failed comparison.
    void tappedBy(const std::shared_ptr<UIButton>& sender) { log.push_back(sender ? "button" : "not a button"); }
    void tappedWithEvent(UIControl*, UIEvent* event) { log.push_back(event ? "with event" : "no event"); }
    // Dereferences the title unchecked, so only items that have a title may use this action.
    void itemTapped(const std::shared_ptr<UIBarButtonItem>& item) { log.push_back(*item->title()); }
    // Entries stand in the order the actions ran, and tests compare the whole vector, so a
    // repeated or reordered action fails too.
    std::vector<std::string> log;
};

// A view that takes an action sent without a target along the chain.
class ChainCatcher : public UIView {
public:
    void tapped() { ++caught; }
    // A count, not a flag, so that an action delivered twice would show.
    int caught = 0;
};

TEST_F(UIControlTargetAction, WeakTargetsRemovalByNameAndTheResponderChain) {
    auto button = UIButton::buttonWithType(UIButtonType::system);
    auto log = std::make_shared<ActionLog>();
    // The string given to selector is the name under which the action is listed by
    // actionsForTarget and removed by removeTarget, so it must match the one used there.
    button->addTarget(log, selector<&ActionLog::tapped>("tapped"), UIControlEventTouchUpInside);
    button->addTarget(log, selector<&ActionLog::tappedBy>("tappedBy:"), UIControlEventTouchUpInside);
    button->addTarget(log, selector<&ActionLog::tapped>("tapped"), UIControlEventValueChanged);  // merges
    EXPECT_EQ(button->actionsForTarget(log, UIControlEventTouchUpInside),
              (std::vector<std::string>{"tapped", "tappedBy:"}));
    EXPECT_EQ(button->allControlEvents(), UIControlEventTouchUpInside | UIControlEventValueChanged);
    // Sends touch-up-inside alone: "tapped" runs once although it is also registered for
    // value-changed, and the order is that of registration.
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(log->log, (std::vector<std::string>{"tapped", "button"}));

    // Takes "tapped" off touch-up-inside only. The combined send below then reaches "tappedBy:"
    // through touch-up-inside and "tapped" through value-changed, one entry each.
    button->removeTarget(log, std::string("tapped"), UIControlEventTouchUpInside);
    log->log.clear();
    button->sendActionsForControlEvents(UIControlEventTouchUpInside | UIControlEventValueChanged);
    EXPECT_EQ(log->log, (std::vector<std::string>{"tapped", "button"}));  // value-changed still has "tapped"

    // A target that is gone is skipped, not sent along the chain.
    auto catcher = std::make_shared<ChainCatcher>();
    window->addSubview(catcher);
    // Puts the button inside the catcher so that the catcher lies on its responder chain. The
    // expired target below has the same class and action, so a wrong fallback to the chain would
    // raise the count to 1.
    catcher->addSubview(button);
    {
        // The inner scope holds the only shared_ptr, so the target dies at the closing brace while
        // its registration stays on the button.
        auto shortLived = std::make_shared<ChainCatcher>();
        button->addTarget(shortLived, selector<&ChainCatcher::tapped>("tapped"), UIControlEventTouchDown);
    }
    button->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(catcher->caught, 0);
    // Only log is left to count; the expired target is not reported.
    EXPECT_EQ(button->allTargets().size(), 1u);

    // No target: from the sender (no first responder) up the chain to the first view of the class.
    button->addTarget(nullptr, selector<&ChainCatcher::tapped>("tapped"), UIControlEventTouchDragExit);
    // No other target is registered for drag-exit, so the count can go from 0 to 1 only by way of
    // the chain.
    button->sendActionsForControlEvents(UIControlEventTouchDragExit);
    EXPECT_EQ(catcher->caught, 1);
}

struct HitCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*spoil)(UIButton&);
};

TEST_F(UIButtonTaps, OnlyAVisibleInteractiveEnabledTopMostButtonFires) {
    const HitCase cases[] = {
        {"hidden", [](UIButton& b) { b.setHidden(true); }},
        {"transparent", [](UIButton& b) { b.setAlpha(0); }},
        {"disabled", [](UIButton& b) { b.setEnabled(false); }},
        {"non-interactive", [](UIButton& b) { b.setUserInteractionEnabled(false); }},
    };
    for (const auto& c : cases) {
        auto button = UIButton::buttonWithType(UIButtonType::system);
        // Covers x 50 to 150 and y 50 to 94, so the tap at (100, 72) hits the exact centre and
        // only the spoiled property can keep the button from firing.
        button->setFrame({50, 50, 100, 44});
        window->addSubview(button);
        auto log = std::make_shared<ActionLog>();
        // Listens for all events, so even a lone touch-down on a spoiled button would fill the
        // log.
        button->addTarget(log, selector<&ActionLog::tapped>("tapped"), UIControlEventAllEvents);
        c.spoil(*button);
        UIEventDriver driver;
        driver.tapAtPoint({100, 72});
        EXPECT_TRUE(log->log.empty()) << c.name;
        // Clears the window for the next case; a leftover button would share the same frame.
        button->removeFromSuperview();
    }

    // The two buttons span x 50 to 150 and x 100 to 200, so x 120 lies in the overlap and x 60
    // only in the lower one. The one added last is on top.
    auto below = UIButton::create({50, 50, 100, 44});
    auto above = UIButton::create({100, 50, 100, 44});
    window->addSubview(below);
    window->addSubview(above);
    auto belowLog = std::make_shared<ActionLog>(), aboveLog = std::make_shared<ActionLog>();
    below->addTarget(belowLog, selector<&ActionLog::tappedWithEvent>("tapped:event:"), UIControlEventTouchUpInside);
    above->addTarget(aboveLog, selector<&ActionLog::tappedWithEvent>("tapped:event:"), UIControlEventTouchUpInside);
    UIEventDriver driver;
    EXPECT_EQ(driver.tapAtPoint({120, 72}), above);  // the overlap goes to the top one
    EXPECT_EQ(driver.tapAtPoint({60, 72}), below);
    // One entry in each log shows that the tap in the overlap did not also reach the button
    // underneath.
    EXPECT_EQ(aboveLog->log, std::vector<std::string>{"with event"});
    EXPECT_EQ(belowLog->log, std::vector<std::string>{"with event"});
}

TEST_F(UIButtonTaps, DraggingOffAndBackDecidesInsideOrOutside) {
    auto button = UIButton::create({100, 100, 100, 44});
    window->addSubview(button);
    std::vector<std::string> events;
    struct Recorder : foundation::NSObject {
        // Points at the test's local vector and must be set before the first event, since the
        // methods use it unchecked.
        std::vector<std::string>* events;
        void down() { events->push_back("down"); }
        void exit() { events->push_back("exit"); }
        void enter() { events->push_back("enter"); }
        void upInside() { events->push_back("up inside"); }
        void upOutside() { events->push_back("up outside"); }
    };
    auto r = std::make_shared<Recorder>();
    r->events = &events;
    button->addTarget(r, selector<&Recorder::down>("down"), UIControlEventTouchDown);
    button->addTarget(r, selector<&Recorder::exit>("exit"), UIControlEventTouchDragExit);
    button->addTarget(r, selector<&Recorder::enter>("enter"), UIControlEventTouchDragEnter);
    button->addTarget(r, selector<&Recorder::upInside>("upInside"), UIControlEventTouchUpInside);
    button->addTarget(r, selector<&Recorder::upOutside>("upOutside"), UIControlEventTouchUpOutside);
    UIEventDriver driver;
    // The button covers y 100 to 144, so the touch starts at its middle. Later, y 250 is 106
    // points past the bottom edge and y 200 is 56, on either side of the 70-point slop.
    driver.touchDown({{150, 122}});
    EXPECT_TRUE(button->isHighlighted());
    driver.touchMove({{150, 250}});  // 84 points below: past the 70-point slop
    EXPECT_FALSE(button->isHighlighted());
    driver.touchMove({{150, 200}});  // 34 points below: inside again
    driver.touchUp();
    // A second full gesture that ends far outside, at y 400: it adds "down", "exit" and "up
    // outside", with no "enter" because the touch does not come back.
    driver.pan({150, 122}, {150, 400});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "enter", "up inside", "down", "exit", "up outside"}));
}

TEST_F(UIButtonLook, PerStateValuesFallBackToNormal) {
    auto button = UIButton::buttonWithType(UIButtonType::system);
    button->setTitle(std::string("Save"), UIControlStateNormal);
    button->setTitle(std::string("Saving"), UIControlStateDisabled);
    button->setTitleColor(UIColor::redColor(), UIControlStateHighlighted);
    EXPECT_EQ(*button->currentTitle(), "Save");
    // Selected has no title of its own, so the normal one is returned.
    EXPECT_EQ(*button->titleForState(UIControlStateSelected), "Save");
    button->setEnabled(false);
    EXPECT_EQ(*button->currentTitle(), "Saving");
    // The label is already up to date without a layout pass; changing the state is enough.
    EXPECT_EQ(*button->titleLabel()->text(), "Saving");
    // No title was set for this exact combination, yet the disabled title wins over the normal
    // one.
    EXPECT_EQ(*button->titleForState(UIControlStateDisabled | UIControlStateSelected), "Saving");
    EXPECT_EQ(button->state(), unsigned(UIControlStateDisabled));
    button->setEnabled(true);
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitleColor(), UIColor::redColor());
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::redColor());
    button->setHighlighted(false);
    // No normal title colour was set, so a system button goes back to its tint.
    EXPECT_EQ(button->currentTitleColor(), button->tintColor());

    foundation::NSAttributedString styled("Styled", {});
    // The attributed title takes precedence over the plain "Save" set for the same state, and its
    // bare text also becomes the accessibility label.
    button->setAttributedTitle(styled, UIControlStateNormal);
    EXPECT_EQ(*button->currentTitle(), "Styled");
    EXPECT_EQ(*button->accessibilityLabel(), "Styled");
    EXPECT_TRUE(button->accessibilityTraits() & UIAccessibilityTraitButton);
}

TEST_F(UIButtonLook, TitleShrinksWithinTheRoomTheImageLeaves) {
    auto button = UIButton::create({0, 0, 120, 44});
    window->addSubview(button);
    auto image = UIImage::systemName("heart");
    ASSERT_TRUE(image);
    button->setImage(image, UIControlStateNormal);
    button->setTitle(std::string("A rather long button title"), UIControlStateNormal);
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    // The title is far too long for the room left, so the scale stops at this minimum and the
    // label fills the width from the image's right edge to 120.
    button->titleLabel()->setMinimumScaleFactor(0.75);
    button->layoutIfNeeded();
    auto imageFrame = button->imageView()->frame();
    auto titleFrame = button->titleLabel()->frame();
    EXPECT_EQ(imageFrame.minX(), 0);
    EXPECT_EQ(titleFrame.minX(), imageFrame.maxX());
    EXPECT_EQ(titleFrame.maxX(), 120);
    EXPECT_EQ(button->titleLabel()->actualScaleFactor(), 0.75);

    auto fitting = button->intrinsicContentSize();
    // The intrinsic width is not limited by the current frame of 120. The insets added next widen
    // it by 10 on each side, hence the 20.
    EXPECT_GT(fitting.width, 120);
    button->setContentEdgeInsets({0, 10, 0, 10});
    EXPECT_EQ(button->intrinsicContentSize().width, fitting.width + 20);
}

TEST_F(UIButtonLook, ACustomButtonsTemplateImageTakesTheTintNotTheWhiteTitleColour) {
    auto button = UIButton::create({0, 0, 44, 44});
    window->addSubview(button);
    button->setImage(UIImage::systemName("heart"), UIControlStateNormal);
    EXPECT_EQ(button->imageView()->tintColor(), button->tintColor());
    // The new tint must reach the image view at once, with no layout pass in between.
    button->setTintColor(UIColor::redColor());
    EXPECT_EQ(button->imageView()->tintColor(), UIColor::redColor());
    // A title colour chosen for the state colours the image too.
    button->setTitleColor(UIColor::greenColor(), UIControlStateNormal);
    EXPECT_EQ(button->imageView()->tintColor(), UIColor::greenColor());
}

TEST_F(UIButtonLook, RightToLeftContentPutsTheImageAfterTheTitleAndInsetsMoveTheTitle) {
    auto button = UIButton::create({0, 0, 300, 44});
    window->addSubview(button);
    button->setImage(UIImage::systemName("heart"), UIControlStateNormal);
    button->setTitle(std::string("Open"), UIControlStateNormal);
    button->layoutIfNeeded();
    // Widths are taken from the left-to-right layout as the baseline for the check below. The
    // assertions stop the test if either is zero, as the position checks would then prove little.
    const auto titleWidth = button->titleLabel()->frame().width();
    const auto imageWidth = button->imageView()->frame().width();
    ASSERT_GT(titleWidth, 0);
    ASSERT_GT(imageWidth, 0);

    button->setSemanticContentAttribute(UISemanticContentAttribute::forceRightToLeft);
    button->setTitleEdgeInsets({0, 16, 0, 0});
    button->layoutIfNeeded();
    auto titleFrame = button->titleLabel()->frame();
    auto imageFrame = button->imageView()->frame();
    EXPECT_EQ(titleFrame.width(), titleWidth) << "the inset moves the title without clipping it";
    EXPECT_EQ(imageFrame.minX(), titleFrame.maxX()) << "the image follows the title";
    // The centred run starts 16 before the title and ends with the image. With a title of 40 and
    // an image of 20 it would be 76 wide, from 112 to 188, with the title at 128: (128 - 16 + 188)
    // / 2 = 150, the middle of the 300-wide button.
    EXPECT_DOUBLE_EQ((titleFrame.minX() - 16 + imageFrame.maxX()) / 2, 150) << "title, inset and image centred";
}

// Subclasses that style themselves in their constructors, before a shared_ptr owns them.
class StyledButton : public UIButton {
public:
    StyledButton() : UIButton(UIButtonType::system) { setTitle(std::string("Styled"), UIControlStateNormal); }
};
class PaddedField : public UITextField {
public:
    // The left view is 12 wide and shown in every mode, which is why the text is later expected to
    // start at x 12.
    PaddedField() : UITextField(CGRect{0, 0, 200, 34}) {
        setLeftView(UIView::create({0, 0, 12, 34}));
        setLeftViewMode(UITextFieldViewMode::always);
    }
};

TEST_F(UIButtonLook, TitleColoursByTypeAndState) {
    // System buttons take the tint (faded while highlighted, grey while disabled, a borrowed
    // colour dimmed); custom ones are white unless coloured, as the platform's are.
    auto tinted = UIView::create({0, 0, 200, 200});
    // The tint is set on the parent only, so the buttons have to inherit it.
    tinted->setTintColor(UIColor::redColor());
    window->addSubview(tinted);
    struct Case {
        const char* name;
        UIButtonType type;
        // An empty optional means the colour is not set at all, which leaves the button's own
        // fallback in force; the last three fields are the expected results.
        std::optional<UIColor> normalColor;
        std::optional<UIColor> disabledColor;
        UIColor normal;
        UIColor highlighted;
        UIColor disabled;
    };
    const UIColor red = UIColor::redColor();
    const UIColor blue = UIColor::blueColor();
    // A normal colour borrowed for the disabled state is dimmed to 0.35 on system buttons only,
    // and a colour set for disabled is used as given. Highlighting fades the tint to 0.2 but
    // leaves a chosen colour alone.
    const Case cases[] = {
        {"system", UIButtonType::system, std::nullopt, std::nullopt, red, red.withAlphaComponent(0.2),
         UIColor::systemGrayColor()},
        {"system, coloured", UIButtonType::system, blue, std::nullopt, blue, blue, blue.withAlphaComponent(0.35)},
        {"system, coloured when disabled too", UIButtonType::system, blue, UIColor::greenColor(), blue, blue,
         UIColor::greenColor()},
        {"custom", UIButtonType::custom, std::nullopt, std::nullopt, UIColor::whiteColor(), UIColor::whiteColor(),
         UIColor::whiteColor()},
        {"custom, coloured", UIButtonType::custom, blue, std::nullopt, blue, blue, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = UIButton::buttonWithType(c.type);
        // Must come before the colours are read, because the red tint comes from this superview.
        tinted->addSubview(button);
        button->setTitle(std::string("Calculate"), UIControlStateNormal);
        if (c.normalColor) button->setTitleColor(c.normalColor, UIControlStateNormal);
        if (c.disabledColor) button->setTitleColor(c.disabledColor, UIControlStateDisabled);
        EXPECT_EQ(button->currentTitleColor(), c.normal);
        EXPECT_EQ(button->titleLabel()->textColor(), c.normal);
        button->setHighlighted(true);
        EXPECT_EQ(button->titleLabel()->textColor(), c.highlighted);
        // Highlighting is switched off first so that the next check sees the disabled state alone.
        button->setHighlighted(false);
        button->setEnabled(false);
        EXPECT_EQ(button->titleLabel()->textColor(), c.disabled);
        button->removeFromSuperview();
    }
}

TEST_F(UIButtonLook, ConstructorsOfSubclassesMaySetTheirContent) {
    auto button = std::make_shared<StyledButton>();
    window->addSubview(button);
    button->sizeToFit();
    button->layoutIfNeeded();
    // The title was set inside the constructor, yet its label must end up attached to the finished
    // button.
    EXPECT_EQ(button->titleLabel()->superview(), button);
    EXPECT_EQ(*button->titleLabel()->text(), "Styled");
    auto field = std::make_shared<PaddedField>();
    window->addSubview(field);
    field->layoutIfNeeded();
    EXPECT_EQ(field->leftView()->superview(), field);
    EXPECT_EQ(field->textRectForBounds(field->bounds()).minX(), 12);
}

TEST_F(UIControlTargetAction, BarButtonItemsSendTheirActionWithTheItemAsSender) {
    auto log = std::make_shared<ActionLog>();
    auto item = UIBarButtonItem::withTitle(std::string("Filter"), UIBarButtonItemStyle::plain, log,
                                           selector<&ActionLog::itemTapped>("itemTapped:"));
    auto view = item->view();
    ASSERT_TRUE(view);
    view->setFrame({10, 60, 80, 44});
    window->addSubview(view);
    UIEventDriver driver;
    // Tapping the item's view must deliver the item itself as sender: the log holds the item's
    // title.
    driver.tap(view);
    EXPECT_EQ(log->log, std::vector<std::string>{"Filter"});
    // Disabling the item also has to affect the view it handed out earlier, so the second tap adds
    // nothing to the log.
    item->setEnabled(false);
    driver.tap(view);
    EXPECT_EQ(log->log.size(), 1u);

    auto add = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::add);
    EXPECT_TRUE(add->image());
    EXPECT_EQ(*add->view()->accessibilityLabel(), "Add");
    EXPECT_EQ(*UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::done)->title(), "Done");
    // A flexible space is pure layout and has no view, so callers must expect null here.
    EXPECT_EQ(UIBarButtonItem::flexibleSpaceItem()->view(), nullptr);
    auto custom = UIView::create({0, 0, 30, 30});
    EXPECT_EQ(UIBarButtonItem::withCustomView(custom)->view(), custom);
}

// System items, the edit button and the share sheet speak the user's language, as the
// platform's own texts do; a language the platform has no texts for here falls back to English.
TEST_F(UIControlTargetAction, SystemBarItemsTheEditButtonAndTheShareSheetAreInThePreferredLanguage) {
    // The first language with texts wins: "de-CH" is served by German, {"ja", "it"} skips to
    // Italian, and "ja" alone ends at English.
    const struct {
        std::vector<std::string> languages;
        const char* done;
        const char* cancel;
        const char* add;  // a symbol item's accessibility label
        const char* edit;
        const char* copy;  // the share sheet's copy activity
    } cases[] = {
        {{"en"}, "Done", "Cancel", "Add", "Edit", "Copy"},
        {{"de-CH", "en"}, "Fertig", "Abbrechen", "Hinzuf\u00fcgen", "Bearbeiten", "Kopieren"},
        {{"fr"}, "OK", "Annuler", "Ajouter", "Modifier", "Copier"},
        {{"it"}, "Fine", "Annulla", "Aggiungi", "Modifica", "Copia"},
        {{"ja", "it"}, "Fine", "Annulla", "Aggiungi", "Modifica", "Copia"},
        {{"ja"}, "Done", "Cancel", "Add", "Edit", "Copy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.front());
        foundation::Locale::setPreferredLanguages(c.languages);
        // Compared without dereferencing, so a missing title fails the check instead of being
        // read.
        EXPECT_EQ(UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::done)->title(), c.done);
        EXPECT_EQ(UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::cancel)->title(), c.cancel);
        EXPECT_EQ(UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::add)->view()->accessibilityLabel(), c.add);
        auto controller = std::make_shared<UIViewController>();
        EXPECT_EQ(controller->editButtonItem()->title(), c.edit);
        // Editing turns the same item into the localized "done" text, so it must match the system
        // item's wording.
        controller->setEditing(true, false);
        EXPECT_EQ(controller->editButtonItem()->title(), c.done);
        // No custom activities are passed, so the first one available is the built-in copy action.
        auto share = std::make_shared<UIActivityViewController>(
            std::vector<foundation::Value>{foundation::Value(std::string("text"))}, std::vector<UIActivity>{});
        EXPECT_EQ(share->availableActivities().front().activityTitle, c.copy);
    }
    // The preferred languages are set through a static call and outlast this test, so they are
    // reset for the tests that follow. An ASSERT failing in the loop would return before this
    // line; the EXPECT checks do not.
    foundation::Locale::setPreferredLanguages(std::nullopt);
}

}  // namespace
