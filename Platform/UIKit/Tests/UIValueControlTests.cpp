/*
 * Drives switches, segmented controls, sliders, steppers, page controls and toolbars inside the
 * fixture's window, and checks what they report, draw and measure. The event tests attach a
 * ValueChanges target before acting, then mix setter calls with touches from UIEventDriver and
 * read its count, which tells a user's change from one made in code. The drawing tests override
 * the window's appearance, settle, render at scale 1 and compare sampled pixels by their
 * difference. The layout tests compare frames with sums worked out by hand from widths, margins
 * and spacers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPageControl.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UISlider.hpp"
#include "Platform/UIKit/UIStepper.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UIToolbar.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using UIValueControls = UIKitTest;

// Counts value-changed of one control.
class ValueChanges : public foundation::NSObject {
public:
    void changed() { ++count; }
    // Needs an object from make(): otherwise self is empty, lock() gives null and the control is
    // handed a null target.
    void watch(UIControl& control) {
        control.addTarget(std::static_pointer_cast<foundation::NSObject>(self.lock()),
                          selector<&ValueChanges::changed>("changed"), UIControlEventValueChanged);
    }
    // Done in two steps, because the weak pointer can be set once a shared pointer owns the
    // object, not inside the constructor.
    static std::shared_ptr<ValueChanges> make() {
        auto v = std::make_shared<ValueChanges>();
        v->self = v;
        return v;
    }
    int count = 0;
    // Weak, since a shared pointer to itself would keep the object alive for good.
    std::weak_ptr<ValueChanges> self;
};

TEST_F(UIValueControls, SwitchTapSendsValueChangedOnceCodeSendsNothing) {
    auto toggle = UISwitch::create({100, 100, 0, 0});
    window->addSubview(toggle);
    auto changes = ValueChanges::make();
    changes->watch(*toggle);
    // Puts the switch on from code, so the count stays at 0 and the tap below has something to
    // turn off.
    toggle->setOn(true);
    EXPECT_EQ(changes->count, 0);
    UIEventDriver driver;
    driver.tap(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(changes->count, 1);
    EXPECT_EQ(*toggle->accessibilityValue(), "0");
    // The switch was created with a zero size and still has its own 51 by 31.
    EXPECT_EQ(toggle->frame().size, (CGSize{51, 31}));
}

TEST_F(UIValueControls, SegmentsInsertRemoveAndSelectByTap) {
    auto segmented = UISegmentedControl::create({"List", "Map"});
    segmented->setFrame({20, 100, 200, 32});
    window->addSubview(segmented);
    auto changes = ValueChanges::make();
    changes->watch(*segmented);
    EXPECT_EQ(segmented->selectedSegmentIndex(), UISegmentedControlNoSegment);
    // Selects "Map", still at index 1; the insertion at 0 then pushes it to index 2.
    segmented->setSelectedSegmentIndex(1);
    EXPECT_EQ(changes->count, 0);
    segmented->insertSegmentWithTitle(std::string("Gallery"), 0);
    EXPECT_EQ(segmented->selectedSegmentIndex(), 2);  // the selection moves with its segment
    EXPECT_EQ(*segmented->titleForSegmentAtIndex(2), "Map");

    UIEventDriver driver;
    // Taken after the insertion, so there are three frames. They are in the control's own
    // coordinates, hence the conversion before each tap.
    auto frames = segmented->segmentFrames();
    ASSERT_EQ(frames.size(), 3u);
    driver.tapAtPoint(segmented->convertPointToView({frames[0].midX(), frames[0].midY()}, nullptr));
    EXPECT_EQ(segmented->selectedSegmentIndex(), 0);
    EXPECT_EQ(changes->count, 1);
    driver.tapAtPoint(segmented->convertPointToView({frames[0].midX(), frames[0].midY()}, nullptr));
    EXPECT_EQ(changes->count, 1);  // already selected
    // Disables "List" alone, now at index 1 behind "Gallery". The tap on it must leave the
    // selection on segment 0.
    segmented->setEnabled(false, 1);
    driver.tapAtPoint(segmented->convertPointToView({frames[1].midX(), frames[1].midY()}, nullptr));
    EXPECT_EQ(segmented->selectedSegmentIndex(), 0);

    // Removes the selected segment itself, so nothing is selected afterwards, although "List" and
    // "Map" remain.
    segmented->removeSegmentAtIndex(0);
    EXPECT_EQ(segmented->selectedSegmentIndex(), UISegmentedControlNoSegment);
    // With "Map" selected at index 1, removing "List" in front of it moves the selection down to
    // 0: it follows the segment, not the number.
    segmented->setSelectedSegmentIndex(1);
    segmented->removeSegmentAtIndex(0);
    EXPECT_EQ(segmented->selectedSegmentIndex(), 0);
    segmented->removeSegmentAtIndex(0);
    EXPECT_EQ(segmented->numberOfSegments(), 0u);
    EXPECT_EQ(segmented->selectedSegmentIndex(), UISegmentedControlNoSegment);
    // With no segments left, index 0 is out of range and the selection stays at none.
    segmented->setSelectedSegmentIndex(0);
    EXPECT_EQ(segmented->selectedSegmentIndex(), UISegmentedControlNoSegment);
}

TEST_F(UIValueControls, SegmentsDrawATrackAThumbAndReadableTitlesLightAndDark) {
    auto segmented = UISegmentedControl::create({"Rent", "Buy", "Both"});
    segmented->setFrame({20, 100, 300, 32});
    segmented->setSelectedSegmentIndex(0);
    window->addSubview(segmented);
    for (auto style : {UIUserInterfaceStyle::light, UIUserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == UIUserInterfaceStyle::dark ? "dark" : "light");
        window->setOverrideUserInterfaceStyle(style);
        ASSERT_TRUE(settle());
        // Every title shows and reads, the selected one on the thumb, the others on the track.
        auto findings = auditScreen(window);
        EXPECT_TRUE(findings.empty()) << describeScreenAuditFindings(findings);
        auto image = renderWindowImage(window, 1);
        auto frames = segmented->segmentFrames();
        // Reads the red channel at a point given in the control's coordinates. The image is
        // rendered at scale 1, so a window point truncated to whole numbers is its pixel.
        auto at = [&](CGPoint point) {
            auto p = segmented->convertPointToView(point, window);
            auto pixel = image->pixel(static_cast<std::size_t>(p.x), static_cast<std::size_t>(p.y));
            return int(pixel[0]);
        };
        // Ten points left of the control, which starts at x 20, so this is window x 10, on the
        // bare background.
        const int outside = at({-10, 16});
        // Just inside the last segment, left of its centred title; the selection is on segment 0,
        // so the bare track shows here.
        const int track = at({frames[2].minX() + 4, 16});
        const int thumb = at({frames[0].minX() + 6, 16});
        EXPECT_GT(std::abs(track - outside), 10) << "a track on the background";
        EXPECT_GT(std::abs(thumb - track), 10) << "a thumb on the track";
        // The titles' ink: the pixel of each segment furthest from its ground.
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Segment 0 is the selected one, so its title is compared with the thumb and the other
            // two with the track.
            const int ground = i == 0 ? thumb : track;
            int furthest = 0;
            // Rows 8 to 23 of the 32, and 10 points in from each side, keep the edges of thumb and
            // track out of the search, so a large difference comes from the title.
            for (int y = 8; y < 24; ++y)
                for (CGFloat x = frames[i].minX() + 10; x < frames[i].maxX() - 10; ++x)
                    furthest = std::max(furthest, std::abs(at({x, static_cast<CGFloat>(y)}) - ground));
            EXPECT_GT(furthest, 150) << "segment " << i;
        }
    }
    // One accessibility element for each segment, not one for the whole control.
    EXPECT_EQ(segmented->accessibilityElements().size(), 3u);
}

TEST_F(UIValueControls, AnOffSwitchASlidersTrackAndAStepperShowLightAndDark) {
    // Each control's own shape, sampled where it draws, against the background beside it: quiet but
    // seen in both appearances, and dark in the dark one (no light grey on black).
    auto toggle = std::make_shared<UISwitch>(CGRect{20, 100, 0, 0});
    auto slider = std::make_shared<UISlider>(CGRect{20, 160, 200, 31});
    // At 0 the thumb sits at the left end, away from the point sampled 150 points in.
    slider->setValue(0);
    auto stepper = UIStepper::create({20, 220, 0, 0});
    for (const UIViewPtr& view : {UIViewPtr(toggle), UIViewPtr(slider), UIViewPtr(stepper)}) window->addSubview(view);
    // The points are in window coordinates, which at scale 1 are also pixel positions once
    // truncated.
    struct Sample {
        const char* name;
        CGPoint shape;
    };
    // Each point is the control's origin plus an offset. The switch is sampled 40 points into its
    // 51, clear of the knob, which rests on the left when off. The vertical offsets are half of
    // the heights 31 and 32.
    const Sample samples[] = {{"switch track", {20 + 40, 100 + 15.5}},
                              {"slider track", {20 + 150, 160 + 15.5}},
                              {"stepper track", {20 + 10, 220 + 16}}};
    for (auto style : {UIUserInterfaceStyle::light, UIUserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == UIUserInterfaceStyle::dark ? "dark" : "light");
        window->setOverrideUserInterfaceStyle(style);
        ASSERT_TRUE(settle());
        auto image = renderWindowImage(window, 1);
        auto grey = [&](CGPoint p) {
            return int(image->pixel(static_cast<std::size_t>(p.x), static_cast<std::size_t>(p.y))[0]);
        };
        // A point clear of the three controls, which end at x 220 and y 252.
        const int background = grey({300, 400});
        for (const auto& sample : samples) {
            const int shape = grey(sample.shape);
            EXPECT_GT(std::abs(shape - background), 10) << sample.name;
            // A difference from the background alone would also accept a light grey on black, so
            // the dark appearance gets an upper limit too.
            if (style == UIUserInterfaceStyle::dark) {
                EXPECT_LT(shape, 100) << sample.name;
            }
        }
        // The stepper's minus and its plus in the label colour (the minus greyed at the minimum).
        const int plusInk = grey({20 + 94 * 0.75, 220 + 16});
        EXPECT_GT(std::abs(plusInk - background), 150);
    }
}

TEST_F(UIValueControls, SegmentWidthsEqualFixedOrByContent) {
    // Not put in a window: the segment frames follow from the control's own frame, first as 300 /
    // 2 = 150 each.
    auto segmented = UISegmentedControl::create({"A", "A much longer title"});
    segmented->setFrame({0, 0, 300, 32});
    auto frames = segmented->segmentFrames();
    EXPECT_EQ(frames[0].width(), 150);
    EXPECT_EQ(frames[1].width(), 150);
    segmented->setApportionsSegmentWidthsByContent(true);
    frames = segmented->segmentFrames();
    auto a = segmented->contentWidthForSegment(0), b = segmented->contentWidthForSegment(1);
    // Compares the ratio and not the widths, because the 300 points are shared out in proportion
    // to the two contents.
    EXPECT_NEAR(frames[0].width() / frames[1].width(), a / b, 1e-9);
    // A fixed width is taken off first: segment 0 gets its 100 and segment 1 the remaining 300 -
    // 100 = 200.
    segmented->setWidth(100, 0);
    frames = segmented->segmentFrames();
    EXPECT_EQ(frames[0].width(), 100);
    EXPECT_EQ(frames[1].width(), 200);
    // The natural width adds the fixed 100 to what the second title needs, whatever the current
    // frame is.
    EXPECT_EQ(segmented->intrinsicContentSize().width, 100 + b);

    // The selected attributes count for the width, so selecting never clips.
    segmented->setTitleTextAttributes({{std::string(NSFontAttributeName), UIFont::boldSystemFontOfSize(20)}},
                                      UIControlStateSelected);
    // Segment 1 is not selected here, yet its width grows, since the larger bold font would apply
    // once it is.
    EXPECT_GT(segmented->contentWidthForSegment(1), b);
}

TEST_F(UIValueControls, SliderFollowsTheThumbStepperStepsAndPageControlPages) {
    auto slider = UISlider::create({20, 100, 228, 31});  // a 200-point track
    window->addSubview(slider);
    auto slid = ValueChanges::make();
    slid->watch(*slider);
    UIEventDriver driver;
    // The value starts at 0, so the drag begins with the thumb at the left end of its travel.
    auto thumb = slider->convertRectToView(slider->thumbRect(), nullptr);
    // 100 points along the 200-point track give 100 / 200 = 0.5.
    driver.pan({thumb.midX(), thumb.midY()}, {thumb.midX() + 100, thumb.midY()}, 0.2, 4);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    // A drag is made of several moves and may report more than one of them, so this sets a lower
    // limit and no exact count.
    EXPECT_GE(slid->count, 1);
    EXPECT_EQ(*slider->accessibilityValue(), "50%");
    // Out of range, so it is held at the maximum of 1.
    slider->setValue(7);
    EXPECT_EQ(slider->value(), 1);
    int before = slid->count;
    // The slider covers y 100 to 131, so a drag along y 200 misses it and the count must stay as
    // it was.
    driver.pan({30, 200}, {200, 200});  // not on the thumb
    EXPECT_EQ(slid->count, before);

    auto stepper = UIStepper::create({20, 200, 0, 0});
    window->addSubview(stepper);
    stepper->setMaximumValue(2);
    auto stepped = ValueChanges::make();
    stepped->watch(*stepper);
    // x 70 lies in the right half of the 94-point stepper, which is the plus. The three taps go 0,
    // 1, 2 and then stay at the maximum of 2.
    driver.tapAtPoint(stepper->convertPointToView({70, 16}, nullptr));
    driver.tapAtPoint(stepper->convertPointToView({70, 16}, nullptr));
    driver.tapAtPoint(stepper->convertPointToView({70, 16}, nullptr));  // at the maximum: nothing
    EXPECT_EQ(stepper->value(), 2);
    EXPECT_EQ(stepped->count, 2);
    // With wrapping on, a step up from the maximum of 2 lands on the minimum, 0.
    stepper->setWraps(true);
    driver.tapAtPoint(stepper->convertPointToView({70, 16}, nullptr));
    EXPECT_EQ(stepper->value(), 0);

    // Held, it repeats after half a second, then every tenth, and stops at the bound.
    stepper->setWraps(false);
    stepper->setMaximumValue(10);
    // The touch steps once as it goes down, from 0 to 1, before any repeat.
    driver.touchDown({stepper->convertPointToView({70, 16}, nullptr)});
    EXPECT_EQ(stepper->value(), 1);
    UIEventDriver::wait(0.5);
    EXPECT_EQ(stepper->value(), 2);
    // The hold is now 0.85 seconds long. After the repeat at 0.5 come those at 0.6, 0.7 and 0.8,
    // which take the value from 2 to 5.
    UIEventDriver::wait(0.35);
    EXPECT_EQ(stepper->value(), 5);
    ASSERT_TRUE(settle());  // repeats until the maximum, then stops
    EXPECT_EQ(stepper->value(), 10);
    driver.touchUp();

    auto pages = UIPageControl::create({0, 300, 390, 26});
    window->addSubview(pages);
    pages->setNumberOfPages(3);
    auto paged = ValueChanges::make();
    paged->watch(*pages);
    // Right of the control's middle at x 195, so each tap goes one page forward: 0, 1, 2. The
    // third finds no further page and sends nothing, hence a count of 2.
    driver.tapAtPoint({350, 313});
    driver.tapAtPoint({350, 313});
    driver.tapAtPoint({350, 313});
    EXPECT_EQ(pages->currentPage(), 2);
    EXPECT_EQ(paged->count, 2);
    // Past the end, so it is held at the last page, index 2 of three.
    pages->setCurrentPage(9);
    EXPECT_EQ(pages->currentPage(), 2);
    pages->setHidesForSinglePage(true);
    pages->setNumberOfPages(1);
    EXPECT_TRUE(pages->isHidden());
}

TEST_F(UIValueControls, ToolbarSharesFlexibleSpace) {
    auto toolbar = UIToolbar::create({0, 700, 390, 44});
    window->addSubview(toolbar);
    auto left = UIBarButtonItem::withCustomView(UIView::create({0, 0, 50, 30}));
    auto right = UIBarButtonItem::withCustomView(UIView::create({0, 0, 60, 30}));
    // The flexible space takes what the two views and the 16-point margins leave, which pushes the
    // right view to 390 - 16 - 60 = 314. Both are centred in the height: (44 - 30) / 2 = 7.
    toolbar->setItems({left, UIBarButtonItem::flexibleSpaceItem(), right});
    toolbar->layoutIfNeeded();
    EXPECT_EQ(left->customView()->frame(), (CGRect{16, 7, 50, 30}));
    EXPECT_EQ(right->customView()->frame(), (CGRect{390 - 16 - 60, 7, 60, 30}));
    // The fixed space follows the margin, so the left view starts at 16 + 20 = 36. The right view
    // is no longer among the items and must leave the bar.
    toolbar->setItems({UIBarButtonItem::fixedSpaceItem(20), left});
    toolbar->layoutIfNeeded();
    EXPECT_EQ(left->customView()->frame().minX(), 36);
    EXPECT_EQ(right->customView()->superview(), nullptr);
}

TEST_F(UIValueControls, ToolbarsOwnButtonsAreAtLeastATouchWideAndTheBarsHeightHigh) {
    auto toolbar = UIToolbar::create({0, 700, 390, 44});
    window->addSubview(toolbar);
    auto refresh = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::refresh);
    // Smaller than a touch target, to show that the 44-point minimum applies to the bar's own
    // buttons and not to custom views. It is centred at (44 - 20) / 2 = 12.
    auto custom = UIBarButtonItem::withCustomView(UIView::create({0, 0, 20, 20}));
    toolbar->setItems({refresh, UIBarButtonItem::flexibleSpaceItem(), custom});
    toolbar->layoutIfNeeded();
    EXPECT_GE(refresh->view()->frame().width(), 44);
    EXPECT_EQ(refresh->view()->frame().height(), 44);
    // A custom view keeps the size its owner gave it.
    EXPECT_EQ(custom->customView()->frame(), (CGRect{390 - 16 - 20, 12, 20, 20}));
}

TEST_F(UIValueControls, FixedSizeControlsKeepTheirSizeAgainstTheLayoutsSlack) {
    // A row's title and its control pinned between the margins: the title takes the slack.
    struct Case {
        const char* name;
        std::shared_ptr<UIControl> control;
    };
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"A", "B"});
    auto dots = UIPageControl::create();
    dots->setNumberOfPages(3);
    const Case cases[] = {{"switch", UISwitch::create()},
                          {"stepper", UIStepper::create()},
                          {"segmented control", segments},
                          {"page control", dots}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = UIView::create({0, 100, 390, 44});
        window->addSubview(row);
        auto title = UILabel::create();
        title->setText("Dev config");
        for (const auto& v : std::vector<UIViewPtr>{title, c.control}) {
            // Otherwise the views' frames would be turned into constraints too and compete with
            // those below.
            v->setTranslatesAutoresizingMaskIntoConstraints(false);
            row->addSubview(v);
        }
        auto margins = row->layoutMarginsGuide();
        // The chain runs from margin to margin without naming a width. Title and control have
        // natural widths that don't fill the row, so one of them must stretch.
        NSLayoutConstraint::activateConstraints({
            title->leadingAnchor().constraintEqualTo(margins->leadingAnchor()),
            c.control->trailingAnchor().constraintEqualTo(margins->trailingAnchor()),
            title->trailingAnchor().constraintEqualTo(c.control->leadingAnchor()),
            title->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
            c.control->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
        });
        row->layoutIfNeeded();
        const auto own = c.control->intrinsicContentSize();
        EXPECT_EQ(c.control->frame().size, own);
        // The row's layout margin is 8 points, so the control ends at 390 - 8 = 382.
        EXPECT_EQ(c.control->frame().maxX(), 390 - 8);
        EXPECT_EQ(title->frame().maxX(), c.control->frame().minX());
        // Takes the finished row out, so the next control is laid out in a window without it.
        row->removeFromSuperview();
    }
}

TEST_F(UIValueControls, SwitchesAndSteppersIgnoreTheSizeTheyAreGiven) {
    // The origin is kept and the size replaced, whether it comes through create, setFrame or
    // setBounds.
    auto toggle = UISwitch::create({10, 20, 300, 100});
    EXPECT_EQ(toggle->frame(), (CGRect{10, 20, 51, 31}));
    toggle->setFrame({5, 6, 200, 8});
    EXPECT_EQ(toggle->frame(), (CGRect{5, 6, 51, 31}));
    auto stepper = UIStepper::create();
    stepper->setBounds({0, 0, 20, 20});
    EXPECT_EQ(stepper->bounds().size, (CGSize{94, 32}));
    // Widening a segmented control is the platform's way of sharing out its segments.
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"A", "B"});
    segments->setFrame({0, 0, 300, 32});
    EXPECT_EQ(segments->frame().width(), 300);
}

}  // namespace
