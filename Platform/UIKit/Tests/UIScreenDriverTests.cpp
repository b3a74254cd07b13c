/*
 * Drives a window's views through UIScreenDriver by what they expose to accessibility: a test adds
 * views to the fixture's window, looks elements up by label, identifier or trait, acts on them,
 * then checks the effect on the controls themselves. Buttons from titledButton report taps to a
 * TapCounter, so a tap is proved by its action having run and not just by the driver's return
 * value. One driver serves a whole test while the views change beneath it, so lookups have to
 * follow the current tree. The last test uses no driver and checks the record of accessibility
 * notifications instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIAccessibility.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UITextField.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using UIScreenDriving = UIKitTest;

// Several buttons may share one counter, so count is the total over them and a tap landing on the
// wrong button would show up too.
class TapCounter : public foundation::NSObject {
public:
    void tapped() { ++count; }
    int count = 0;
};

std::shared_ptr<UIButton> titledButton(const std::string& title, CGRect frame,
                                       const std::shared_ptr<TapCounter>& counter) {
    auto button = UIButton::buttonWithType(UIButtonType::system);
    button->setTitle(title, UIControlStateNormal);
    button->setFrame(frame);
    button->addTarget(counter, selector<&TapCounter::tapped>("tapped"), UIControlEventTouchUpInside);
    return button;
}

TEST_F(UIScreenDriving, FindsAButtonByItsLabelAndTapsIt) {
    auto counter = std::make_shared<TapCounter>();
    auto button = titledButton("Search", {20, 100, 120, 44}, counter);
    button->setAccessibilityIdentifier(std::string("searchButton"));
    window->addSubview(button);
    auto title = UILabel::create({20, 200, 200, 20});
    title->setText(std::string("Results"));
    window->addSubview(title);
    auto hiddenButton = titledButton("Hidden", {20, 300, 120, 44}, counter);
    hiddenButton->setHidden(true);
    window->addSubview(hiddenButton);

    UIScreenDriver screen;
    auto search = screen.elementWithLabel("Search");
    // Asserted, not expected, because the lines below dereference the result.
    ASSERT_TRUE(search);
    EXPECT_EQ(search->view, button);
    EXPECT_TRUE(search->hasTrait(UIAccessibilityTraitButton));
    EXPECT_EQ(search->frame, (CGRect{20, 100, 120, 44}));
    EXPECT_TRUE(screen.elementWithIdentifier("searchButton"));
    EXPECT_FALSE(screen.elementWithLabel("Hidden"));
    // The exact count also shows that the button titles are not reported as static text of their
    // own; only the "Results" label is.
    EXPECT_EQ(screen.elementsWithTrait(UIAccessibilityTraitStaticText).size(), 1u);
    EXPECT_TRUE(screen.tap(*search));
    EXPECT_EQ(counter->count, 1);

    // A disabled button refuses the tap and its action does not run, so the count stays at 1, yet
    // the button is still listed in the description.
    button->setEnabled(false);
    EXPECT_FALSE(screen.tapLabel("Search"));
    EXPECT_EQ(counter->count, 1);
    EXPECT_NE(screen.describe().find("button \"Search\" #searchButton (disabled)"), std::string::npos);
}

TEST_F(UIScreenDriving, NothingUnderAModalIsInTheSnapshot) {
    auto counter = std::make_shared<TapCounter>();
    window->addSubview(titledButton("Behind", {20, 100, 120, 44}, counter));

    // A presented sheet marked modal, transparent around its content.
    auto sheet = UIView::create({0, 0, 390, 844});
    // The sheet has no background colour set and covers the whole button behind it, so this flag
    // is what takes "Behind" out of the lookup.
    sheet->setAccessibilityViewIsModal(true);
    sheet->addSubview(titledButton("OK", {20, 400, 120, 44}, counter));
    window->addSubview(sheet);
    UIScreenDriver screen;
    EXPECT_FALSE(screen.elementWithLabel("Behind"));
    EXPECT_TRUE(screen.tapLabel("OK"));
    EXPECT_EQ(counter->count, 1);
    sheet->removeFromSuperview();
    EXPECT_TRUE(screen.elementWithLabel("Behind"));

    // A full-screen opaque screen drawn over it hides it too.
    auto cover = UIView::create({0, 0, 390, 844});
    // The cover is not marked modal. It hides the button by being opaque, which is why an alpha of
    // 0.5 below brings the button back.
    cover->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(cover);
    EXPECT_FALSE(screen.elementWithLabel("Behind"));
    cover->setAlpha(0.5);
    EXPECT_TRUE(screen.elementWithLabel("Behind"));
}

TEST_F(UIScreenDriving, TypesIntoFieldsTapsSegmentsAndSwipes) {
    auto field = UITextField::create({20, 100, 300, 34});
    field->setPlaceholder(std::string("Postal code"));
    window->addSubview(field);
    auto segmented = UISegmentedControl::create({"List", "Map"});
    segmented->setFrame({20, 200, 200, 32});
    window->addSubview(segmented);

    UIScreenDriver screen;
    auto postal = screen.elementWithLabel("Postal code");
    ASSERT_TRUE(postal);
    EXPECT_TRUE(screen.type(*postal, "8001"));
    EXPECT_EQ(*field->text(), "8001");
    // Looked up afresh because postal was obtained before the typing. The placeholder still serves
    // as the label once the field has text, and the text appears as the value.
    EXPECT_EQ(*screen.elementWithLabel("Postal code")->value, "8001");

    // Each segment is found by its own title; "Map" is the second, hence index 1.
    EXPECT_TRUE(screen.tapLabel("Map"));
    EXPECT_EQ(segmented->selectedSegmentIndex(), 1);
    EXPECT_TRUE(screen.elementWithLabel("Map")->hasTrait(UIAccessibilityTraitSelected));

    struct Swipes : foundation::NSObject {
        std::vector<CGPoint> ends;
        void pan(const std::shared_ptr<UIPanGestureRecognizer>& r) {
            // Recording only the ended state gives one entry per drag, holding its whole
            // translation, however many changes came before.
            if (r->state() == UIGestureRecognizerState::ended) ends.push_back(r->translationInView(nullptr));
        }
    };
    auto swipes = std::make_shared<Swipes>();
    auto page = UILabel::create({0, 300, 390, 300});
    page->setText(std::string("Page"));
    // A UIKit label ignores touches by default, so without this the pan recognizer would get none.
    page->setUserInteractionEnabled(true);
    page->addGestureRecognizer(std::make_shared<UIPanGestureRecognizer>(swipes, selector<&Swipes::pan>("pan:")));
    window->addSubview(page);
    auto pageElement = screen.elementWithLabel("Page");
    ASSERT_TRUE(pageElement);
    EXPECT_TRUE(screen.swipe(*pageElement, UIScreenDirection::left));
    EXPECT_TRUE(screen.scroll(*pageElement, UIScreenDirection::down));
    // Both entries are indexed below, so the size must hold first. The page is 390 wide and 300
    // high, so the limit of -200 demands a drag over more than half its width and two thirds of
    // its height.
    ASSERT_EQ(swipes->ends.size(), 2u);
    EXPECT_LT(swipes->ends[0].x, -200);  // the finger went left
    EXPECT_LT(swipes->ends[1].y, -200);  // scrolling down drags up
}

TEST_F(UIScreenDriving, TheReaderKeepsTheLatestPostsInOrder) {
    auto list = UIView::create({0, 0, 100, 100});
    UIAccessibilityPostNotification(UIAccessibilityNotification::screenChanged, list);
    UIAccessibilityPostAnnouncement("3 results");
    auto posts = UIAccessibilityRecentPosts();
    // Exactly two posts means the record must hold nothing from earlier when the test starts.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].notification, UIAccessibilityNotification::screenChanged);
    // The post refers to its element weakly, so list has to stay alive for lock() to return it.
    EXPECT_EQ(posts[0].element.lock(), list);
    EXPECT_EQ(posts[1].announcement, "3 results");

    // With the two above this makes 102 posts; 64 are kept, so the oldest 38 go, including the
    // screen change and the announcement.
    for (int i = 0; i < 100; ++i) UIAccessibilityPostNotification(UIAccessibilityNotification::layoutChanged);
    posts = UIAccessibilityRecentPosts();
    EXPECT_EQ(posts.size(), 64u) << "an old post gives way to new ones";
    EXPECT_EQ(posts.front().notification, UIAccessibilityNotification::layoutChanged);
}

}  // namespace
