/*
 * Checks how scroll views fold the window's safe area and the navigation and tab bars into their
 * content insets and offsets. The tests install a controller hierarchy as the window's root, call
 * settle() so that layout and insets are brought up to date, and then compare the results with
 * edges worked out from the window's own insets and the bars' heights. Small subclasses stand in
 * for screens and count the inset callbacks, which shows how many separate changes a step caused.
 * The last test leaves scrolling aside and measures a plain screen's safe area through
 * constraints, under several container arrangements.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UITableViewController.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;

// Counts through the subclass hook, while InsetDelegate below counts the same event through the
// delegate, so both notification routes are exercised.
class InsetCountingScrollView : public UIScrollView {
public:
    using UIScrollView::UIScrollView;
    void adjustedContentInsetDidChange() override { ++changes; }
    int changes = 0;
};

class InsetDelegate : public UIScrollViewDelegate {
public:
    void scrollViewDidChangeAdjustedContentInset(UIScrollView&) override { ++changes; }
    int changes = 0;
};

// The scroll view is the controller's root view itself, so the safe area of the screen reaches it
// directly instead of through a parent view.
class ScrollingController : public UIViewController {
public:
    // Builds the view without calling the base loadView. The scrollView member is null until this
    // has run, so tests that configure it before showing the screen call loadViewIfNeeded() first.
    void loadView() override {
        scrollView = std::make_shared<InsetCountingScrollView>(CGRect{0, 0, 390, 844});
        setView(scrollView);
    }
    void viewSafeAreaInsetsDidChange() override { ++safeAreaChanges; }
    std::shared_ptr<InsetCountingScrollView> scrollView;
    int safeAreaChanges = 0;
};

// Thirty rows make the last index 29, which the tab bar test asks for by number; change the two
// together.
class RowsController : public UITableViewController {
public:
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 30; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, const IndexPath&) override {
        return std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "row");
    }
};

class ScrollViewSafeArea : public UIKitTest {
protected:
    // Read from the live window instead of written as constants, so the expectations follow
    // whatever insets the fixture's window has.
    CGFloat windowTop() const { return window->safeAreaInsets().top; }
    CGFloat windowBottom() const { return window->safeAreaInsets().bottom; }
};

TEST_F(ScrollViewSafeArea, TableInANavigationControllerStartsBelowTheBar) {
    auto rows = std::make_shared<RowsController>();
    auto nav = UINavigationController::create(rows);
    window->setRootViewController(nav);
    ASSERT_TRUE(settle());

    auto table = rows->tableView();
    // The bar hangs below the window's top inset, so its lower edge is the sum of the two. The
    // same figure then serves as the table's expected safe area and adjusted inset.
    const CGFloat barBottom = windowTop() + UINavigationBar::standardHeight;
    EXPECT_EQ(nav->navigationBar()->frame().maxY(), barBottom);
    EXPECT_EQ(table->safeAreaInsets().top, barBottom);
    EXPECT_EQ(table->adjustedContentInset().top, barBottom);
    EXPECT_EQ(table->adjustedContentInset().bottom, windowBottom());
    // A resting offset is the negated top inset: with an inset of 100, an offset of -100 draws
    // content y 0 at view y 100.
    EXPECT_EQ(table->contentOffset().y, -barBottom);
    // The first row shows whole, just below the bar.
    auto first = table->cellForRowAtIndexPath(IndexPath{0, 0});
    ASSERT_NE(first, nullptr);
    // Converted to window coordinates, because the cell's own frame is in content coordinates and
    // could not be compared with the bar's edge.
    EXPECT_EQ(first->convertRectToView(first->bounds(), window).minY(), barBottom);
}

TEST_F(ScrollViewSafeArea, TabBarCoversTheBottomOfANavigationStackInATab) {
    auto rows = std::make_shared<RowsController>();
    auto nav = UINavigationController::create(rows);
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({nav});
    window->setRootViewController(tabs);
    ASSERT_TRUE(settle());

    auto table = rows->tableView();
    const CGFloat barHeight = tabs->tabBar()->frame().height();
    // This makes the next check meaningful: the bar is taller than the window's bottom inset and
    // already spans it, so the expected inset is the bar's height alone and not the sum of both.
    EXPECT_GT(barHeight, windowBottom());
    EXPECT_EQ(table->adjustedContentInset().bottom, barHeight);
    EXPECT_EQ(table->adjustedContentInset().top, windowTop() + UINavigationBar::standardHeight);

    // Scrolled to its end, the last row rests on the tab bar.
    table->setContentOffset(table->maximumContentOffset());
    // Settling comes before the cell is looked up, so the table can lay out the rows that belong
    // at the new offset.
    ASSERT_TRUE(settle());
    auto last = table->cellForRowAtIndexPath(IndexPath{0, 29});
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->convertRectToView(last->bounds(), window).maxY(), tabs->tabBar()->frame().minY());
}

TEST_F(ScrollViewSafeArea, AdjustmentBehaviourDecidesWhichAxesTakeTheSafeArea) {
    using B = UIScrollViewContentInsetAdjustmentBehavior;
    // Content heights are chosen against the 844 point view: 100 fits inside it and does not
    // scroll vertically, 2000 does. That difference decides the two scrollableAxes cases, while
    // automatic and always take the safe area even with the short content.
    struct Case {
        B behavior;
        CGFloat contentHeight;
        bool adjustsVertically;
    };
    for (const Case& c :
         {Case{B::automatic, 100, true}, Case{B::scrollableAxes, 100, false}, Case{B::scrollableAxes, 2000, true},
          Case{B::never, 2000, false}, Case{B::always, 100, true}}) {
        SCOPED_TRACE(static_cast<long>(c.behavior));
        auto screen = std::make_shared<ScrollingController>();
        // Loading by hand creates the scroll view early, so behaviour, size and inset are in place
        // before the bars' insets arrive.
        screen->loadViewIfNeeded();
        screen->scrollView->setContentInsetAdjustmentBehavior(c.behavior);
        screen->scrollView->setContentSize({390, c.contentHeight});
        // The scroll view's own inset of 10 must survive in both outcomes: it is added to the
        // bar's edge when the safe area is taken and stands alone when it is not.
        screen->scrollView->setContentInset({10, 0, 0, 0});
        window->setRootViewController(UINavigationController::create(screen));
        ASSERT_TRUE(settle());

        const CGFloat barBottom = windowTop() + UINavigationBar::standardHeight;
        auto adjusted = screen->scrollView->adjustedContentInset();
        EXPECT_EQ(adjusted.top, c.adjustsVertically ? 10 + barBottom : 10);
        EXPECT_EQ(adjusted.bottom, c.adjustsVertically ? windowBottom() : 0);
        // Where the safe area is left out, the offset stays at 0 although the top inset is 10;
        // setting contentInset by itself is not expected to move the content.
        EXPECT_EQ(screen->scrollView->contentOffset().y, c.adjustsVertically ? -10 - barBottom : 0);
        EXPECT_EQ(screen->scrollView->changes, c.adjustsVertically ? 2 : 1);  // the inset, then the bars
    }
}

TEST_F(ScrollViewSafeArea, AStripNestedInScrolledContentKeepsItsContentInPlaceUnderTheBar) {
    // A strip of pictures scrolling sideways in a row of a list: content view, then the strip.
    auto screen = std::make_shared<ScrollingController>();
    screen->loadViewIfNeeded();
    screen->scrollView->setContentSize({390, 3000});
    // The strip sits at the top of the row, so its upper edge is at content y 400, the figure used
    // in the offsets below.
    auto row = UIView::create({0, 400, 390, 300});
    auto strip = std::make_shared<InsetCountingScrollView>(CGRect{0, 0, 390, 200});
    // Three pages wide but exactly as tall as the strip, so there is sideways scrolling and no
    // vertical scrolling.
    strip->setContentSize({3 * 390, 200});
    strip->setPagingEnabled(true);
    row->addSubview(strip);
    screen->scrollView->addSubview(row);
    window->setRootViewController(UINavigationController::create(screen));
    ASSERT_TRUE(settle());
    const CGFloat barBottom = windowTop() + UINavigationBar::standardHeight;

    // The row's top passes 30 points under the bar, then comes back out.
    for (const CGFloat under : {30.0, 0.0}) {
        SCOPED_TRACE(under);
        screen->scrollView->setContentOffset({0, 400 + under - barBottom});
        ASSERT_TRUE(settle());
        // Confirms the geometry before the insets are judged. Content y 400 appears at window y
        // 400 minus the offset, which is barBottom - under; for 30 the strip's top 30 points lie
        // beneath the bar.
        ASSERT_EQ(strip->convertRectToView(strip->bounds(), window).minY(), barBottom - under);
        EXPECT_EQ(strip->safeAreaInsets().top, under);
        // The strip reports the overlap as safe area but takes none of it into its adjusted inset.
        // If it did, its pictures would shift downwards while the list scrolls.
        EXPECT_EQ(strip->adjustedContentInset().top, 0);
        EXPECT_EQ(strip->contentOffset(), (CGPoint{0, 0}));
    }
}

TEST_F(ScrollViewSafeArea, AdditionalInsetsAddToTheBarsAndScrolledContentStaysPut) {
    auto screen = std::make_shared<ScrollingController>();
    screen->loadViewIfNeeded();
    auto delegate = std::make_shared<InsetDelegate>();
    // The delegate is attached before the screen enters the window, so the first arrival of the
    // bars' insets is counted as change 1.
    screen->scrollView->setDelegate(delegate);
    screen->scrollView->setContentSize({390, 3000});
    window->setRootViewController(UINavigationController::create(screen));
    ASSERT_TRUE(settle());
    const CGFloat barBottom = windowTop() + UINavigationBar::standardHeight;
    EXPECT_EQ(screen->scrollView->contentOffset().y, -barBottom);
    EXPECT_EQ(delegate->changes, 1);
    // Taken as a baseline, because the number of safe area callbacks during the first appearance
    // is not fixed; just the increase of one afterwards is checked.
    const int safeAreaChanges = screen->safeAreaChanges;
    EXPECT_GE(safeAreaChanges, 1);

    // At rest on the top edge, the content follows a growing inset.
    screen->setAdditionalSafeAreaInsets({20, 0, 0, 0});
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->scrollView->safeAreaInsets().top, barBottom + 20);
    // The offset moves by the same 20 points as the inset, so the content stays against the
    // lowered edge instead of sliding under it.
    EXPECT_EQ(screen->scrollView->contentOffset().y, -barBottom - 20);
    EXPECT_EQ(delegate->changes, 2);
    EXPECT_EQ(screen->safeAreaChanges, safeAreaChanges + 1);

    // Scrolled into the content, it stays where the reader left it.
    screen->scrollView->setContentOffset({0, 500});
    // Dropping the extra 20 points shrinks the inset while the offset is 500, well away from the
    // top edge. The inset and the delegate's count must change, the offset must not.
    screen->setAdditionalSafeAreaInsets({});
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->scrollView->adjustedContentInset().top, barBottom);
    EXPECT_EQ(screen->scrollView->contentOffset().y, 500);
    EXPECT_EQ(delegate->changes, 3);
}

TEST_F(ScrollViewSafeArea, HiddenNavigationBarLeavesOnlyTheWindowsInsets) {
    auto screen = std::make_shared<ScrollingController>();
    auto nav = UINavigationController::create(screen);
    // Hidden before the controller is installed, so the first layout already happens without the
    // bar; showing it later checks that a screen already on display picks up the bar's height.
    nav->setNavigationBarHidden(true, false);
    window->setRootViewController(nav);
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->scrollView->safeAreaInsets().top, windowTop());
    nav->setNavigationBarHidden(false, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->scrollView->safeAreaInsets().top, windowTop() + UINavigationBar::standardHeight);
}

// A screen that lays out to its safe area with constraints, as screens must.
class SafeAreaPinnedController : public UIViewController {
public:
    // Pins a subview to the four edges of the safe area guide, so the subview's frame shows what
    // constraint-based layout makes of the insets.
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        pinned = UIView::create();
        // Otherwise the view's autoresizing mask would add constraints of its own, which would
        // conflict with the four anchors.
        pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
        view()->addSubview(pinned);
        auto guide = view()->safeAreaLayoutGuide();
        NSLayoutConstraint::activateConstraints({
            pinned->topAnchor().constraintEqualTo(guide->topAnchor()),
            pinned->bottomAnchor().constraintEqualTo(guide->bottomAnchor()),
            pinned->leadingAnchor().constraintEqualTo(guide->leadingAnchor()),
            pinned->trailingAnchor().constraintEqualTo(guide->trailingAnchor()),
        });
    }
    UIViewPtr pinned;
};

TEST_F(ScrollViewSafeArea, AScreensSafeAreaEndsAtTheBarsAboveAndBelowIt) {
    // Top: the status bar and a navigation bar; bottom: a tab bar, else the home indicator;
    // for a root, a pushed screen and one in a tab alike, grown by the additional insets.
    struct Case {
        const char* name;
        // Wraps the screen in the containers of the case and returns the outermost controller,
        // which becomes the window's root.
        std::function<std::shared_ptr<UIViewController>(const std::shared_ptr<SafeAreaPinnedController>&)> host;
        bool navigationBar;
        bool tabBar;
        UIEdgeInsets additional;
    };
    // An empty controller lies beneath the screen, so the screen is reached by a push and is not
    // the stack's root.
    auto pushed = [](const std::shared_ptr<SafeAreaPinnedController>& screen) {
        auto nav = UINavigationController::create(std::make_shared<UIViewController>());
        nav->pushViewController(screen, false);
        return nav;
    };
    auto tabbed = [](std::shared_ptr<UIViewController> content) {
        auto tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({std::move(content), std::make_shared<UIViewController>()});
        return tabs;
    };
    // The two flags state which bars are expected to bound the screen. A hidden navigation bar
    // therefore counts as false even though a navigation controller is present.
    const Case cases[] = {
        {"the window's root", [](const auto& screen) { return screen; }, false, false, {}},
        {"a navigation root",
         [](const auto& screen) { return UINavigationController::create(screen); },
         true,
         false,
         {}},
        {"pushed", pushed, true, false, {}},
        {"a tab", [&](const auto& screen) { return tabbed(screen); }, false, true, {}},
        {"pushed in a tab's navigation", [&](const auto& screen) { return tabbed(pushed(screen)); }, true, true, {}},
        {"with additional insets", pushed, true, false, {10, 0, 20, 0}},
        {"under a hidden navigation bar",
         [](const auto& screen) {
             auto nav = UINavigationController::create(screen);
             nav->setNavigationBarHidden(true);
             return nav;
         },
         false,
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<SafeAreaPinnedController>();
        screen->setAdditionalSafeAreaInsets(c.additional);
        auto root = c.host(screen);
        window->setRootViewController(root);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(screen->isViewLoaded());
        auto view = screen->view();
        // Window coordinates are used from here on, so the view has to be in this window before
        // its frame is converted.
        ASSERT_EQ(view->window(), window);

        CGFloat top = windowTop() + (c.navigationBar ? UINavigationBar::standardHeight : 0) + c.additional.top;
        CGFloat bottomEdge = window->bounds().height() - windowBottom();
        // Cases with this flag have the tab controller as root, so the cast succeeds. The tab
        // bar's top edge replaces the window's bottom inset instead of adding to it.
        if (c.tabBar) {
            auto tabs = std::dynamic_pointer_cast<UITabBarController>(root);
            bottomEdge = tabs->tabBar()->convertRectToView(tabs->tabBar()->bounds(), window).minY();
        }
        bottomEdge -= c.additional.bottom;
        auto frame = view->convertRectToView(view->bounds(), window);
        // Insets are relative to the view's own edges, while top and bottomEdge are window
        // positions. Subtracting the frame keeps the check valid whether or not a container makes
        // the view smaller than the window.
        EXPECT_EQ(view->safeAreaInsets().top, top - frame.minY());
        EXPECT_EQ(view->safeAreaInsets().bottom, frame.maxY() - bottomEdge);
        auto pinned = screen->pinned->convertRectToView(screen->pinned->bounds(), window);
        // With additional insets of 10 and 20, this rectangle starts 10 points lower and ends 20
        // points higher than the bars alone would give. It spans the full width, since no case has
        // side insets.
        EXPECT_EQ(pinned, (CGRect{0, top, window->bounds().width(), bottomEdge - top}));
        // The flag is tested as well as the controller, because the hidden bar case has a
        // navigation controller whose bar does not bound the screen.
        if (auto nav = screen->navigationController(); nav && c.navigationBar) {
            EXPECT_EQ(pinned.minY() - c.additional.top,
                      nav->navigationBar()->convertRectToView(nav->navigationBar()->bounds(), window).maxY());
        }
    }
}

}  // namespace
