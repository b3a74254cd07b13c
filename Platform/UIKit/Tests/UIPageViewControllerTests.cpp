/*
 * Drives a UIPageViewController with simulated drags and with setViewControllers calls, then
 * checks the page shown and the order of the calls made. The fixture, the PageBook (data source
 * and delegate) and the three pages share one CallLog, so neighbour requests, appearance and
 * containment calls and delegate reports form a single sequence. SetUp shows page one, lets it
 * settle and empties the log; a test comparing a later step exactly has to clear the log again
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/Tests/UIViewControllerTestSupport.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIPageViewController.hpp"

namespace uikit::test {
namespace {

// Pages in a row, not wrapping around; the delegate's calls go to the shared log.
struct PageBook : UIPageViewControllerDataSource, UIPageViewControllerDelegate {
    explicit PageBook(std::shared_ptr<CallLog> log) : log(std::move(log)) {}
    std::shared_ptr<CallLog> log;
    std::vector<std::shared_ptr<RecordingController>> pages;

    // Null pages and pages that are no RecordingController both log as "?", since the cast yields
    // null for either.
    std::string nameOf(const UIViewControllerPtr& page) const {
        auto recording = std::dynamic_pointer_cast<RecordingController>(page);
        return recording ? recording->name() : "?";
    }
    // Finds the page by pointer identity; -1 means it is not in the book, and both neighbour
    // methods then answer with no page.
    long indexOf(const UIViewControllerPtr& page) const {
        auto it = std::find(pages.begin(), pages.end(), page);
        return it == pages.end() ? -1 : static_cast<long>(it - pages.begin());
    }
    UIViewControllerPtr pageViewControllerViewControllerBefore(UIPageViewController&,
                                                               const UIViewControllerPtr& page) override {
        long i = indexOf(page);
        log->push_back("before " + nameOf(page));
        return i > 0 ? pages[i - 1] : nullptr;
    }
    UIViewControllerPtr pageViewControllerViewControllerAfter(UIPageViewController&,
                                                              const UIViewControllerPtr& page) override {
        long i = indexOf(page);
        log->push_back("after " + nameOf(page));
        // Without the check for i >= 0 an unknown page, index -1, would pass the upper bound and
        // return page one. With three pages, index 2 fails 3 < 3, so nothing follows the last.
        return i >= 0 && i + 1 < static_cast<long>(pages.size()) ? pages[i + 1] : nullptr;
    }
    void pageViewControllerWillTransitionTo(UIPageViewController&,
                                            const std::vector<UIViewControllerPtr>& pending) override {
        log->push_back("willTransitionTo " + nameOf(pending.at(0)));
    }
    void pageViewControllerDidFinishAnimating(UIPageViewController&, bool finished,
                                              const std::vector<UIViewControllerPtr>& previous,
                                              bool completed) override {
        log->push_back(std::string("didFinishAnimating") + (finished ? " finished" : "") + " from " +
                       nameOf(previous.at(0)) + (completed ? " completed" : " abandoned"));
    }
};

class UIPageViewControllerTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        for (const char* name : {"one", "two", "three"})
            book->pages.push_back(std::make_shared<RecordingController>(name, log));
        pager->setDataSource(book);
        pager->setDelegate(book);
        pager->setViewControllers({book->pages[0]}, UIPageViewControllerNavigationDirection::forward, false);
        window->setRootViewController(pager);
        // The appearance calls for page one must be over before the log is cleared, or they would
        // turn up inside a test's expected sequence.
        ASSERT_TRUE(settle());
        log->clear();
    }
    // A horizontal drag across the middle of the screen.
    void swipe(CGFloat dx, foundation::TimeInterval duration) {
        UIEventDriver driver(window);
        // Centred on x 195: a dx of -250 runs from 320 to 70, a move to the left that brings in
        // the following page.
        driver.pan({195 - dx / 2, 400}, {195 + dx / 2, 400}, duration, 10);
        // On failure this leaves only the helper; the calling test carries on.
        ASSERT_TRUE(settle());
    }
    // Has to stay declared before book, whose initializer reads it: members are initialized in
    // declaration order.
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<PageBook> book = std::make_shared<PageBook>(log);
    std::shared_ptr<UIPageViewController> pager = std::make_shared<UIPageViewController>();
};

TEST_F(UIPageViewControllerTest, ASwipeAsksForTheNeighboursAndReportsTheCompletedTurn) {
    EXPECT_EQ(pager->viewControllers(), std::vector<UIViewControllerPtr>{book->pages[0]});
    EXPECT_EQ(pager->children(), std::vector<UIViewControllerPtr>{book->pages[0]});
    EXPECT_TRUE(book->pages[0]->isAppeared());

    swipe(-250, 0.3);
    // Both neighbours are asked for first, and the coming page loads its view before the delegate
    // hears of the transition. The outer parentheses keep the commas in the braces from splitting
    // the macro's arguments.
    EXPECT_EQ(*log, (CallLog{"before one", "after one", "two.viewDidLoad", "willTransitionTo two",
                             "two.willMoveToParent", "two.willAppear", "one.willDisappear", "one.willMoveToNil",
                             "one.didMoveToNil", "two.didMoveToParent", "two.didAppear", "one.didDisappear",
                             "didFinishAnimating finished from one completed"}));
    EXPECT_EQ(pager->viewControllers(), std::vector<UIViewControllerPtr>{book->pages[1]});
    EXPECT_EQ(pager->children(), std::vector<UIViewControllerPtr>{book->pages[1]});
    EXPECT_EQ(book->pages[1]->view()->superview(), pager->pageScrollView());
    EXPECT_EQ(book->pages[0]->viewIfLoaded()->superview(), nullptr);
    // After the turn the shown page rests at x 390 again, leaving the slot at 0 for the page
    // before it.
    EXPECT_EQ(pager->pageScrollView()->contentOffset(), (CGPoint{390, 0}));

    // Back again with a swipe the other way.
    log->clear();
    swipe(250, 0.3);
    EXPECT_EQ(pager->viewControllers(), std::vector<UIViewControllerPtr>{book->pages[0]});
    EXPECT_EQ(log->front(), "before two");
    EXPECT_EQ(log->back(), "didFinishAnimating finished from two completed");
}

TEST_F(UIPageViewControllerTest, AnAbandonedSwipeOrAMissingNeighbourKeepsThePage) {
    // A slow, short drag springs back: the turn is reported, not completed.
    swipe(-120, 1.0);
    // Page two has loaded its view but gets no willAppear or parent calls; those come only with a
    // turn that goes through.
    EXPECT_EQ(*log, (CallLog{"before one", "after one", "two.viewDidLoad", "willTransitionTo two",
                             "didFinishAnimating finished from one abandoned"}));
    EXPECT_EQ(pager->viewControllers(), std::vector<UIViewControllerPtr>{book->pages[0]});
    EXPECT_EQ(book->pages[1]->viewIfLoaded()->superview(), nullptr);

    // Nothing lies before the first page.
    log->clear();
    swipe(250, 0.3);
    // Both neighbours are requested again, so the answers from the previous drag are not reused.
    EXPECT_EQ(*log, (CallLog{"before one", "after one"}));
    EXPECT_EQ(pager->viewControllers(), std::vector<UIViewControllerPtr>{book->pages[0]});

    // Without a data source the page does not turn at all.
    log->clear();
    pager->setDataSource({});
    swipe(-250, 0.3);
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(pager->pageScrollView()->contentOffset(), (CGPoint{390, 0}));
}

TEST_F(UIPageViewControllerTest, SettingPagesInCodeSlidesThemInAndTellsOnlyTheCompletion) {
    // The completion blocks capture this by reference, so it must outlive them; settle() lets each
    // one run before the test ends.
    std::vector<bool> completions;
    // Page three lies after page one in the book, yet enters from the slot before: the direction
    // argument picks the side, not the data source's order.
    pager->setViewControllers({book->pages[2]}, UIPageViewControllerNavigationDirection::reverse, true,
                              [&](bool finished) { completions.push_back(finished); });
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(book->pages[2]->view()->frame().origin, (CGPoint{0, 0}));  // the slot before, for a reverse turn
    ASSERT_TRUE(settle());
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(pager->viewControllers(), std::vector<UIViewControllerPtr>{book->pages[2]});
    // Picks out the delegate's reports by name: "willTransitionTo" contains "Transition",
    // "didFinishAnimating" contains "Finish".
    EXPECT_EQ(std::count_if(log->begin(), log->end(),
                            [](const std::string& call) {
                                return call.find("Transition") != std::string::npos ||
                                       call.find("Finish") != std::string::npos;
                            }),
              0);
    EXPECT_TRUE(book->pages[2]->isAppeared());
    EXPECT_FALSE(book->pages[0]->isAppeared());

    pager->setViewControllers({book->pages[1]}, UIPageViewControllerNavigationDirection::forward, false,
                              [&](bool finished) { completions.push_back(finished); });
    // Without animation the new page is listed at once, before anything settles.
    EXPECT_EQ(pager->viewControllers(), std::vector<UIViewControllerPtr>{book->pages[1]});
    ASSERT_TRUE(settle());
    EXPECT_EQ(completions, (std::vector<bool>{true, true}));

    EXPECT_THROW(pager->setViewControllers({}, UIPageViewControllerNavigationDirection::forward, false),
                 foundation::NSException);
}

}  // namespace
}  // namespace uikit::test
