#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorViewControllers.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/RemoteConfigOverride/QMARemoteConfigOverrideViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMANavigationManager;
using quelmoapp::QMANavigationTabBarController;
using quelmoapp::TabBarItemIndex;
using uikit::UINavigationController;

class NoTabsPage : public uikit::UIViewController {};

class NavigationManager : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        window->makeKeyAndVisible();
        tabs = quelmoapptest::showApplicationTabBar(window);
        ASSERT_TRUE(tabs);
        ASSERT_EQ(tabs->viewControllers().size(), 5u);
    }

    std::shared_ptr<UINavigationController> tab(TabBarItemIndex index) const {
        return std::dynamic_pointer_cast<UINavigationController>(
            tabs->viewControllers().at(static_cast<std::size_t>(quelmoapp::rawValue(index))));
    }
    /// Pushes a second page onto the tab's stack.
    void deepen(TabBarItemIndex index) {
        tab(index)->pushViewController(std::make_shared<uikit::UIViewController>(), false);
        ASSERT_TRUE(uikit::settle());
        ASSERT_EQ(tab(index)->viewControllers().size(), 2u);
    }
    /// Presents a page over the selected tab, as another screen would.
    void presentPage() {
        tabs->selectedViewController()->present(
            UINavigationController::create(std::make_shared<uikit::UIViewController>()), false);
        ASSERT_TRUE(uikit::settle());
        ASSERT_TRUE(tabs->presentedViewController());
    }

    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<QMANavigationTabBarController> tabs;
};

TEST_F(NavigationManager, TheTabBarLoadsWithTheManagerAsItsDelegate) {
    EXPECT_EQ(tabs->delegate(), QMANavigationManager::shared());
    EXPECT_EQ(QMANavigationManager::shared()->controllersCache()->countLimit(), 17);
    EXPECT_EQ(QMANavigationManager::shared()->tabBarViewController(), tabs);
}

TEST_F(NavigationManager, APushActionUnwindsEveryPresentedPageAndOpensTheAlertsTabAtItsFirstPage) {
    (void)QMANavigationManager::shared();
    deepen(TabBarItemIndex::subscriptions);
    presentPage();
    foundation::NotificationCenter::defaultCenter()->post(
        std::string(quelmoapp::kPushNotificationActionSwitchToAlerts));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::subscriptions);
    EXPECT_EQ(tab(TabBarItemIndex::subscriptions)->viewControllers().size(), 1u);
    EXPECT_FALSE(tabs->presentedViewController());
}

TEST_F(NavigationManager, TheWatchlistWithAnActionIsSelectedAtItsFirstPageThenTheActionRunsOnce) {
    deepen(TabBarItemIndex::watchlist);
    auto parameters = std::make_shared<quelmoapp::QMAViewControlerInstantiableParameters>();
    int runs = 0;
    parameters->setAction([&] {
        EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::watchlist) << "the tab comes first";
        EXPECT_EQ(tab(TabBarItemIndex::watchlist)->viewControllers().size(), 1u);
        ++runs;
    });
    QMANavigationManager::shared()->switchToSearchWatchlistViewControllerWith(parameters);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(runs, 1);
}

TEST_F(NavigationManager, ParametersOfAnotherClassAreNoneAndTheirActionNeverRuns) {
    QMANavigationManager::shared()->switchTo<quelmoapp::QMAWatchlistViewController>(
        std::make_shared<foundation::NSObject>());
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::watchlist);
}

TEST_F(NavigationManager, ASwitchWhileAPageIsPresentedHappensAtOnceAndDismissesWithoutAnimation) {
    presentPage();
    QMANavigationManager::shared()->switchToSearchSubscriptionsViewControllerWith(nullptr);
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::subscriptions) << "the switch does not wait";
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(tabs->presentedViewController());
}

TEST_F(NavigationManager, TheOverrideScreensOpenAsCardsInTheContainerWithAnEmptyTitle) {
    auto& manager = *QMANavigationManager::shared();
    auto check = [&](auto* screen, const char* name) {
        using Screen = std::remove_pointer_t<decltype(screen)>;
        SCOPED_TRACE(name);
        manager.switchTo<Screen>();
        ASSERT_TRUE(uikit::settle());
        auto presented = std::dynamic_pointer_cast<UINavigationController>(tabs->presentedViewController());
        ASSERT_TRUE(presented);
        EXPECT_EQ(presented->modalPresentationStyle(), uikit::UIModalPresentationStyle::custom);
        auto container = manager.modalContainer();
        ASSERT_TRUE(container);
        EXPECT_EQ(container->title().value_or(""), "");
        EXPECT_TRUE(std::dynamic_pointer_cast<Screen>(container->embeddedViewController()));
        tabs->dismiss(false);
        ASSERT_TRUE(uikit::settle());
    };
    check(static_cast<quelmoapp::QMARemoteConfigOverrideViewController*>(nullptr), "remote overrides");
    check(static_cast<quelmoapp::LocalConfigOverrideViewController*>(nullptr), "local overrides");
}

TEST_F(NavigationManager, TheCalculatorOpensInTheContainerTitledAndTheCompletionRunsOnceAfterIt) {
    auto& manager = *QMANavigationManager::shared();
    int completions = 0;
    manager.setCompletion([&] { ++completions; });
    manager.switchToSearchWatchlistViewControllerWith(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(completions, 0) << "a tab switch leaves the completion for the next presentation";
    ASSERT_TRUE(manager.completion());

    manager.switchTo<qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController>();
    ASSERT_TRUE(uikit::settle());
    auto presented = std::dynamic_pointer_cast<UINavigationController>(tabs->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(presented->isNavigationBarHidden());
    auto container = manager.modalContainer();
    ASSERT_TRUE(container);
    EXPECT_EQ(presented->viewControllers().front(), container);
    EXPECT_EQ(container->title(), foundation::NSLocalizedString("affordabilityCalculator.form.container.title"));
    auto stack = std::dynamic_pointer_cast<UINavigationController>(container->embeddedViewController());
    ASSERT_TRUE(stack);
    ASSERT_FALSE(stack->viewControllers().empty());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController>(
            stack->viewControllers().front()));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(manager.completion());

    manager.switchToSearchSubscriptionsViewControllerWith(nullptr);
    EXPECT_FALSE(manager.modalContainer()) << "every switch forgets the last container";
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(completions, 1);
}

TEST_F(NavigationManager, TheCalculatorsPagesOpenInsideTheContainerWithAWayBackAndItReopensAtItsForm) {
    using Calculator = qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController;
    auto& manager = *QMANavigationManager::shared();
    const auto formTitle = foundation::NSLocalizedString("affordabilityCalculator.form.container.title");
    const std::pair<const char*, void (Calculator::*)()> pages[] = {
        {"info", &Calculator::prepareToShowCalculatorInfo},
        {"result", &Calculator::prepareToShowCalculatorResult},
    };
    for (const auto& [name, show] : pages) {
        SCOPED_TRACE(name);
        manager.switchTo<Calculator>();
        ASSERT_TRUE(uikit::settle());
        auto card = std::dynamic_pointer_cast<UINavigationController>(tabs->presentedViewController());
        auto container = manager.modalContainer();
        ASSERT_TRUE(card && container);
        auto stack = std::dynamic_pointer_cast<UINavigationController>(container->embeddedViewController());
        ASSERT_TRUE(stack);
        ASSERT_EQ(stack->viewControllers().size(), 1u) << "the calculator opens at its form";
        auto calculator = std::dynamic_pointer_cast<Calculator>(stack->topViewController());
        ASSERT_TRUE(calculator);
        auto back = container->backButton.lock();
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isHidden()) << "the form offers the close button only";

        ((*calculator).*show)();
        ASSERT_TRUE(uikit::settle());
        EXPECT_EQ(card->topViewController(), container) << "the card's stack, whose bar is hidden, keeps the container";
        EXPECT_EQ(stack->viewControllers().size(), 2u);
        EXPECT_FALSE(back->isHidden()) << "the pushed page has a way back";
        EXPECT_FALSE(stack->topViewController()->view()->isHidden());
        EXPECT_TRUE(stack->topViewController()->view()->window()) << "the pushed page shows in the container";

        // The first page goes back; the second leaves its page pushed and is closed, and the calculator
        // opens at its form again.
        if (std::string_view(name) == "info") {
            back->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
            ASSERT_TRUE(uikit::settle());
            EXPECT_EQ(stack->topViewController(), calculator);
            EXPECT_TRUE(back->isHidden());
            EXPECT_EQ(container->title(), formTitle);
        }
        auto close = container->closeButton.lock();
        ASSERT_TRUE(close);
        close->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
        ASSERT_TRUE(uikit::settle());
        EXPECT_FALSE(tabs->presentedViewController());
    }
    manager.switchTo<Calculator>();
    ASSERT_TRUE(uikit::settle());
    auto container = manager.modalContainer();
    ASSERT_TRUE(container);
    auto stack = std::dynamic_pointer_cast<UINavigationController>(container->embeddedViewController());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->viewControllers().size(), 1u) << "closed on its result, the calculator reopens at its form";
    EXPECT_EQ(container->title(), formTitle);
}

TEST_F(NavigationManager, TheLegacySearchPageIsPresentedOnItsOwnWithoutSelectingATab) {
    quelmoapp::setSelectedTabBarIndex(*tabs, TabBarItemIndex::insert);
    auto& manager = *QMANavigationManager::shared();
    manager.switchToSearchController();
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::insert);
    auto presented = std::dynamic_pointer_cast<UINavigationController>(tabs->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<quelmoapp::QMASearchViewController>(presented->viewControllers().front()));
    EXPECT_NE(presented->viewControllers().front(), tab(TabBarItemIndex::search)->viewControllers().front())
        << "the search tab keeps its own page";
    EXPECT_EQ(tab(TabBarItemIndex::search)->viewControllers().size(), 1u);
    EXPECT_FALSE(manager.modalContainer());
}

TEST_F(NavigationManager, SelectingTheAlertsTabPopsItsStackAndOtherTabsKeepTheirs) {
    deepen(TabBarItemIndex::subscriptions);
    deepen(TabBarItemIndex::watchlist);
    auto& manager = *QMANavigationManager::shared();
    quelmoapp::setSelectedTabBarIndex(*tabs, TabBarItemIndex::watchlist);
    manager.tabBarControllerDidSelect(*tabs, tabs->selectedViewController());
    EXPECT_EQ(tab(TabBarItemIndex::watchlist)->viewControllers().size(), 2u);
    quelmoapp::setSelectedTabBarIndex(*tabs, TabBarItemIndex::subscriptions);
    manager.tabBarControllerDidSelect(*tabs, tabs->selectedViewController());
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tab(TabBarItemIndex::subscriptions)->viewControllers().size(), 1u);
    EXPECT_TRUE(manager.tabBarControllerShouldSelect(*tabs, tabs->selectedViewController()));
}

TEST_F(NavigationManager, TheSelectedTabBarIndexReadsAndSetsTheSelectedIndex) {
    for (auto index : QMANavigationTabBarController::allTabBarItemIndexes) {
        quelmoapp::setSelectedTabBarIndex(*tabs, index);
        EXPECT_EQ(tabs->selectedIndex(), static_cast<std::size_t>(quelmoapp::rawValue(index)));
        EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), index);
    }
    uikit::UITabBarController empty;
    EXPECT_FALSE(quelmoapp::selectedTabBarIndex(empty)) << "no tabs, no selection";
}

TEST_F(NavigationManager, OnAPhoneATabIsFoundByItsPageClassAndSelectedOnlyWhenAsked) {
    deepen(TabBarItemIndex::watchlist);
    const auto& watchlist = quelmoapp::viewControllerClass<quelmoapp::QMAWatchlistViewController>();
    auto page = tabs->controllerInstance(watchlist, false);
    EXPECT_EQ(page, tab(TabBarItemIndex::watchlist)->viewControllers().front());
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::search);
    EXPECT_EQ(tab(TabBarItemIndex::watchlist)->viewControllers().size(), 2u);

    EXPECT_EQ(tabs->controllerInstance(watchlist, true), page);
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::watchlist);
    EXPECT_EQ(tab(TabBarItemIndex::watchlist)->viewControllers().size(), 1u);

    EXPECT_FALSE(tabs->controllerInstance(quelmoapp::viewControllerClass<NoTabsPage>(), true))
        << "a class no tab holds gives no page";
}

TEST_F(NavigationManager, OnATabletATabWithoutTheMapSearchContainerGivesNoPageButIsSelected) {
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    const auto& alerts = quelmoapp::viewControllerClass<quelmoapp::AlertsViewController>();
    EXPECT_FALSE(tabs->controllerInstance(alerts, false));
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::search);
    EXPECT_FALSE(tabs->controllerInstance(alerts, true));
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::subscriptions);
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::phone);
}

TEST_F(NavigationManager, TheBrowserIsANewOneAtEverySwitchInAContainerWithAnEmptyTitle) {
    auto& manager = *QMANavigationManager::shared();
    std::shared_ptr<uikit::UIViewController> first;
    for (int round = 0; round < 2; ++round) {
        manager.switchTo<qmuiviewcontrollers::QMUIVCBrowserViewController>();
        ASSERT_TRUE(uikit::settle());
        auto container = manager.modalContainer();
        ASSERT_TRUE(container) << round;
        EXPECT_EQ(container->title().value_or(""), "");
        auto browser = container->embeddedViewController();
        ASSERT_TRUE(std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCBrowserViewController>(browser));
        if (round == 0) {
            first = browser;
        } else {
            EXPECT_NE(browser, first) << "every switch makes a new browser";
        }
        container->closeButton.lock()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
        ASSERT_TRUE(uikit::settle());
        EXPECT_FALSE(tabs->presentedViewController());
    }
}

TEST_F(NavigationManager, TheShareSheetIsPresentedOnTheSelectedTabWithoutContainerOrCompletion) {
    auto& manager = *QMANavigationManager::shared();
    int completions = 0;
    manager.setCompletion([&] { ++completions; });
    manager.switchTo<quelmoapp::QMAShareAppUIActivityViewController>();
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(std::dynamic_pointer_cast<uikit::UIActivityViewController>(tabs->presentedViewController()));
    EXPECT_FALSE(manager.modalContainer());
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(manager.completion());
}

TEST_F(NavigationManager, OnAPhoneTheLegacySearchLookupGivesTheStartScreenOfTheSearchTab) {
    auto controllers = tabs->viewControllers();
    controllers[0] = quelmoapp::SearchHostingController::instance();
    tabs->setViewControllers(controllers);
    quelmoapp::setSelectedTabBarIndex(*tabs, TabBarItemIndex::more);
    ASSERT_TRUE(uikit::settle());
    const auto& legacy = quelmoapp::viewControllerClass<quelmoapp::QMASearchViewController>();
    auto page = tabs->controllerInstance(legacy, false);
    EXPECT_TRUE(std::dynamic_pointer_cast<quelmoapp::SearchHostingController>(page));
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::more);
    EXPECT_EQ(tabs->controllerInstance(legacy, true), page);
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::search);

    // The start screen is a tab page: the switch selects the search tab.
    quelmoapp::setSelectedTabBarIndex(*tabs, TabBarItemIndex::insert);
    QMANavigationManager::shared()->switchToSearchViewControllerWith(
        std::make_shared<quelmoapp::QMAViewControlerInstantiableParameters>());
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::search);
    EXPECT_TRUE(page->isViewLoaded());
}

TEST_F(NavigationManager, APageIsFoundByClassNameInTheTabsElseInTheCacheButNeverMade) {
    auto& manager = *QMANavigationManager::shared();
    const auto& calculator =
        quelmoapp::viewControllerClass<qmuiviewcontrollers::QMUIVCAffordabilityCalculatorFormContainerViewController>();
    auto made = manager.viewControler(calculator);
    ASSERT_TRUE(made);
    EXPECT_EQ(manager.viewControler(calculator), made) << "the cache keeps the page";
    EXPECT_FALSE(manager.viewControllerForClass(calculator.name)) << "with the tabs as root only the tabs answer";

    const auto& alerts = quelmoapp::viewControllerClass<quelmoapp::AlertsViewController>();
    EXPECT_EQ(manager.viewControllerForClass(alerts.name),
              tab(TabBarItemIndex::subscriptions)->viewControllers().front());
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::search) << "looking up never switches";
    EXPECT_FALSE(manager.viewControllerForClass("NoSuchPage"));

    window->setRootViewController(std::make_shared<uikit::UIViewController>());
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(manager.viewControllerForClass(calculator.name), made) << "without the tabs the cache answers";
    EXPECT_FALSE(manager.viewControllerForClass("NoSuchPage"));
}

}  // namespace

namespace {

TEST_F(NavigationManager, TheStartScreenLookupFindsTheLegacySearchPageOfTheSearchTab) {
    quelmoapptest::useApplicationMainBundle();
    auto controllers = tabs->viewControllers();
    controllers[0] = quelmoapp::QMASearchViewController::instance();
    tabs->setViewControllers(controllers);
    quelmoapp::setSelectedTabBarIndex(*tabs, TabBarItemIndex::more);
    ASSERT_TRUE(uikit::settle());
    auto page = tabs->controllerInstance(quelmoapp::viewControllerClass<quelmoapp::SearchHostingController>(), true);
    EXPECT_TRUE(std::dynamic_pointer_cast<quelmoapp::QMASearchViewController>(page))
        << "the repeat-last-search shortcut reaches the search tab whichever page it holds";
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::search);
}

}  // namespace
