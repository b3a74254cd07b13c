/*
 * Checks how text fields take typing, pasting, deletion, Return and focus, and how the on-screen
 * keyboard reports its movements. A typical test puts a field in the fixture's window, makes it
 * first responder, acts on it through a keyboard or touch driver, and compares the outcome with
 * what a recording delegate was asked. Keyboard movements are read from a log that must exist
 * before the focus changes, since it gathers notifications as they are posted. The did-show and
 * did-hide notifications arrive while settle() runs, so the tests call it before looking for them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UIKeyboardDriver.hpp"
#include "Platform/UIKit/UIPasteboard.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UITextField.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using UITextInput = UIKitTest;
using UIFirstResponder = UIKitTest;

// Records every delegate call; refuses changes that would make the text longer than `limit`.
class LimitingFieldDelegate : public UITextFieldDelegate {
public:
    explicit LimitingFieldDelegate(std::size_t limit) : limit_(limit) {}
    bool textFieldShouldBeginEditing(UITextField&) override {
        log.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField&) override { log.push_back("didBegin"); }
    bool textFieldShouldEndEditing(UITextField&) override {
        log.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(UITextField&) override { log.push_back("didEnd"); }
    bool textFieldShouldChangeCharactersInRange(UITextField& field, foundation::NSRange range,
                                                const std::string& text) override {
        // Recorded before the decision, so a refused change is listed too and a test can see what
        // was asked, not just what was accepted.
        changes.push_back(text);
        auto current = foundation::utf16Length(*field.text());
        // What stays plus what comes in, counted in UTF-16 units. With a limit of 5 and "abcde" in
        // the field, typing "f" gives 5 - 0 + 1 = 6 and is refused.
        return current - range.length + foundation::utf16Length(text) <= limit_;
    }
    bool textFieldShouldReturn(UITextField&) override {
        log.push_back("shouldReturn");
        return true;
    }
    // Begin, end and return calls go here while text goes to `changes`, so the order of the
    // editing callbacks can be compared whole, whatever was typed in between.
    std::vector<std::string> log;
    std::vector<std::string> changes;
    // Both answers are read at the moment of the call, so a test can change them between two
    // steps.
    bool allowBegin = true;
    bool allowEnd = true;

private:
    std::size_t limit_;
};

// Collects the keyboard notifications with their user info.
struct KeyboardLog {
    struct Entry {
        std::string name;
        CGRect begin;
        CGRect end;
        double duration;
        long curve;
        foundation::TimeInterval at;
    };
    // The callback captures `this`, so the log has to stay where it was built: a copy would gain
    // no entries, as the callback goes on writing to the original.
    KeyboardLog() {
        token = foundation::NotificationCenter::defaultCenter()->addObserver(
            std::nullopt, nullptr, nullptr, [this](const foundation::Notification& n) {
                // Searching backwards from position 0 can match only at the start, so this is a
                // starts-with test. It must come before the user info is read, because the values
                // are dereferenced directly and other notifications need not carry them.
                if (n.name.rfind("UIKeyboard", 0) != 0) return;
                entries.push_back({n.name, *n.userInfoValue<CGRect>(std::string(UIKeyboardFrameBeginUserInfoKey)),
                                   *n.userInfoValue<CGRect>(std::string(UIKeyboardFrameEndUserInfoKey)),
                                   *n.userInfoValue<double>(std::string(UIKeyboardAnimationDurationUserInfoKey)),
                                   *n.userInfoValue<long>(std::string(UIKeyboardAnimationCurveUserInfoKey)),
                                   foundation::Clock::current().uptime()});
            });
    }
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& e : entries) list.push_back(e.name);
        return list;
    }
    std::vector<Entry> entries;
    std::shared_ptr<foundation::NotificationObserverToken> token;
};

std::shared_ptr<UITextField> fieldIn(const std::shared_ptr<UIView>& parent, CGRect frame) {
    auto field = UITextField::create(frame);
    parent->addSubview(field);
    return field;
}

// With a limit of 5, the letters "a" to "e" bring the length to 1 through 5 and are accepted; "f"
// and "g" would each make it 6 and are refused, yet the delegate is still asked about both.
TEST_F(UITextInput, TypingGoesThroughTheDelegateOneCharacterAtATimeAndPasteIsOneChange) {
    auto field = fieldIn(window, {20, 100, 300, 34});
    auto delegate = std::make_shared<LimitingFieldDelegate>(5);
    field->setDelegate(delegate);
    ASSERT_TRUE(field->becomeFirstResponder());
    UIKeyboardDriver keyboard;
    EXPECT_TRUE(keyboard.type("abcdefg"));
    EXPECT_EQ(*field->text(), "abcde");
    EXPECT_EQ(delegate->changes, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));

    field->setText(std::string());
    // Emptied so that the comparison below sees the paste alone.
    delegate->changes.clear();
    EXPECT_TRUE(keyboard.paste("abcdefg"));
    // The paste is judged as a whole: 0 - 0 + 7 is over 5, so nothing goes in, rather than the
    // first five letters.
    EXPECT_EQ(*field->text(), "");
    EXPECT_EQ(delegate->changes, std::vector<std::string>{"abcdefg"});
}

TEST_F(UITextInput, GraphemesDeletionEditingChangedAndReturn) {
    auto field = fieldIn(window, {20, 100, 300, 34});
    auto delegate = std::make_shared<LimitingFieldDelegate>(100);
    field->setDelegate(delegate);
    int changed = 0, exits = 0;
    // The counts live in the test and are reached by pointer, so both pointers must be set before
    // any action can fire.
    struct Counter : foundation::NSObject {
        int* changed;
        int* exits;
        void didChange() { ++*changed; }
        void didExit() { ++*exits; }
    };
    auto counter = std::make_shared<Counter>();
    counter->changed = &changed;
    counter->exits = &exits;
    // Registered before the first setText(), otherwise the zero count below would prove nothing.
    field->addTarget(counter, selector<&Counter::didChange>("didChange"), UIControlEventEditingChanged);
    field->setText(std::string("set in code"));  // code sends nothing
    EXPECT_EQ(changed, 0);
    field->setText(std::string());
    ASSERT_TRUE(field->becomeFirstResponder());
    UIKeyboardDriver keyboard;
    keyboard.type("e\u0301👍🏽x");  // a combining accent and a skin-tone emoji are one character each
    EXPECT_EQ(delegate->changes, (std::vector<std::string>{"e\u0301", "👍🏽", "x"}));
    // One event for each typed character, which also shows that the second setText() above sent
    // none.
    EXPECT_EQ(changed, 3);
    keyboard.deleteBackward(2);
    // Two steps back remove "x" and then the whole emoji with its skin tone; the accent stays
    // joined to its letter.
    EXPECT_EQ(*field->text(), "e\u0301");
    // A deletion reaches the delegate as a change whose replacement text is empty.
    EXPECT_EQ(delegate->changes.back(), "");

    // Return: should-return, then editing-did-end-on-exit, which resigns only when someone listens.
    keyboard.pressReturn();
    EXPECT_TRUE(field->isFirstResponder());
    // The new listener is the only difference between the two presses, so it is what makes the
    // second one give up first responder.
    field->addTarget(counter, selector<&Counter::didExit>("didExit"), UIControlEventEditingDidEndOnExit);
    keyboard.pressReturn();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"shouldBegin", "didBegin", "shouldReturn", "shouldReturn",
                                                       "shouldEnd", "didEnd"}));
    EXPECT_FALSE(keyboard.type("z"));  // nothing takes text now
}

TEST_F(UIFirstResponder, KeyboardNotificationsCarryFramesDurationAndCurve) {
    KeyboardLog log;
    auto field = fieldIn(window, {20, 100, 300, 34});
    ASSERT_TRUE(field->becomeFirstResponder());
    // Will-show is posted during becomeFirstResponder() itself, before any time has passed.
    EXPECT_EQ(log.names(), std::vector<std::string>{std::string(UIKeyboardWillShowNotification)});
    auto start = clock->uptime();
    ASSERT_TRUE(settle());
    ASSERT_EQ(log.names(), (std::vector<std::string>{std::string(UIKeyboardWillShowNotification),
                                                     std::string(UIKeyboardDidShowNotification)}));
    // The keyboard is 291 high on a 390 by 844 screen, so its top rests at 844 - 291 = 553.
    // Hidden, it keeps its size and starts at 844, just below the edge.
    const CGRect shown{0, 844 - 291, 390, 291}, hidden{0, 844, 390, 291};
    // Will-show and did-show carry the same begin and end frames, so one set of checks serves
    // both.
    for (const auto& e : log.entries) {
        EXPECT_EQ(e.begin, hidden);
        EXPECT_EQ(e.end, shown);
        EXPECT_EQ(e.duration, 0.25);
        EXPECT_EQ(e.curve, 7);
    }
    EXPECT_DOUBLE_EQ(log.entries[1].at - start, 0.25);  // did-show when the slide ends
    EXPECT_EQ(UIKeyboard::frame(), shown);

    // Moving to another field keeps the keyboard up: no notifications.
    auto other = fieldIn(window, {20, 200, 300, 34});
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_EQ(log.entries.size(), 2u);

    ASSERT_TRUE(other->resignFirstResponder());
    ASSERT_TRUE(settle());
    // Two more than before. As this is counted after settle(), it also shows that the move between
    // fields posted nothing late.
    ASSERT_EQ(log.entries.size(), 4u);
    EXPECT_EQ(log.entries[2].name, UIKeyboardWillHideNotification);
    EXPECT_EQ(log.entries[3].name, UIKeyboardDidHideNotification);
    EXPECT_EQ(log.entries[2].begin, shown);
    EXPECT_EQ(log.entries[2].end, hidden);
    EXPECT_FALSE(UIKeyboard::isVisible());
}

TEST_F(UIFirstResponder, AccessoryViewAddsToTheKeyboardHeight) {
    KeyboardLog log;
    auto field = fieldIn(window, {20, 100, 300, 34});
    field->setInputAccessoryView(UIView::create({0, 0, 390, 44}));
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(settle());
    // The accessory's 44 points are added on top of the keyboard: 291 + 44 = 335, which puts the
    // upper edge at 509.
    EXPECT_EQ(log.entries.back().end, (CGRect{0, 844 - 335, 390, 335}));
}

TEST_F(UIFirstResponder, BecomingNeedsAWindowAndTheDelegatesYes) {
    auto loose = UITextField::create({0, 0, 100, 30});
    EXPECT_FALSE(loose->becomeFirstResponder());  // outside a window
    EXPECT_FALSE(loose->isFirstResponder());

    KeyboardLog log;
    auto field = fieldIn(window, {20, 100, 300, 34});
    auto delegate = std::make_shared<LimitingFieldDelegate>(10);
    delegate->allowBegin = false;
    field->setDelegate(delegate);
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    // The delegate's refusal comes before any sign of the keyboard, so not even will-show is
    // posted.
    EXPECT_TRUE(log.entries.empty());

    // A field whose delegate refuses to end keeps first responder, unless forced.
    delegate->allowBegin = true;
    delegate->allowEnd = false;
    ASSERT_TRUE(field->becomeFirstResponder());
    auto other = fieldIn(window, {20, 200, 300, 34});
    // The new field can take over only if the current one agrees to end, so this fails on the
    // answer of the first field's delegate.
    EXPECT_FALSE(other->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(window->endEditing(false));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    // The first "shouldBegin" is the refused attempt. The two "shouldEnd" calls come from the
    // other field and from endEditing(false); the forced ending skips that question but still
    // reports "didEnd".
    EXPECT_EQ(delegate->log,
              (std::vector<std::string>{"shouldBegin", "shouldBegin", "didBegin", "shouldEnd", "shouldEnd", "didEnd"}));
}

TEST_F(UIFirstResponder, ANilTargetedResignReachesTheFirstResponderAndRemovalResigns) {
    auto field = fieldIn(window, {20, 100, 300, 34});
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(UIApplication::sharedApplication()->sendAction(
        selector<&UIResponder::resignFirstResponder>("resignFirstResponder"), nullptr, nullptr, nullptr));
    EXPECT_FALSE(field->isFirstResponder());
    // Nothing is first responder by now, so an action only a text field handles finds no taker and
    // the send reports false.
    EXPECT_FALSE(UIApplication::sharedApplication()->sendAction(
        selector<&UITextField::clearButtonTapped>("clearButtonTapped"), nullptr, nullptr, nullptr));

    // Focus has to be taken again, as the action above gave it up; this time removal from the
    // window must end it.
    ASSERT_TRUE(field->becomeFirstResponder());
    field->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(UIKeyboard::isVisible());
}

TEST_F(UITextInput, TapFocusesAndSideViewsFollowTheirModes) {
    auto field = fieldIn(window, {20, 100, 300, 34});
    auto left = UIView::create({0, 0, 20, 20});
    auto right = UIView::create({0, 0, 30, 20});
    field->setLeftView(left);
    field->setLeftViewMode(UITextFieldViewMode::unlessEditing);
    field->setRightView(right);
    field->setRightViewMode(UITextFieldViewMode::whileEditing);
    field->setClearButtonMode(UITextFieldViewMode::always);
    // Side views are shown or hidden by layout, so each change of state needs a layout pass before
    // it is checked.
    field->layoutIfNeeded();
    EXPECT_FALSE(left->isHidden());
    EXPECT_TRUE(right->isHidden());
    // The visible left view is 20 wide, so the text starts right after it.
    EXPECT_EQ(field->textRectForBounds(field->bounds()).minX(), 20);

    UIEventDriver touches;
    touches.tap(field);
    EXPECT_TRUE(field->isFirstResponder());
    field->layoutIfNeeded();
    EXPECT_TRUE(left->isHidden());
    EXPECT_FALSE(right->isHidden());
    // Placed against the right edge and centred vertically: 300 - 30 = 270 and (34 - 20) / 2 = 7.
    EXPECT_EQ(right->frame(), (CGRect{270, 7, 30, 20}));

    UIKeyboardDriver keyboard;
    // Gives the clear button something to remove.
    keyboard.type("abc");
    field->layoutIfNeeded();
    ASSERT_FALSE(field->clearButton()->isHidden());
    touches.tap(field->clearButton());
    EXPECT_EQ(*field->text(), "");
}

TEST_F(UITextInput, SecureEntryShowsBulletsAndNeverCopies) {
    auto field = fieldIn(window, {20, 100, 300, 34});
    field->setSecureTextEntry(true);
    field->setText(std::string("pässword"));
    // One bullet for each of the eight characters, although "ä" takes more than one byte in UTF-8.
    EXPECT_EQ(*field->accessibilityValue(), "••••••••");
    ASSERT_TRUE(field->becomeFirstResponder());
    // With everything selected, a missing selection cannot be why copying is refused; the paste
    // below then replaces the whole text.
    field->selectAll(nullptr);
    EXPECT_FALSE(field->canPerformAction(UIResponderStandardEditActionCopy, nullptr));
    UIPasteboard::generalPasteboard().setString(std::string("pasted"));
    EXPECT_TRUE(field->canPerformAction(UIResponderStandardEditActionPaste, nullptr));
    field->paste(nullptr);
    EXPECT_EQ(*field->text(), "pasted");
}

// The letter keys follow the language's layout: QWERTY, QWERTZ with ü in German (11 keys
// in the first row), AZERTY in French; counted as key faces along the first row.
TEST_F(UIFirstResponder, TheLetterRowsFollowThePreferredLanguagesLayout) {
    auto field = UITextField::create({20, 100, 300, 40});
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(settle());
    const struct {
        const char* language;
        int firstRowKeys;
    } cases[] = {{"en", 10}, {"de", 11}, {"fr", 10}, {"it", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Switched while the keyboard is already up, so the layout must follow without the field
        // losing focus.
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{c.language});
        // At scale 1 a pixel is a point, so the keyboard's frame can be used directly to pick a
        // row of the image.
        auto image = renderWindowImage(window, 1);
        ASSERT_TRUE(image);
        // Near the top of the first row of keys, above the letters: white faces on the grey board.
        const auto y = static_cast<std::size_t>(UIKeyboard::frame().minY() + 8 + 6);
        int faces = 0;
        bool onFace = false;
        for (std::size_t x = 0; x < image->width(); ++x) {
            const bool face = image->pixel(x, y)[0] > 245;
            // Counts only the step from board to face, so a key many pixels wide adds one, and the
            // gap after it readies the count for the next.
            if (face && !onFace) ++faces;
            onFace = face;
        }
        EXPECT_EQ(faces, c.firstRowKeys);
    }
    // Takes back the override, so the last language of the loop does not stay set after the test.
    foundation::Locale::setPreferredLanguages(std::nullopt);
}

}  // namespace
