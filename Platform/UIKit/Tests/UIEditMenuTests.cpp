/*
 * Drives the edit menu and text view editing as a user would, with synthetic touches and keys. In
 * the menu test a long press makes the label first responder and shows the menu, which offers what
 * that responder can perform and sends it the chosen action. The text view test records what the
 * delegate is asked and compares it with the resulting text and the application's open requests.
 * The pasteboard and the application are shared, so their counts are compared with a value read
 * beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIKeyboardDriver.hpp"
#include "Platform/UIKit/UIMenuController.hpp"
#include "Platform/UIKit/UIPasteboard.hpp"
#include "Platform/UIKit/UITextView.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using UIEditMenu = UIKitTest;
using UITextViewEditing = UIKitTest;

// A label the user can copy: first responder on a long press, copy only.
class CopyableLabel : public UILabel {
public:
    // Lets becomeFirstResponder() in showCopyMenu() succeed; the menu takes its items from the
    // first responder.
    bool canBecomeFirstResponder() const override { return true; }
    // Only copy gets a yes, which is why the menu lists a single item and performing "Paste"
    // returns false.
    bool canPerformAction(std::string_view action, const std::shared_ptr<foundation::NSObject>&) const override {
        return action == UIResponderStandardEditActionCopy;
    }
    void copy(const std::shared_ptr<foundation::NSObject>&) override {
        UIPasteboard::generalPasteboard().setString(text());
        UIMenuController::sharedMenuController().hideMenu();
    }
    // Responder status comes first because the menu does not show without a first responder. A
    // long press calls its action both when it begins and when it ends, so the visibility check
    // keeps one press from showing the menu twice.
    void showCopyMenu(const std::shared_ptr<UILongPressGestureRecognizer>&) {
        becomeFirstResponder();
        auto& menu = UIMenuController::sharedMenuController();
        if (!menu.isMenuVisible()) {
            ++shown;
            menu.showMenuFromView(sharedView(), bounds());
        }
    }
    int shown = 0;
};

TEST_F(UIEditMenu, OffersWhatTheFirstResponderCanPerformAndCopies) {
    auto label = std::make_shared<CopyableLabel>();
    label->setFrame({20, 100, 200, 30});
    label->setText(std::string("Ask for a viewing"));
    label->setUserInteractionEnabled(true);
    window->addSubview(label);
    label->addGestureRecognizer(
        std::make_shared<UILongPressGestureRecognizer>(label, selector<&CopyableLabel::showCopyMenu>("showCopyMenu:")));

    auto& menu = UIMenuController::sharedMenuController();
    menu.showMenuFromView(label, label->bounds());
    EXPECT_FALSE(menu.isMenuVisible());  // no first responder yet

    UIEventDriver touches;
    touches.longPress(label);
    EXPECT_TRUE(label->isFirstResponder());
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.visibleItemTitles(), std::vector<std::string>{"Copy"});
    touches.longPress(label);
    EXPECT_EQ(label->shown, 1);  // a visible menu is not shown twice

    // Read before the refused "Paste", so a rise of exactly one shows that the refusal wrote
    // nothing and that "Copy" wrote once.
    auto before = UIPasteboard::generalPasteboard().changeCount();
    EXPECT_FALSE(menu.performItemWithTitle("Paste"));
    EXPECT_TRUE(menu.performItemWithTitle("Copy"));
    EXPECT_EQ(*UIPasteboard::generalPasteboard().string(), "Ask for a viewing");
    EXPECT_EQ(UIPasteboard::generalPasteboard().changeCount(), before + 1);
    EXPECT_FALSE(menu.isMenuVisible());

    // The menu speaks the user's language, as the platform's does.
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"de"});
    // The label is still first responder, so no new press is needed. Items are then performed by
    // their translated title.
    menu.showMenuFromView(label, label->bounds());
    EXPECT_EQ(menu.visibleItemTitles(), std::vector<std::string>{"Kopieren"});
    EXPECT_TRUE(menu.performItemWithTitle("Kopieren"));
    // The language list is set through a static call and would outlast this test, so the override
    // is removed.
    foundation::Locale::setPreferredLanguages(std::nullopt);
    label->resignFirstResponder();
}

class RecordingTextViewDelegate : public UITextViewDelegate {
public:
    // The change is recorded before it is judged, so a refused "!" still shows up in changes. Each
    // entry is the start of the range and the new text, such as "0:H".
    bool textViewShouldChangeTextInRange(UITextView&, foundation::NSRange range, const std::string& text) override {
        changes.push_back(std::to_string(range.location) + ":" + text);
        return text != "!";
    }
    void textViewDidChange(UITextView& view) override { seen.push_back(view.text()); }
    bool textViewShouldInteractWithURL(UITextView&, const foundation::URL& url, foundation::NSRange,
                                       UITextItemInteraction) override {
        urls.push_back(url.absoluteString());
        return allowOpen;
    }
    std::vector<std::string> changes, seen, urls;
    bool allowOpen = false;
};

TEST_F(UITextViewEditing, ChangesAskTheDelegateAndLinksAskBeforeOpening) {
    auto textView = UITextView::create({20, 100, 350, 200});
    window->addSubview(textView);
    auto delegate = std::make_shared<RecordingTextViewDelegate>();
    textView->setDelegate(delegate);
    UIEventDriver touches;
    touches.tap(textView);
    ASSERT_TRUE(textView->isFirstResponder());
    UIKeyboardDriver keyboard;
    // "H" and "i" go in at 0 and 1. The "!" is refused at 2, so the text stays two characters long
    // and Return asks at 2 again.
    keyboard.type("Hi!");
    keyboard.pressReturn();
    EXPECT_EQ(textView->text(), "Hi\n");
    EXPECT_EQ(delegate->changes, (std::vector<std::string>{"0:H", "1:i", "2:!", "2:\n"}));
    EXPECT_EQ(delegate->seen, (std::vector<std::string>{"H", "Hi", "Hi\n"}));
    // Text set from code does not reach textViewDidChange, so the count stays at three.
    textView->setText(std::string("set in code"));
    EXPECT_EQ(delegate->seen.size(), 3u);
    textView->resignFirstResponder();

    // A read-only text whose whole text is one link.
    textView->setEditable(false);
    foundation::NSMutableAttributedString linked;
    linked.appendAttributedString(foundation::NSAttributedString(
        "Terms of use",
        {{std::string(NSFontAttributeName), UIFont::systemFontOfSize(17)},
         {std::string(NSLinkAttributeName), *foundation::URL::create("https://example.invalid/terms")}}));
    textView->setAttributedText(linked);
    // The label's bounds are used just below to work out where to tap, so layout has to be up to
    // date first.
    textView->layoutIfNeeded();
    auto app = UIApplication::sharedApplication();
    auto opened = app->openRequests().size();
    auto label = textView->displayLabel();
    // A point 20 in from the left at half height lies on the text. A null target view converts it
    // to window coordinates, which the driver's taps use.
    auto onLink = label->convertPointToView({20, label->bounds().midY()}, nullptr);
    touches.tapAtPoint(onLink);
    EXPECT_EQ(delegate->urls, std::vector<std::string>{"https://example.invalid/terms"});
    EXPECT_EQ(app->openRequests().size(), opened);  // the delegate said no
    delegate->allowOpen = true;
    touches.tapAtPoint(onLink);
    ASSERT_EQ(app->openRequests().size(), opened + 1);
    EXPECT_EQ(app->openRequests().back().url.absoluteString(), "https://example.invalid/terms");
    touches.tapAtPoint(label->convertPointToView({label->bounds().maxX() - 2, label->bounds().midY()}, nullptr));
    EXPECT_EQ(delegate->urls.size(), 2u);  // past the end of the text: no link
    EXPECT_FALSE(textView->isFirstResponder());
}

}  // namespace
