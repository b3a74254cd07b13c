#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Categories/UIViewController+ScrollEdgeColor.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Alerts/AlertsViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMAConfigurationTabBarService.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/QMAWatchlistViewController.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMANavigationTabBarController;
using quelmoapp::TabBarItemIndex;
using quelmoapp::viewControllerClass;
using uikit::UIImage;
using uikit::UIImageSymbolConfiguration;
using uikit::UIImageSymbolWeight;

void registerBrandFontsForTabBarTests() {
    for (const char* file : {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"}) {
        (void)coretext::CTFontManagerRegisterFontsForURL(coretext::bundledFontURL(file),
                                                         coretext::CTFontManagerScope::process);
    }
}

class TabBar : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        registerBrandFontsForTabBarTests();
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        window->makeKeyAndVisible();
    }

    /// The storyboard's tab bar controller, its view loaded (the tabs built), not yet shown.
    std::shared_ptr<QMANavigationTabBarController> loadTabs() {
        quelmoapp::registerQMANavigationTabBarStoryboard();
        auto storyboard =
            uikit::UIStoryboard::storyboardWithName(std::string(quelmoapp::QMANavigationTabBarStoryboardName), nullptr);
        auto tabs =
            std::dynamic_pointer_cast<QMANavigationTabBarController>(storyboard->instantiateInitialViewController());
        if (tabs) tabs->loadViewIfNeeded();
        return tabs;
    }
    void show(const std::shared_ptr<QMANavigationTabBarController>& tabs) {
        window->setRootViewController(tabs);
        ASSERT_TRUE(uikit::settle());
    }

    static UIImageSymbolConfiguration symbol(UIImageSymbolWeight weight) {
        return UIImageSymbolConfiguration::configurationWithPointSize(17, weight);
    }

    std::shared_ptr<uikit::UIWindow> window;
};

TEST_F(TabBar, TabIndexesHaveTheirRawValuesAndPageClasses) {
    const std::pair<TabBarItemIndex, const quelmoapp::QMAViewControllerClass*> cases[] = {
        {TabBarItemIndex::search, &viewControllerClass<quelmoapp::QMASearchViewController>()},
        {TabBarItemIndex::watchlist, &viewControllerClass<quelmoapp::QMAWatchlistViewController>()},
        {TabBarItemIndex::subscriptions, &viewControllerClass<quelmoapp::AlertsViewController>()},
        {TabBarItemIndex::insert, &viewControllerClass<quelmoapp::InsertViewController>()},
        {TabBarItemIndex::more, &viewControllerClass<quelmoapp::QMAMainMenuViewController>()},
    };
    long raw = 0;
    for (const auto& [index, type] : cases) {
        EXPECT_EQ(quelmoapp::rawValue(index), raw);
        EXPECT_EQ(quelmoapp::tabBarItemIndexFromRawValue(raw), index);
        EXPECT_EQ(quelmoapp::controllerType(index), *type);
        EXPECT_EQ(QMANavigationTabBarController::allTabBarItemIndexes[static_cast<std::size_t>(raw)], index);
        ++raw;
    }
    EXPECT_FALSE(quelmoapp::tabBarItemIndexFromRawValue(5));
    EXPECT_FALSE(quelmoapp::tabBarItemIndexFromRawValue(-1));
}

TEST_F(TabBar, TheItemsCarryCapitalisedTitlesLightSymbolsAndHeavierOrFilledSelections) {
    const auto items = quelmoapp::makeLocalTabBarItems(false);
    ASSERT_EQ(items.size(), 5u);
    const char* keys[] = {"search.tab.explore.short", "search.tab.watchlist.short", "search.tab.subscription.short",
                          "search.tab.ads.short", "search.tab.moresection.short"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].title, foundation::capitalized(foundation::NSLocalizedString(keys[i]))) << keys[i];
        EXPECT_TRUE(items[i].image) << keys[i];
        EXPECT_TRUE(items[i].selectedImage) << keys[i];
    }
    const auto light = symbol(UIImageSymbolWeight::light);
    const auto medium = symbol(UIImageSymbolWeight::medium);
    EXPECT_EQ(items[0].image, UIImage::systemName("magnifyingglass", light));
    EXPECT_EQ(items[0].selectedImage, UIImage::systemName("magnifyingglass", medium));
    EXPECT_EQ(items[1].image, UIImage::systemName("heart", light));
    EXPECT_EQ(items[1].selectedImage, UIImage::systemName("heart.fill"));
    EXPECT_EQ(items[2].image, UIImage::systemName("bell", light));
    EXPECT_EQ(items[2].selectedImage, UIImage::systemName("bell.fill"));
    EXPECT_EQ(items[3].image, UIImage::systemName("plus.circle", light));
    EXPECT_EQ(items[3].selectedImage, UIImage::systemName("plus.circle", medium));
    EXPECT_EQ(items[4].image, UIImage::named("TabBarItemMore"));
    EXPECT_EQ(items[4].selectedImage, UIImage::named("TabBarItemMoreSelected"));
    EXPECT_FALSE(items[4].image->isSymbolImage());

    EXPECT_EQ(*items[0].classType, viewControllerClass<quelmoapp::QMASearchViewController>());
    EXPECT_EQ(*quelmoapp::makeLocalTabBarItems(true)[0].classType,
              viewControllerClass<quelmoapp::SearchHostingController>())
        << "the new start screen takes the search tab";
}

TEST_F(TabBar, TheNewStartScreenIsOffUnderTheInterfaceTestsWhateverTheRemoteFlag) {
    quelmoapptest::RemoteConfigurationStub remote;
    remote.newStartScreen = true;
    auto& process = foundation::ProcessInfo::processInfo();
    const auto arguments = process.arguments();
    EXPECT_TRUE(quelmoapp::newStartScreenEnabled(process, remote));
    auto underTests = arguments;
    underTests.push_back("isUITestRunning");
    process.setArguments(underTests);
    EXPECT_FALSE(quelmoapp::newStartScreenEnabled(process, remote));
    process.setArguments(arguments);
    EXPECT_FALSE(quelmoapp::newStartScreenEnabled(process, quelmoapptest::RemoteConfigurationStub()));
}

TEST_F(TabBar, TheStoryboardsTabBarControllerBuildsFiveTitledTabs) {
    auto tabs = loadTabs();
    ASSERT_TRUE(tabs);
    const auto& controllers = tabs->viewControllers();
    ASSERT_EQ(controllers.size(), 5u);
    const auto& items = quelmoapp::localTabBarItems();
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(controllers[i]);
        ASSERT_TRUE(navigation);
        const auto index = *quelmoapp::tabBarItemIndexFromRawValue(static_cast<long>(i));
        EXPECT_TRUE(quelmoapp::controllerType(index).isKindOfClass(*navigation->topViewController()));
        EXPECT_EQ(navigation->title(), items[i].title);
        // A built page titles itself when its view loads.
        navigation->topViewController()->loadViewIfNeeded();
        EXPECT_EQ(navigation->topViewController()->title(), items[i].title);
        EXPECT_EQ(navigation->tabBarItem()->title(), items[i].title);
        EXPECT_EQ(navigation->tabBarItem()->image(), items[i].image);
        EXPECT_EQ(navigation->tabBarItem()->selectedImage(), items[i].selectedImage);
        EXPECT_EQ(tabs->tabBarItemAt(index), navigation->tabBarItem());
    }
    EXPECT_NE(tabs, loadTabs()) << "each load makes a new controller";
}

TEST_F(TabBar, TheBarIsOpaqueWhiteWithAGreyHairlineBrandFontsAndTints) {
    auto tabs = loadTabs();
    ASSERT_TRUE(tabs);
    show(tabs);
    const auto& bar = tabs->tabBar();
    EXPECT_EQ(bar->tintColor(), qmuiutils::quelmoMagenta50());
    EXPECT_FALSE(bar->isTranslucent());
    EXPECT_EQ(bar->unselectedItemTintColor(), quelmoapp::quelmoGrey60());
    ASSERT_TRUE(bar->standardAppearance());
    EXPECT_EQ(bar->standardAppearance()->background, uikit::UIBarAppearanceBackground::opaque);
    EXPECT_EQ(bar->standardAppearance()->backgroundColor, quelmoapp::quelmoWhite());
    EXPECT_EQ(bar->scrollEdgeAppearance(), bar->standardAppearance());
    EXPECT_TRUE(bar->clipsToBounds());
    const auto& hairlines = bar->layer()->sublayers();
    auto hairline = std::find_if(hairlines.begin(), hairlines.end(), [](const auto& layer) {
        return layer->frame() == uikit::CGRect{0, 0, 2000, 0.5};
    });
    ASSERT_NE(hairline, hairlines.end());
    EXPECT_EQ((*hairline)->backgroundColor(), quelmoapp::quelmoGrey20().cgColor());

    const auto& buttons = bar->itemButtons();
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[0]->titleLabel()->font()->fontName(), "OpenSans-Bold") << "the selected tab";
    EXPECT_EQ(buttons[1]->titleLabel()->font()->fontName(), "OpenSans-Semibold");
    EXPECT_EQ(buttons[1]->titleLabel()->font()->pointSize(), 11);
    EXPECT_EQ(buttons[0]->currentTitleColor(), qmuiutils::quelmoMagenta50());
    EXPECT_EQ(buttons[1]->currentTitleColor(), quelmoapp::quelmoGrey60());
}

TEST_F(TabBar, TheFirstAppearanceShowsTheSearchTabAndLaterOnesKeepTheUsersTab) {
    auto tabs = loadTabs();
    ASSERT_TRUE(tabs);
    tabs->setSelectedIndex(2);
    show(tabs);
    EXPECT_EQ(tabs->selectedIndex(), 0u);

    tabs->tabBar()->tapItemAtIndex(3);
    ASSERT_TRUE(uikit::settle());
    auto modal = std::make_shared<uikit::UIViewController>();
    modal->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    tabs->present(modal, false);
    ASSERT_TRUE(uikit::settle());
    modal->dismiss(false);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tabs->selectedIndex(), 3u) << "a return to the tab bar keeps the user's tab";
}

TEST_F(TabBar, AfterAStartThatRestoredStateTheRestoredTabStays) {
    QMANavigationTabBarController::setStateRestorationStartCheck([] { return true; });
    auto tabs = loadTabs();
    ASSERT_TRUE(tabs);
    tabs->setSelectedIndex(2);
    show(tabs);
    EXPECT_EQ(tabs->selectedIndex(), 2u);
}

TEST_F(TabBar, TheScrollEdgeColourStylesTheNavigationBarAndReadsAsWhite) {
    auto page = std::make_shared<uikit::UIViewController>();
    quelmoapp::setScrollEdgeColor(*page, uikit::UIColor::redColor());  // outside a navigation controller: nothing
    auto navigation = uikit::UINavigationController::create(page);
    quelmoapp::setScrollEdgeColor(*page, uikit::UIColor::redColor());
    const auto& bar = navigation->navigationBar();
    EXPECT_EQ(bar->standardAppearance().backgroundColor, uikit::UIColor::redColor());
    ASSERT_TRUE(bar->scrollEdgeAppearance());
    EXPECT_EQ(bar->scrollEdgeAppearance()->backgroundColor, uikit::UIColor::redColor());
    auto fontOf = [](const foundation::NSAttributedStringAttributes& attributes) {
        return uikit::fontOfAttributes(attributes);
    };
    EXPECT_EQ(fontOf(bar->standardAppearance().titleTextAttributes)->pointSize(), 20);
    EXPECT_EQ(fontOf(bar->standardAppearance().titleTextAttributes)->familyName(), "Open Sans");
    EXPECT_EQ(fontOf(bar->standardAppearance().largeTitleTextAttributes)->fontName(), "OpenSans-Bold");
    EXPECT_EQ(fontOf(bar->standardAppearance().largeTitleTextAttributes)->pointSize(), 33);
    EXPECT_EQ(quelmoapp::scrollEdgeColor(*page), quelmoapp::quelmoWhite()) << "whatever was set";
}

}  // namespace

TEST_F(TabBar, TheAlertsTabBadgeCountsUnseenListingsAfterASave) {
    auto tabs = loadTabs();
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(tabs->appBadgeCounter());
    auto alertsItem = tabs->tabBarItemAt(TabBarItemIndex::subscriptions);
    ASSERT_TRUE(alertsItem);
    auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    ASSERT_TRUE(context);
    auto subscription = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*context);
    for (const char* id : {"a", "b"}) {
        auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*context);
        item->setAdvID(id);
        subscription->mutableSetValueForKey("items")->addObject(item);
    }
    EXPECT_EQ(alertsItem->badgeValue(), std::nullopt) << "no count before the first save";
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(alertsItem->badgeValue(), "2");
    for (std::size_t i = 0; i < tabs->tabBar()->items().size(); ++i) {
        if (i == 2) continue;
        EXPECT_EQ(tabs->tabBar()->items()[i]->badgeValue(), std::nullopt) << "tab " << i;
    }
}
