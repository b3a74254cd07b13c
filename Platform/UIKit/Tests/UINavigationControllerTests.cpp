#include <gtest/gtest.h>

#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/Tests/UIViewControllerTestSupport.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UITabBarController.hpp"

namespace {

using namespace uikit;
using uikit::test::CallLog;
using uikit::test::recording;
using uikit::test::UIKitTest;

class NavigationLogDelegate : public UINavigationControllerDelegate {
public:
    explicit NavigationLogDelegate(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    void navigationControllerWillShow(UINavigationController&, const UIViewControllerPtr& vc, bool) override {
        log_->push_back("nav.willShow " + static_cast<uikit::test::RecordingController&>(*vc).name());
    }
    void navigationControllerDidShow(UINavigationController&, const UIViewControllerPtr& vc, bool) override {
        log_->push_back("nav.didShow " + static_cast<uikit::test::RecordingController&>(*vc).name());
    }

private:
    std::shared_ptr<CallLog> log_;
};

class ViewControllerLifecycle : public UIKitTest {
protected:
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
};

TEST_F(ViewControllerLifecycle, ViewLoadsOnFirstUseOnly) {
    auto a = recording("A", log);
    EXPECT_FALSE(a->isViewLoaded());
    auto first = a->view();
    EXPECT_EQ(a->view(), first);
    EXPECT_EQ(*log, CallLog{"A.viewDidLoad"});
    EXPECT_EQ(first->nextResponder(), a);
}

TEST_F(ViewControllerLifecycle, ChildOfAnAppearedParentAppearsWhenItsViewJoinsTheWindow) {
    auto parent = recording("P", log);
    window->setRootViewController(parent);
    auto child = recording("C", log);
    parent->addChild(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent);
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParent();
    EXPECT_EQ(*log, (CallLog{"P.viewDidLoad", "P.willAppear", "P.didAppear", "C.willMoveToParent", "C.viewDidLoad",
                             "C.willAppear", "C.didAppear", "C.didMoveToParent", "C.willMoveToNil", "C.willDisappear",
                             "C.didDisappear", "C.didMoveToNil"}));
    EXPECT_TRUE(parent->children().empty());
}

TEST_F(ViewControllerLifecycle, ParentsGetTheAppearanceCallsBeforeTheirChildren) {
    auto parent = recording("P", log);
    auto child = recording("C", log);
    parent->addChild(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent);
    log->clear();
    window->setRootViewController(parent);
    window->setRootViewController(nullptr);
    EXPECT_EQ(*log, (CallLog{"P.willAppear", "C.willAppear", "P.didAppear", "C.didAppear", "P.willDisappear",
                             "C.willDisappear", "P.didDisappear", "C.didDisappear"}));
}

class Navigation : public ViewControllerLifecycle {
protected:
    void SetUp() override {
        ViewControllerLifecycle::SetUp();
        a = recording("A", log);
        a->recordFlags = true;
        nav = UINavigationController::create(a);
        navDelegate = std::make_shared<NavigationLogDelegate>(log);
        nav->setDelegate(navDelegate);
        window->setRootViewController(nav);
        ASSERT_TRUE(settle());
        log->clear();
    }
    std::shared_ptr<uikit::test::RecordingController> push(const std::string& name, bool animated = true) {
        auto vc = recording(name, log);
        vc->recordFlags = true;
        nav->pushViewController(vc, animated);
        return vc;
    }
    std::shared_ptr<uikit::test::RecordingController> a;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<NavigationLogDelegate> navDelegate;
};

TEST_F(Navigation, PushChangesTheStackAtOnceAndFinishesOnTheClock) {
    auto b = push("B");
    EXPECT_EQ(nav->viewControllers(), (std::vector<UIViewControllerPtr>{a, b}));
    EXPECT_EQ(nav->topViewController(), b);
    const CallLog atOnce{"B.willMoveToParent", "B.viewDidLoad movingTo", "nav.willShow B", "A.willDisappear",
                         "B.willAppear movingTo"};
    EXPECT_EQ(*log, atOnce);
    clock->advance(0.349);
    EXPECT_EQ(*log, atOnce);  // nothing after will-appear before the slide has ended
    ASSERT_TRUE(settle());
    CallLog all = atOnce;
    for (const char* call : {"A.didDisappear", "B.didAppear movingTo", "B.didMoveToParent", "nav.didShow B"}) {
        all.push_back(call);
    }
    EXPECT_EQ(*log, all);
    EXPECT_FALSE(b->isMovingToParentViewController());
    EXPECT_EQ(b->view()->superview(), nav->view());
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(b->view()->frame(), nav->view()->bounds());
}

TEST_F(Navigation, PopOrderAndThePoppedControllerIsReleased) {
    std::weak_ptr<UIViewController> weakB;
    {
        auto b = push("B");
        weakB = b;
    }
    ASSERT_TRUE(settle());
    log->clear();
    auto popped = nav->popViewController(true);
    EXPECT_EQ(popped, weakB.lock());
    EXPECT_EQ(nav->viewControllers(), std::vector<UIViewControllerPtr>{a});
    popped.reset();
    ASSERT_TRUE(settle());
    EXPECT_EQ(*log, (CallLog{"B.willMoveToNil", "nav.willShow A", "B.willDisappear movingFrom", "A.willAppear",
                             "B.didDisappear movingFrom", "A.didAppear", "B.didMoveToNil", "nav.didShow A"}));
    EXPECT_TRUE(weakB.expired());
    EXPECT_EQ(nav->popViewController(true), nullptr);  // the root stays
}

TEST_F(Navigation, CallsDuringATransitionWaitForIt) {
    auto b = push("B");
    auto c = push("C");
    EXPECT_EQ(nav->viewControllers().size(), 2u);  // C waits for B's slide
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->viewControllers(), (std::vector<UIViewControllerPtr>{a, b, c}));
    EXPECT_TRUE(c->isAppeared());
    EXPECT_FALSE(b->isAppeared());
}

TEST_F(Navigation, PopToRootReleasesEveryPoppedControllerAndSetViewControllersReplacesTheStack) {
    std::weak_ptr<UIViewController> weakB, weakC;
    {
        auto b = push("B", false);
        auto c = push("C", false);
        weakB = b;
        weakC = c;
        auto popped = nav->popToRootViewController(true);
        EXPECT_EQ(popped, (std::vector<UIViewControllerPtr>{b, c}));
    }
    ASSERT_TRUE(settle());
    EXPECT_TRUE(weakB.expired());
    EXPECT_TRUE(weakC.expired());
    EXPECT_TRUE(a->isAppeared());

    auto x = recording("X", log);
    auto y = recording("Y", log);
    std::weak_ptr<UIViewController> weakA = a;
    nav->setViewControllers({x, y}, false);
    a.reset();
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->viewControllers(), (std::vector<UIViewControllerPtr>{x, y}));
    EXPECT_TRUE(y->isAppeared());
    EXPECT_FALSE(x->isViewLoaded());  // controllers below the top load when shown
    EXPECT_TRUE(weakA.expired());
    EXPECT_EQ(x->navigationController(), nav);
}

TEST_F(Navigation, InteractivePopCancelledRestoresTheStackAndFinishedPops) {
    auto b = push("B");
    ASSERT_TRUE(settle());
    log->clear();
    ASSERT_TRUE(nav->beginInteractivePop());
    nav->updateInteractivePop(0.3);
    EXPECT_EQ(nav->viewControllers(), std::vector<UIViewControllerPtr>{a});
    nav->endInteractivePop(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->viewControllers(), (std::vector<UIViewControllerPtr>{a, b}));
    EXPECT_TRUE(b->isAppeared());
    EXPECT_FALSE(a->isAppeared());
    EXPECT_EQ(b->view()->frame(), nav->view()->bounds());
    EXPECT_EQ(*log, (CallLog{"B.willMoveToNil", "nav.willShow A", "B.willDisappear movingFrom", "A.willAppear",
                             "A.willDisappear", "A.didDisappear", "B.willAppear", "B.didAppear", "B.didMoveToParent"}));

    ASSERT_TRUE(nav->beginInteractivePop());
    nav->updateInteractivePop(0.7);
    nav->endInteractivePop(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->viewControllers(), std::vector<UIViewControllerPtr>{a});
    EXPECT_TRUE(a->isAppeared());
    EXPECT_FALSE(nav->beginInteractivePop());  // nothing left to pop
}

TEST_F(Navigation, EdgeSwipesPastHalfTheWidthPopAndShortOnesSnapBack) {
    std::weak_ptr<UIViewController> weakB;
    {
        auto b = push("B", false);
        weakB = b;
    }
    ASSERT_TRUE(settle());
    UIEventDriver events(window);
    events.edgeSwipe(UIRectEdgeLeft, 100, 0.5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(weakB.lock()->isAppeared());
    events.edgeSwipe(UIRectEdgeLeft, 300, 0.5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->viewControllers(), std::vector<UIViewControllerPtr>{a});
    EXPECT_TRUE(a->isAppeared());
    EXPECT_TRUE(weakB.expired());
}

TEST_F(Navigation, TheStatusBarFollowsTheTopControllerAndFullScreenPresentations) {
    class Styled : public uikit::test::RecordingController {
    public:
        Styled(std::string name, std::shared_ptr<CallLog> log, UIStatusBarStyle style)
            : RecordingController(std::move(name), std::move(log)), style_(style) {}
        UIStatusBarStyle preferredStatusBarStyle() const override { return style_; }

    private:
        UIStatusBarStyle style_;
    };
    auto light = std::make_shared<Styled>("Light", log, UIStatusBarStyle::lightContent);
    nav->pushViewController(light, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->statusBarStyleController(), light);
    auto sheet = std::make_shared<Styled>("Sheet", log, UIStatusBarStyle::darkContent);
    nav->present(sheet, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->statusBarStyleController(), light);  // a sheet leaves the status bar alone
    nav->dismiss(false);
    ASSERT_TRUE(settle());
    sheet->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    nav->present(sheet, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->statusBarStyleController(), sheet);
}

TEST_F(Navigation, AlongsideAnimationsRunWithTheTransitionAndCompleteAfterIt) {
    auto b = push("B");
    auto coordinator = b->transitionCoordinator();
    ASSERT_NE(coordinator, nullptr);
    bool completed = false;
    auto marker = UIView::create({0, 0, 10, 10});
    window->addSubview(marker);
    coordinator->animateAlongsideTransition(
        [&](UIViewControllerTransitionCoordinator&) { marker->setAlpha(0); },
        [&](UIViewControllerTransitionCoordinator& c) { completed = !c.isCancelled(); });
    clock->advance(UIKitTimings::pushPop / 2);
    EXPECT_GT(marker->layer()->presentation()->opacity(), 0);
    EXPECT_FALSE(completed);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(completed);
    EXPECT_EQ(b->transitionCoordinator(), nullptr);
}

TEST_F(Navigation, BackButtonTitlesFollowTheDisplayModes) {
    a->navigationItem()->setTitle("Results");
    auto b = push("B", false);
    auto bar = nav->navigationBar();
    struct Case {
        UINavigationItemBackButtonDisplayMode mode;
        std::optional<std::string> backTitle;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {UINavigationItemBackButtonDisplayMode::defaultMode, std::nullopt, "Results"},
        {UINavigationItemBackButtonDisplayMode::defaultMode, "List", "List"},
        {UINavigationItemBackButtonDisplayMode::generic, "List", "Back"},
        {UINavigationItemBackButtonDisplayMode::minimal, "List", ""},
    };
    for (const auto& c : cases) {
        a->navigationItem()->setBackButtonDisplayMode(c.mode);
        a->navigationItem()->setBackButtonTitle(c.backTitle);
        EXPECT_EQ(bar->displayedBackButtonTitle(), c.expected);
    }
    b->navigationItem()->setHidesBackButton(true);
    EXPECT_EQ(bar->displayedBackButtonTitle(), std::nullopt);
    auto titleView = UIView::create({0, 0, 120, 30});
    b->navigationItem()->setTitleView(titleView);
    b->navigationItem()->setTitle("Hidden behind the title view");
    EXPECT_EQ(bar->displayedTitleView(), titleView);
    EXPECT_EQ(bar->displayedTitle(), std::nullopt);
}

TEST_F(Navigation, TheEditButtonItemTogglesEditingFromTheBar) {
    class Editable : public uikit::test::RecordingController {
    public:
        using RecordingController::RecordingController;
        void setEditing(bool editing, bool animated) override {
            UIViewController::setEditing(editing, animated);
            record(editing ? "editing" : "done");
        }
    };
    auto editable = std::make_shared<Editable>("E", log);
    editable->navigationItem()->setRightBarButtonItem(editable->editButtonItem());
    nav->pushViewController(editable, false);
    ASSERT_TRUE(settle());
    log->clear();
    UIScreenDriver screen(window);
    EXPECT_TRUE(screen.tapLabel("Edit"));
    EXPECT_TRUE(editable->isEditing());
    EXPECT_EQ(editable->editButtonItem()->title(), "Done");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(screen.tapLabel("Done"));
    EXPECT_EQ(*log, (CallLog{"E.editing", "E.done"}));
}

TEST_F(Navigation, ALargeTitleStandsBoldAtTheLeadingMarginUnderTheStandardRow) {
    auto bar = nav->navigationBar();
    bar->setPrefersLargeTitles(true);
    auto page = push("Angebot", false);
    page->setTitle(std::string("Angebot"));
    ASSERT_TRUE(settle());
    bar->layoutIfNeeded();
    auto large = bar->largeTitleLabel();
    ASSERT_TRUE(large);
    EXPECT_EQ(large->text(), "Angebot");
    EXPECT_EQ(large->frame().minX(), 16);
    EXPECT_EQ(large->frame().minY(), UINavigationBar::standardHeight);
    EXPECT_EQ(large->font()->pointSize(), 34);
    for (const auto& sub : bar->subviews()) {
        auto label = std::dynamic_pointer_cast<UILabel>(sub);
        if (!label || label == large || label->text() != "Angebot") continue;
        EXPECT_TRUE(label->isHidden()) << "no second title";
    }

    UINavigationBarAppearance styled;
    styled.largeTitleTextAttributes[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(30);
    bar->setStandardAppearance(styled);
    bar->setScrollEdgeAppearance(styled);
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->largeTitleLabel()->font()->pointSize(), 30) << "the appearance's large-title font";

    page->navigationItem()->setLargeTitleDisplayMode(UINavigationItemLargeTitleDisplayMode::never);
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    EXPECT_FALSE(bar->largeTitleLabel());
}

TEST_F(Navigation, LargeTitlesAndBarAppearances) {
    auto bar = nav->navigationBar();
    EXPECT_EQ(bar->preferredHeight(), 44);
    bar->setPrefersLargeTitles(true);
    EXPECT_TRUE(bar->showsLargeTitle());
    EXPECT_EQ(bar->preferredHeight(), 96);
    auto b = push("B", false);
    b->navigationItem()->setLargeTitleDisplayMode(UINavigationItemLargeTitleDisplayMode::never);
    EXPECT_FALSE(bar->showsLargeTitle());
    ASSERT_TRUE(settle());
    EXPECT_EQ(bar->frame(), (CGRect{0, 47, 390, 44}));  // below the status bar

    UINavigationBarAppearance standard;
    standard.configureWithOpaqueBackground();
    standard.backgroundColor = UIColor::redColor();
    UINavigationBarAppearance edge;
    edge.configureWithTransparentBackground();
    bar->setStandardAppearance(standard);
    bar->setScrollEdgeAppearance(edge);
    bar->setContentAtScrollEdge(true);
    EXPECT_EQ(bar->effectiveAppearance().background, UIBarAppearanceBackground::transparent);
    bar->setContentAtScrollEdge(false);
    EXPECT_EQ(bar->effectiveAppearance().backgroundColor, UIColor::redColor());
    UINavigationBarAppearance itemOwn;
    itemOwn.backgroundColor = UIColor::blueColor();
    b->navigationItem()->setStandardAppearance(itemOwn);
    EXPECT_EQ(bar->effectiveAppearance().backgroundColor, UIColor::blueColor());
}

TEST_F(Navigation, NewBarsStartFromTheAppearanceProxy) {
    UINavigationBarAppearance proxyLook;
    proxyLook.configureWithOpaqueBackground();
    proxyLook.backgroundColor = UIColor::greenColor();
    UINavigationBar::appearance().standardAppearance = proxyLook;
    UINavigationBar::appearance().tintColor = UIColor::orangeColor();
    auto fresh = UINavigationController::create(recording("R", log));
    EXPECT_EQ(fresh->navigationBar()->standardAppearance().backgroundColor, UIColor::greenColor());
    EXPECT_EQ(fresh->navigationBar()->tintColor(), UIColor::orangeColor());
    UINavigationBar::appearance() = UINavigationBarAppearanceProxy{};
}

class TabLogDelegate : public UITabBarControllerDelegate {
public:
    explicit TabLogDelegate(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    bool tabBarControllerShouldSelect(UITabBarController&, const UIViewControllerPtr&) override {
        log_->push_back("tab.shouldSelect");
        return allow;
    }
    void tabBarControllerDidSelect(UITabBarController&, const UIViewControllerPtr&) override {
        log_->push_back("tab.didSelect");
    }
    bool allow = true;

private:
    std::shared_ptr<CallLog> log_;
};

TEST_F(ViewControllerLifecycle, TabsSelectOnTapsAndRetappingPopsToTheRoot) {
    auto first = recording("First", log);
    auto second = recording("Second", log);
    auto nav = UINavigationController::create(first);
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({nav, second});
    auto delegate = std::make_shared<TabLogDelegate>(log);
    tabs->setDelegate(delegate);
    window->setRootViewController(tabs);
    ASSERT_TRUE(settle());
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(tabs->tabBar()->frame(), (CGRect{0, 844 - 83, 390, 83}));
    log->clear();

    tabs->tabBar()->tapItemAtIndex(1);
    EXPECT_EQ(*log, (CallLog{"tab.shouldSelect", "First.willDisappear", "Second.viewDidLoad", "Second.willAppear",
                             "First.didDisappear", "Second.didAppear", "tab.didSelect"}));
    log->clear();
    tabs->setSelectedIndex(0);  // code selection asks nobody
    EXPECT_EQ(*log, (CallLog{"Second.willDisappear", "First.willAppear", "Second.didDisappear", "First.didAppear"}));

    std::weak_ptr<UIViewController> pushed;
    {
        auto deeper = recording("Deeper", log);
        pushed = deeper;
        nav->pushViewController(deeper, false);
    }
    ASSERT_TRUE(settle());
    tabs->tabBar()->tapItemAtIndex(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->viewControllers(), std::vector<UIViewControllerPtr>{first});
    EXPECT_TRUE(pushed.expired());

    delegate->allow = false;
    log->clear();
    tabs->tabBar()->tapItemAtIndex(1);
    EXPECT_EQ(*log, CallLog{"tab.shouldSelect"});
    EXPECT_EQ(tabs->selectedIndex(), 0u);

    second->tabBarItem()->setBadgeValue("3");
    EXPECT_EQ(tabs->tabBar()->items()[1]->badgeValue(), "3");
    second->tabBarItem()->setEnabled(false);
    delegate->allow = true;
    log->clear();
    tabs->tabBar()->tapItemAtIndex(1);
    EXPECT_TRUE(log->empty());
}

TEST_F(ViewControllerLifecycle, APageThatHidesTheBottomBarHidesTheTabBarWhileItIsInTheStack) {
    auto list = recording("List", log);
    auto nav = UINavigationController::create(list);
    auto other = recording("Other", log);
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({nav, other});
    window->setRootViewController(tabs);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(tabs->tabBar()->isHidden());

    auto detail = recording("Detail", log);
    detail->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(detail, true);
    EXPECT_TRUE(tabs->tabBar()->isHidden());  // it leaves with the push, not after it
    ASSERT_TRUE(settle());
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // A page pushed above it keeps the bar hidden.
    nav->pushViewController(recording("Gallery", log), true);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    nav->popViewController(true);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(tabs->tabBar()->isHidden());

    // Switching tabs shows the bar for a stack without such a page, and back hides it.
    tabs->setSelectedIndex(1);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    tabs->setSelectedIndex(0);
    EXPECT_TRUE(tabs->tabBar()->isHidden());

    nav->popViewController(true);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(tabs->tabBar()->isHidden());

    // A cancelled interactive pop leaves the page, and the hidden bar, in place.
    nav->pushViewController(detail, false);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    UIEventDriver events(window);
    events.edgeSwipe(UIRectEdgeLeft, 100, 0.5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
}

TEST_F(ViewControllerLifecycle, TheScreenDriverGoesBackAndSwitchesTabsByLabel) {
    auto results = recording("Results", log);
    results->setTitle("Results");
    auto nav = UINavigationController::create(results);
    nav->tabBarItem()->setTitle("Search");
    auto watchlist = recording("Watchlist", log);
    watchlist->tabBarItem()->setTitle("Watchlist");
    watchlist->tabBarItem()->setBadgeValue("2");
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({nav, watchlist});
    window->setRootViewController(tabs);
    nav->pushViewController(recording("Listing", log), true);
    ASSERT_TRUE(settle());
    UIScreenDriver screen(window);
    auto badge = screen.elementWithLabel("Watchlist");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->value, "2");
    EXPECT_TRUE(screen.tapLabel("Results"));  // the back button names the controller below
    ASSERT_TRUE(settle());
    EXPECT_EQ(nav->viewControllers(), std::vector<UIViewControllerPtr>{results});
    EXPECT_FALSE(nav->navigationBar()->backButton());
    EXPECT_TRUE(screen.tapLabel("Watchlist"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(tabs->selectedViewController(), watchlist);
}

}  // namespace
