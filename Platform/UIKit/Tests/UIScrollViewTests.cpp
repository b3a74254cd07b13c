/*
 * Exercises dragging, paging, deceleration, programmatic scrolling, zooming and clipping of scroll
 * views placed in the fixture's window. Gestures come from a UIEventDriver in window coordinates,
 * and settle() then lets the movement that runs on the clock finish. Several tests therefore look
 * twice: right after the gesture or call, and again once settled. Results are read from the
 * content offset, the zoom scale and the delegate's log, whose order shows that the start and end
 * callbacks arrive once and in sequence. The clipping test renders the window and looks at pixels
 * instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UICollectionView.hpp"
#include "Platform/UIKit/UICollectionViewFlowLayout.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITableView.hpp"

namespace uikit::test {
namespace {

// Keeps the begin and end callbacks as an ordered list of strings that a test can compare whole.
// Scroll callbacks are merely counted, since their number depends on how many frames a movement
// takes.
struct ScrollCallLog : UIScrollViewDelegate {
    std::vector<std::string> calls;
    int didScroll = 0;
    void scrollViewDidScroll(UIScrollView&) override { ++didScroll; }
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { calls.push_back("didEndScrollingAnimation"); }
    UIViewPtr zoomed;
    // Whatever the test puts in zoomed becomes the zoomable view. Left null, it tells the scroll
    // view that there is nothing to zoom.
    UIViewPtr viewForZoomingInScrollView(UIScrollView&) override { return zoomed; }
    void scrollViewDidEndZooming(UIScrollView&, const UIViewPtr&, CGFloat scale) override {
        // The cast cuts off the fraction, so a zoom ending at 1.5 is logged as 1. Whole strings
        // are compared just where the scale ends on a whole number.
        calls.push_back("didEndZooming " + std::to_string(static_cast<int>(scale)));
    }
};

class UIScrollViewTest : public UIKitTest {
protected:
    // The view is 390 by 400 with its top at window y 100, so window y 300 is view y 200 and,
    // without insets, the largest vertical offset is the content height minus 400. Safe area
    // adjustment is turned off so that the window's insets do not shift these figures.
    std::shared_ptr<UIScrollView> addScrollView(CGSize content) {
        auto scroll = UIScrollView::create({0, 100, 390, 400});
        scroll->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        scroll->setContentSize(content);
        scroll->setDelegate(log);
        window->addSubview(scroll);
        return scroll;
    }
    // Held by the fixture so that the log lives as long as the test; googletest builds a new
    // fixture for each test, so the log starts empty.
    std::shared_ptr<ScrollCallLog> log = std::make_shared<ScrollCallLog>();
};

TEST_F(UIScrollViewTest, PagingSnapsToTheNearestPageAfterADragAndEndsDeceleratingOnce) {
    auto scroll = addScrollView({390 * 3, 400});
    // A page is as wide as the view, 390 points, so the halfway mark is 195: a drag of 150 returns
    // to offset 0, one of 240 goes on to 390.
    scroll->setPagingEnabled(true);
    UIEventDriver driver(window);
    // A slow drag of 150 points: the nearest page is still the first.
    driver.pan({300, 300}, {150, 300}, 1.0, 10);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
    // Drops the first drag's callbacks, so the list compared below belongs to the second drag
    // alone.
    log->calls.clear();
    // A drag of 240 points rests nearest the second page, reached by deceleration on the clock.
    driver.pan({320, 300}, {80, 300}, 1.0, 10);
    // Checked before settling: the page must not be reached in one jump on release.
    EXPECT_FALSE(scroll->contentOffset() == (CGPoint{390, 0}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{390, 0}));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"willBeginDragging", "didEndDragging(decelerate)",
                                                    "willBeginDecelerating", "didEndDecelerating"}));
    EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(UIScrollViewTest, ADragOverAHorizontalStripInAVerticalListMovesTheOneThatScrollsThatWay) {
    auto outer = addScrollView({390, 2000});
    // In the window the strip covers y 150 to 350: 100 for the list plus 50 within the row, then
    // 200 high. The drags below at y 250 and between 300 and 200 therefore run over the strip.
    auto inner = UIScrollView::create({0, 50, 390, 200});
    inner->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
    inner->setContentSize({390 * 3, 200});
    inner->setPagingEnabled(true);
    // As a list row carries its picture strip: the strip takes no touches, its pan sits on the row.
    auto row = UIView::create({0, 0, 390, 300});
    row->addSubview(inner);
    inner->setUserInteractionEnabled(false);
    // Attaching the strip's own pan recognizer to the row makes touches on the row able to scroll
    // the strip, which receives none itself.
    row->addGestureRecognizer(inner->panGestureRecognizer());
    outer->addSubview(row);
    UIEventDriver driver(window);
    // Leftwards over the inner carousel: the carousel turns, the list stays.
    driver.pan({320, 250}, {80, 250}, 1.0, 10);
    ASSERT_TRUE(settle());
    EXPECT_EQ(inner->contentOffset(), (CGPoint{390, 0}));
    EXPECT_EQ(outer->contentOffset(), (CGPoint{0, 0}));
    // Upwards over it: the list moves, the carousel stays on its page.
    driver.pan({200, 300}, {200, 200}, 0.5, 10);
    ASSERT_TRUE(settle());
    // The finger travels 100 points. The check asks just for clear movement, because the exact
    // resting point depends on recognition and deceleration.
    EXPECT_GT(outer->contentOffset().y, 50);
    EXPECT_EQ(inner->contentOffset(), (CGPoint{390, 0}));
    // A strip of one picture scrolls neither way: the list still moves under the finger.
    inner->setContentSize({390, 200});
    // The strip still stands on its second page, which no longer exists with one picture, so both
    // offsets are reset without animation before the next drag.
    inner->setContentOffset({0, 0}, false);
    outer->setContentOffset({0, 0}, false);
    driver.pan({200, 300}, {200, 200}, 0.5, 10);
    ASSERT_TRUE(settle());
    EXPECT_GT(outer->contentOffset().y, 50);
}

TEST_F(UIScrollViewTest, AFlickDeceleratesFrameByFrameAndStopsAtTheContentEdge) {
    auto scroll = addScrollView({390, 4000});
    UIEventDriver driver(window);
    // The finger covers 200 points in 0.1 seconds, about 2000 points per second, so it is still
    // moving fast when it lifts.
    driver.pan({200, 450}, {200, 250}, 0.1, 4);
    // Offset and callback count are taken before settling, which separates the dragged part from
    // the part covered by deceleration.
    auto released = scroll->contentOffset().y;
    auto scrollsAtRelease = log->didScroll;
    EXPECT_TRUE(scroll->isDecelerating());
    ASSERT_TRUE(settle());
    EXPECT_GT(scroll->contentOffset().y, released + 200);
    // More than five further callbacks show that the movement was spread over frames instead of
    // applied as one jump.
    EXPECT_GT(log->didScroll, scrollsAtRelease + 5);
    EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "didEndDecelerating"), 1);

    // A flick near the end stops at the last offset the content allows.
    scroll->setContentOffset({0, 3500});
    // From 3500 the drag alone would lead to about 3700, past the limit of 4000 - 400 = 3600, so
    // the offset has to be brought back to that limit.
    driver.pan({200, 450}, {200, 250}, 0.1, 4);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 3600}));
}

TEST_F(UIScrollViewTest, ContentInsetsBoundTheRestingOffsets) {
    auto scroll = addScrollView({390, 1000});
    scroll->setContentInset({10, 0, 20, 0});
    EXPECT_EQ(scroll->minimumContentOffset(), (CGPoint{0, -10}));
    // The bottom inset extends the range: 1000 + 20 - 400 gives 620.
    EXPECT_EQ(scroll->maximumContentOffset(), (CGPoint{0, 1000 + 20 - 400}));
    // Content shorter than the view still rests at the top.
    scroll->setContentSize({390, 100});
    // The same sum gives 100 + 20 - 400 = -280, which lies below the minimum of -10, so the
    // minimum wins and the range shrinks to a single offset.
    EXPECT_EQ(scroll->maximumContentOffset(), (CGPoint{0, -10}));
}

// A carousel given a leading inset lays out its first item past it; one the user scrolled keeps
// its offset.
TEST_F(UIScrollViewTest, ACollectionsFirstLayoutStartsPastItsInsetUnlessScrolled) {
    for (const bool scrolledFirst : {false, true}) {
        SCOPED_TRACE(scrolledFirst);
        auto layout = std::make_shared<UICollectionViewFlowLayout>();
        layout->setScrollDirection(UICollectionViewScrollDirection::horizontal);
        auto strip = UICollectionView::create({0, 100, 390, 200}, layout);
        strip->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
        strip->setContentInset({0, 16, 0, 0});
        // Set before the strip joins the window, and so before the first layout, to show that this
        // layout does not overwrite an offset already chosen.
        if (scrolledFirst) strip->setContentOffset({40, 0}, false);
        window->addSubview(strip);
        ASSERT_TRUE(settle());
        EXPECT_EQ(strip->contentOffset(), scrolledFirst ? (CGPoint{40, 0}) : (CGPoint{-16, 0}));
    }
}

TEST_F(UIScrollViewTest, ScrollRectToVisibleMovesTheLeastDistanceAndAnimatesOnTheClock) {
    auto scroll = addScrollView({390, 2000});
    scroll->scrollRectToVisible({0, 500, 10, 100}, false);
    // The rectangle ends at y 600 and 400 points are visible, so 200 is the smallest offset that
    // shows it whole.
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 200}));
    scroll->scrollRectToVisible({0, 250, 10, 100}, false);
    // Offsets 200 to 600 are visible and the rectangle covers 250 to 350, so nothing has to move.
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 200}));
    scroll->scrollRectToVisible({0, 1950, 10, 200}, true);
    // An animated call leaves the offset alone until the clock runs.
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 200}));
    ASSERT_TRUE(settle());
    // The rectangle ends at 2150, which would need an offset of 1750, but content 2000 high allows
    // no more than 1600.
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 1600}));
    // One entry for three calls: the two without animation report no end of animation.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"didEndScrollingAnimation"}));
}

TEST_F(UIScrollViewTest, ZoomScalesTheDelegatesViewWithinTheLimits) {
    auto scroll = addScrollView({200, 100});
    log->zoomed = UIView::create({0, 0, 200, 100});
    scroll->addSubview(log->zoomed);
    scroll->setMinimumZoomScale(1);
    scroll->setMaximumZoomScale(3);
    scroll->setZoomScale(5, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->zoomScale(), 3);
    // The content size follows the limited scale: 200 by 100 times 3, not times the requested 5.
    EXPECT_EQ(scroll->contentSize(), (CGSize{600, 300}));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"didEndZooming 3"}));
}

TEST_F(UIScrollViewTest, APinchZoomsAboutTheFingersWithinTheLimitsAndEndsZoomingOnce) {
    auto scroll = addScrollView({390, 400});
    log->zoomed = UIView::create({0, 0, 390, 400});
    scroll->addSubview(log->zoomed);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(2);
    UIEventDriver driver(window);
    // Fingers 100 apart spread to 150 around the centre of the visible area (window y 300).
    driver.pinch({195, 300}, 100, 150);
    ASSERT_TRUE(settle());
    EXPECT_NEAR(scroll->zoomScale(), 1.5, 0.01);
    EXPECT_NEAR(scroll->contentSize().width, 390 * 1.5, 1);
    // The content point under the fingers (195, 200) stays under them.
    EXPECT_NEAR(scroll->contentOffset().x, 195 * 1.5 - 195, 1);
    // At scale 1.5 the content point at y 200 moves to 300, so an offset of 100 keeps it at view y
    // 200.
    EXPECT_NEAR(scroll->contentOffset().y, 200 * 1.5 - 200, 1);
    ASSERT_EQ(log->calls.size(), 1u);
    // Just the start of the string is compared, because the measured scale is close to 1.5 and not
    // exact.
    EXPECT_EQ(log->calls[0].rfind("didEndZooming", 0), 0u);

    // Spreading far past the maximum stops at it.
    log->calls.clear();
    // The fingers spread eightfold from a scale of about 1.5, which would give about 12 without
    // the limit of 2.
    driver.pinch({195, 300}, 50, 400);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"didEndZooming 2"}));
}

class PinchCountingTarget : public foundation::NSObject {
public:
    void handle(const std::shared_ptr<UIGestureRecognizer>& r) {
        // A pinch passes through several states; counting the began state alone gives one per
        // gesture.
        if (r->state() == UIGestureRecognizerState::began) ++began;
    }
    int began = 0;
};

TEST_F(UIScrollViewTest, APinchWithoutAViewForZoomingChangesNothingAndReachesTheViewsAround) {
    auto scroll = addScrollView({390, 400});
    // The limits would allow a zoom, so the missing view from the delegate is what keeps the scale
    // at 1.
    scroll->setMaximumZoomScale(3);
    auto target = std::make_shared<PinchCountingTarget>();
    // The recognizer sits on the window, an ancestor of the scroll view, to show that the scroll
    // view does not keep a pinch it cannot use.
    window->addGestureRecognizer(
        std::make_shared<UIPinchGestureRecognizer>(target, selector<&PinchCountingTarget::handle>("handle:")));
    UIEventDriver driver(window);
    driver.pinch({195, 300}, 100, 200);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->zoomScale(), 1);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(target->began, 1);
}

TEST_F(UIScrollViewTest, ScrollViewsClipTheirContentByDefault) {
    EXPECT_TRUE(UIScrollView::create()->clipsToBounds());
    EXPECT_TRUE(UITableView::create()->clipsToBounds());
    EXPECT_TRUE(UICollectionView::create({}, std::make_shared<UICollectionViewFlowLayout>())->clipsToBounds());

    // Content taller than the scroll view, reaching above and below it: only the part
    // inside the scroll view's bounds is drawn, unless clipping is turned off.
    window->setBackgroundColor(UIColor::whiteColor());
    auto scroll = UIScrollView::create({0, 200, 390, 300});
    // In the window the scroll view covers y 200 to 500 and the content y 100 to 600, leaving 100
    // points of content outside at each end.
    auto content = UIView::create({0, -100, 390, 500});
    content->setBackgroundColor(UIColor::greenColor());
    scroll->addSubview(content);
    window->addSubview(scroll);
    // A small tolerance per channel accepts slight colour differences from rendering while still
    // telling green from the white background.
    auto green = [](const coregraphics::CGImage& image, std::size_t x, std::size_t y) {
        auto p = image.pixel(x, y);
        return p[0] < 10 && p[1] > 245 && p[2] < 10;
    };
    // Rendered at scale 2, so a point's y is doubled to find its pixel row.
    auto drawn = renderWindowImage(window, 2);
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(green(*drawn, 100, 2 * 350));   // inside the scroll view
    EXPECT_FALSE(green(*drawn, 100, 2 * 150));  // above it, where the content reaches
    EXPECT_FALSE(green(*drawn, 100, 2 * 550));  // below it
    scroll->setClipsToBounds(false);
    drawn = renderWindowImage(window, 2);
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(green(*drawn, 100, 2 * 150));
}

}  // namespace
}  // namespace uikit::test
