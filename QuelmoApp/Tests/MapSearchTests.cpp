// The tablet's map search: the search tab's flap container with the search form
// beside the result map, the other tabs' pages in the same container, the map
// side's cover, polygon button and coach marks, and the layout faults it logs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/SDKs/Maps/MapView.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingPopoverViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingScenario.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingStep.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Alerts/AlertsViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAMapListSynchronizer.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Watchlist/QMAWatchlistViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchResultViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAResultMapViewControllerPad.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAObjectlistMapSearchCoordinator.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMAMapSearchResultViewController;
using quelmoapp::QMAMapSearchSetupViewController;
using quelmoapp::QMAMapSearchViewController;
using quelmoapp::QMAPolygonSearchButtonState;
using uikit::UINavigationController;

// A list that can be coupled with the map but reports that it cannot search an outline. That
// answer is what makes the map side hide its polygon button; scrolling does nothing because the
// test looks at the buttons alone.
class PolygonlessList final : public quelmoapp::QMASynchronizableList {
public:
    void scrollItemToTop(const quelmoapp::QMAListingPtr&, const std::shared_ptr<foundation::NSObject>&) override {}
    bool isPolygonSearchSupported() const override { return false; }
    bool isMultipleLocationSearchActive() const override { return false; }
};

/// A tablet's key window (820 × 1180 at scale 2) on the manual clock.
class MapSearchOnATablet : public ::testing::Test {
protected:
    // The order counts: the window takes its size from the screen, so the bounds are set first,
    // and the idiom must be the tablet's before a page is made, because the instance() methods
    // choose between the map search and the phone's page by it.
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        uikit::UIScreen::mainScreen().setBounds({0, 0, 820, 1180});
        uikit::UIScreen::mainScreen().setScale(2);
        uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
        window = uikit::UIWindow::create(uikit::UIScreen::mainScreen().bounds());
        window->setSafeAreaInsets(uikit::UIEdgeInsets{24, 0, 20, 0});
        window->makeKeyAndVisible();
    }
    // Takes back what outlives the fixture: the coupled list, the stored environment, the idiom
    // and the screen, which returns to 390 × 844 at scale 3. Waiting work settles first, while the
    // device still counts as a tablet.
    void TearDown() override {
        EXPECT_TRUE(uikit::settle());
        // The synchronizer is a shared instance, so a list left in it could uncover the map or
        // hide the polygon button in the next test.
        quelmoapp::QMAMapListSynchronizer::sharedInstance()->setList({});
        foundation::UserDefaults::standardUserDefaults()->removeObject(qmcore::kQMCServiceEnvironmentSelector);
        uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::phone);
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(3);
    }

    // Puts a page into the window and waits for it. The ASSERT macros return from the method they
    // stand in, so this helper and the two below that use them have to be void.
    void show(const uikit::UIViewControllerPtr& root) {
        window->setRootViewController(root);
        ASSERT_TRUE(uikit::settle());
    }

    /// The search tab as the window's root; fills `search` and `result`.
    void showSearchTab() {
        tab = std::dynamic_pointer_cast<UINavigationController>(quelmoapp::QMASearchViewController::instance());
        ASSERT_TRUE(tab);
        ASSERT_FALSE(tab->viewControllers().empty());
        // On a tablet the tab's navigation controller has the map search container as its first
        // page; the search form sits deeper, in the container's flap.
        search = std::dynamic_pointer_cast<QMAMapSearchViewController>(tab->viewControllers().front());
        ASSERT_TRUE(search) << "the tablet's search tab is the map search";
        show(tab);
        // Asked for after show(), when the container's view has loaded and its two areas are in
        // place.
        result = search->resultViewController();
        ASSERT_TRUE(result);
    }

    // Reads the state from the map's helper and not from the button, so a test can check the state
    // and the icon separately.
    QMAPolygonSearchButtonState polygonState() const {
        return result->resultMapViewController()->helper()->currentPolygonSearchButtonState();
    }
    // Calls the button's action directly with the button as its sender, then waits, so that the
    // flap and a coach mark have reached their end state before the test looks.
    void pressPolygonButton() {
        result->polygonSearchAction(result->polygonSearchButton.lock());
        ASSERT_TRUE(uikit::settle());
    }

    std::shared_ptr<uikit::UIWindow> window;
    // These three are null until showSearchTab() fills them. The test that presents the map alone
    // fills `result` by itself and leaves the other two empty.
    std::shared_ptr<UINavigationController> tab;
    std::shared_ptr<QMAMapSearchViewController> search;
    std::shared_ptr<QMAMapSearchResultViewController> result;
};

// Nothing is configured beforehand here, so the container makes the search form for its flap and
// the map beside it by itself. The checks go from the form to the map and then to the positions on
// screen.
TEST_F(MapSearchOnATablet, TheSearchTabShowsTheSearchFormInTheFlapBesideTheUncoveredMap) {
    showSearchTab();
    EXPECT_TRUE(tab->isNavigationBarHidden()) << "the map side's own bar is the one shown";
    auto setup = std::dynamic_pointer_cast<QMAMapSearchSetupViewController>(search->setupViewController());
    ASSERT_TRUE(setup);
    auto form = setup->searchViewController();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->searchContainerController()) << "the phone's search page, container and mask";
    EXPECT_TRUE(form->viewIfLoaded() && form->viewIfLoaded()->window());
    EXPECT_TRUE(search->flapVisible());

    auto map = result->resultMapViewController();
    ASSERT_TRUE(map && map->mapView());
    EXPECT_TRUE(map->mapView()->window());
    // The outlets are weak references, so they can be locked just while the loaded views are
    // alive; `result` keeps the page, and with it its views, for the whole test.
    EXPECT_TRUE(result->coverView.lock()->isHidden()) << "inside the map search the cover never shows";
    EXPECT_FALSE(result->polygonSearchButton.lock()->isHidden());
    // No environment is stored in this test, so the title carries no addition.
    EXPECT_EQ(result->title().value_or(""), "Map search");

    // The flap and the map side's buttons share the screen: none lies under the flap.
    const auto flapLeft =
        search->flapContainerView.lock()->convertRectToView(search->flapContainerView.lock()->bounds(), nullptr).minX();
    // Converting with a null target gives window coordinates, which makes views from different
    // parents comparable. The flap stands at the right: with its left edge at x = 500, a button
    // ending at 499 passes and one ending at 500 fails.
    for (const auto& button : {result->polygonSearchButton, result->mapLayerButton, result->locateMeOnMapButton}) {
        const auto frame = button.lock()->convertRectToView(button.lock()->bounds(), nullptr);
        EXPECT_LT(frame.maxX(), flapLeft) << button.lock()->accessibilityLabel().value_or("?");
    }
}

// One tab of the parameterized test: the name ends up in the test's name, the index selects the
// tab, and the type is the page the lookup has to find there. The type is held as a function, so
// the class object is fetched when the test calls it and not when the list of cases is built.
struct TabCase {
    std::string name;
    quelmoapp::TabBarItemIndex index;
    const quelmoapp::QMAViewControllerClass& (*type)();
};

// gtest finds this function through the namespace of TabCase and uses it in its messages; without
// it a failure would show the bytes of the struct.
void PrintTo(const TabCase& c, std::ostream* out) { *out << c.name; }

// Joins the tablet fixture with the parameter, so SetUp, TearDown and the helpers apply to each
// tab's run.
class TabletTabs : public MapSearchOnATablet, public ::testing::WithParamInterface<TabCase> {};

// Leaves the tab with an extra page in its flap, then asks the tab bar for the tab's page by its
// class. The lookup has to do three things: find the page inside the flap, select the tab again,
// and take the flap back to its first page.
TEST_P(TabletTabs, EachTabIsAMapSearchAndTheLookupFindsItsPageInTheFlap) {
    auto tabs = quelmoapptest::showApplicationTabBar(window);
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(uikit::settle());
    const auto index = static_cast<std::size_t>(quelmoapp::rawValue(GetParam().index));
    tabs->setSelectedIndex(index);
    ASSERT_TRUE(uikit::settle());
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[index]);
    ASSERT_TRUE(navigation);
    auto container = std::dynamic_pointer_cast<QMAMapSearchViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(container);
    // The outer navigation controller belongs to the container, and this inner one holds the tab's
    // own pages. Pushing onto the inner one leaves the map beside it in place.
    auto flap = std::dynamic_pointer_cast<UINavigationController>(container->flapAreaViewController());
    ASSERT_TRUE(flap) << "the tab's phone navigation controller is the flap";
    EXPECT_TRUE(container->resultViewController()) << "the map beside it";
    // Makes the flap's stack two pages deep, so that the size of 1 at the end proves a return and
    // not just an untouched stack.
    flap->pushViewController(std::make_shared<uikit::UIViewController>(), false);
    ASSERT_TRUE(uikit::settle());

    // Moves the selection before the lookup, so a page in another tab is found only if the lookup
    // also brings its tab back.
    tabs->setSelectedIndex(4);
    const auto& type = GetParam().type();
    auto page = tabs->controllerInstance(type, true);
    ASSERT_TRUE(page);
    // Accepts the class itself or one derived from it.
    EXPECT_TRUE(type.isKindOfClass(*page));
    EXPECT_EQ(tabs->selectedIndex(), index);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(flap->viewControllers().size(), 1u) << "the flap is back at its first page";
}

// With an empty prefix the tests are named after the suite and the case alone, ending in "/search"
// or "/watchlist". gtest wants these endings to be unique and made of letters, digits and
// underscores, so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(, TabletTabs,
                         ::testing::Values(TabCase{"search", quelmoapp::TabBarItemIndex::search,
                                                   &quelmoapp::viewControllerClass<quelmoapp::QMASearchViewController>},
                                           TabCase{
                                               "watchlist", quelmoapp::TabBarItemIndex::watchlist,
                                               &quelmoapp::viewControllerClass<quelmoapp::QMAWatchlistViewController>},
                                           TabCase{"alerts", quelmoapp::TabBarItemIndex::subscriptions,
                                                   &quelmoapp::viewControllerClass<quelmoapp::AlertsViewController>},
                                           TabCase{"insertion", quelmoapp::TabBarItemIndex::insert,
                                                   &quelmoapp::viewControllerClass<quelmoapp::InsertViewController>}),
                         [](const auto& info) { return info.param.name; });

// The counterpart of the default tab: the watchlist page is already in the flap when the container
// loads, so the container must keep it and not make a search form.
TEST_F(MapSearchOnATablet, AFlapConfiguredBeforeLoadingIsShownAndNoSearchFormIsMade) {
    auto navigation =
        std::dynamic_pointer_cast<UINavigationController>(quelmoapp::QMAWatchlistViewController::instance());
    ASSERT_TRUE(navigation);
    auto container = std::dynamic_pointer_cast<QMAMapSearchViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(container);
    show(navigation);
    // Two children, the map side and the flap; a search form made in addition would show up as a
    // third or take the flap's place.
    ASSERT_EQ(container->children().size(), 2u);
    auto flap = std::dynamic_pointer_cast<UINavigationController>(container->flapAreaViewController());
    ASSERT_TRUE(flap);
    EXPECT_TRUE(std::dynamic_pointer_cast<quelmoapp::QMAWatchlistViewController>(flap->viewControllers().front()));
    // The cast is the check: whatever page the container reports here, it must not be the one that
    // holds the search form.
    EXPECT_FALSE(std::dynamic_pointer_cast<QMAMapSearchSetupViewController>(container->setupViewController()));

    // The idiom changes in the middle of the test, because instance() looks at it on each call;
    // the same call now gives a navigation controller with the watchlist itself as its first page.
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::phone);
    auto phone = std::dynamic_pointer_cast<UINavigationController>(quelmoapp::QMAWatchlistViewController::instance());
    ASSERT_TRUE(phone);
    EXPECT_TRUE(std::dynamic_pointer_cast<quelmoapp::QMAWatchlistViewController>(phone->viewControllers().front()))
        << "a phone shows the tab's own navigation controller";
}

// Outside the map search there is no form beside the map, so the page covers it until a list is
// there to feed it. Coupling a list takes the cover away, and the list's own answer then decides
// about the polygon button, so the two change independently.
TEST_F(MapSearchOnATablet, PresentedAloneTheMapIsCoveredUntilAListIsCoupledWhichMayHideThePolygonButton) {
    auto root = std::make_shared<uikit::UIViewController>();
    // The root needs a navigation controller around it, since that is where the presented page is
    // looked up below.
    show(UINavigationController::create(root));
    quelmoapp::QMAObjectlistMapSearchCoordinator(root, nullptr, {}, std::make_shared<quelmodal::QMDTResultPage>(0, 0))
        .navigate();
    ASSERT_TRUE(uikit::settle());
    auto presented =
        std::dynamic_pointer_cast<UINavigationController>(root->navigationController()->presentedViewController());
    ASSERT_TRUE(presented);
    // Sets the fixture's `result` from the presented page; showSearchTab() is not used, so
    // `search` and `tab` stay null.
    result = std::dynamic_pointer_cast<QMAMapSearchResultViewController>(presented->viewControllers().front());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->coverView.lock()->isHidden());
    EXPECT_FALSE(result->polygonSearchButton.lock()->isHidden());
    EXPECT_EQ(result->coverInstructionLabel.lock()->text().value_or(""),
              "Start a search to see its listings on the map.");

    // Kept in a local variable, so the list lives through the checks whatever kind of reference
    // the synchronizer holds.
    auto list = std::make_shared<PolygonlessList>();
    quelmoapp::QMAMapListSynchronizer::sharedInstance()->setList(list);
    // Asks the page to work out its cover and buttons anew from the list now coupled.
    result->updateMapCoverState();
    EXPECT_TRUE(result->coverView.lock()->isHidden());
    EXPECT_TRUE(result->polygonSearchButton.lock()->isHidden()) << "the list cannot search an outline";
}

// Presses the button three times. The state goes from none to drawing, back to none and to drawing
// again, and the flap is hidden exactly while drawing, which leaves the whole map free for the
// outline.
TEST_F(MapSearchOnATablet, ThePolygonButtonHidesTheFlapToDrawAndBringsItBackToStopWithTheDrawingCoachMark) {
    showSearchTab();
    ASSERT_EQ(polygonState(), QMAPolygonSearchButtonState::none);

    pressPolygonButton();
    EXPECT_EQ(polygonState(), QMAPolygonSearchButtonState::drawing);
    EXPECT_FALSE(search->flapVisible());
    ASSERT_TRUE(result->onboardingScenario());
    EXPECT_EQ(result->onboardingScenario()->scenarioID(), "DrawPolygon");
    // The coach mark is looked for at the window's root controller, because that is the one it is
    // presented from, not the map page.
    auto coachMark = std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCOnboardingPopoverViewController>(
        window->rootViewController()->presentedViewController());
    ASSERT_TRUE(coachMark) << "the coach mark of drawing shows";
    auto popover = coachMark->popoverPresentationController();
    ASSERT_TRUE(popover);
    // A popover reads its rectangle in the coordinates of its source view. The button's frame fits
    // as long as the container is the button's direct parent, so moving the button into another
    // view would shift the coach mark.
    EXPECT_EQ(popover->sourceView(), result->buttonContainerView.lock());
    EXPECT_EQ(popover->sourceRect(), result->polygonSearchButton.lock()->frame());
    // Taken down before the next press, so that the press meets a page with nothing presented over
    // it.
    coachMark->dismiss(false);
    ASSERT_TRUE(uikit::settle());

    pressPolygonButton();
    EXPECT_EQ(polygonState(), QMAPolygonSearchButtonState::none);
    EXPECT_TRUE(search->flapVisible()) << "stopping brings the form back";

    pressPolygonButton();
    EXPECT_EQ(polygonState(), QMAPolygonSearchButtonState::drawing);
    EXPECT_FALSE(search->flapVisible());
    // Whether the coach mark shows a second time is left open; if it does, it is dismissed so that
    // TearDown does not start with a page still presented.
    if (auto shown = window->rootViewController()->presentedViewController()) shown->dismiss(false);
}

// Leaving drops what belongs to the running search, its parameters and configuration, and keeps
// the listings and their markers, so the map is still filled after the page has left the window.
TEST_F(MapSearchOnATablet, LeavingTheTabLetsTheSearchGoButKeepsTheMarkers) {
    showSearchTab();
    auto map = result->resultMapViewController();
    auto objects = quelmodal::QMDServiceFactory::objectService();
    quelmoapp::QMAListings items;
    for (int i = 0; i < 2; ++i) {
        // The listings are managed objects and have to be made in the service's context instead of
        // being constructed freely.
        auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*objects->managedObjectContext());
        item->setAdvID("tab" + std::to_string(i));
        // Gives latitudes of 46.20 and 46.21 at one longitude, so the two listings do not share a
        // point.
        item->setGeoCLLocation(std::make_shared<corelocation::CLLocation>(46.2 + 0.01 * i, -29.2));
        items.push_back(item);
    }
    map->configureWithItems(items, nullptr, objects->insertEmptySearchParameterObject(), true);
    ASSERT_TRUE(uikit::settle());
    ASSERT_TRUE(map->parameter());
    // Compared with itself later and not with 2, so the test holds whether the map shows the two
    // listings one by one or as a group.
    const auto shown = map->numberShownItemsOnMap();
    EXPECT_GT(shown, 0u);

    // A new root takes the tab out of the window. The fixture's members and `map` still hold the
    // old pages, which is why they can be examined afterwards.
    show(std::make_shared<uikit::UIViewController>());
    EXPECT_FALSE(map->parameter());
    EXPECT_FALSE(map->configuration());
    ASSERT_TRUE(map->items());
    EXPECT_EQ(map->items()->size(), 2u);
    EXPECT_EQ(map->numberShownItemsOnMap(), shown);
    EXPECT_FALSE(tab->isNavigationBarHidden()) << "the bar comes back for what follows";
}

// The reset arrives as a notification and not as a call on the page, so the test also covers that
// the map side is listening for it.
TEST_F(MapSearchOnATablet, ResettingTheSearchClearsADrawnOutlineAndTheButtonsIcon) {
    showSearchTab();
    auto helper = result->resultMapViewController()->helper();
    auto button = result->polygonSearchButton.lock();
    // State and icon are set by hand in place of a drawn outline. They are two separate values,
    // and the reset has to bring back both.
    helper->setPolygonSearchButtonState(QMAPolygonSearchButtonState::drawn);
    button->setImage(quelmoapp::QMAResultMapViewControllerHelper::searchIconPolygonFinishedDrawing(),
                     uikit::UIControlStateNormal);
    foundation::NotificationCenter::defaultCenter()->post(std::string(quelmoapp::QMANotificationResetPolygonSearch));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(polygonState(), QMAPolygonSearchButtonState::none);
    EXPECT_EQ(button->imageForState(uikit::UIControlStateNormal),
              quelmoapp::QMAResultMapViewControllerHelper::searchIconRegular());
}

// On a tablet, no stored environment or "PROD" gives the plain title, and the other two values
// both give the addition "(test)". A phone shows the short title even with "TEST" stored.
TEST_F(MapSearchOnATablet, TheTitleNamesTheEnvironmentOnATabletOnly) {
    struct Case {
        std::optional<std::string> environment;
        uikit::UIUserInterfaceIdiom idiom;
        std::string title;
    };
    const std::vector<Case> cases{
        {std::nullopt, uikit::UIUserInterfaceIdiom::pad, "Map search"},
        {"PROD", uikit::UIUserInterfaceIdiom::pad, "Map search"},
        {"TEST", uikit::UIUserInterfaceIdiom::pad, "Map search (test)"},
        {"STAGING", uikit::UIUserInterfaceIdiom::pad, "Map search (test)"},
        {"TEST", uikit::UIUserInterfaceIdiom::phone, "Map"},
    };
    quelmoapp::registerSearchStoryboardPad();
    auto storyboard =
        uikit::UIStoryboard::storyboardWithName(std::string(quelmoapp::QMASearchStoryboardPadName), nullptr);
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    // Each case makes a new page after setting the idiom and the environment, since the title is
    // worked out while the page loads and a page from an earlier case would keep its own.
    for (const auto& c : cases) {
        uikit::UIDevice::currentDevice().setUserInterfaceIdiom(c.idiom);
        if (c.environment) {
            defaults->setObject(foundation::Value(*c.environment), qmcore::kQMCServiceEnvironmentSelector);
        } else {
            // Without the removal, a value stored earlier would be read as this case's
            // environment.
            defaults->removeObject(qmcore::kQMCServiceEnvironmentSelector);
        }
        auto navigation =
            std::dynamic_pointer_cast<UINavigationController>(storyboard->instantiateViewControllerWithIdentifier(
                std::string(quelmoapp::QMAMapSearchNonRotatingNavigationControllerScene)));
        ASSERT_TRUE(navigation);
        auto side = navigation->viewControllers().front();
        // Loading the view is enough to set the title, so the page does not have to go into the
        // window.
        side->loadViewIfNeeded();
        EXPECT_EQ(side->title().value_or(""), c.title) << c.environment.value_or("(none)");
    }
}

// Both areas get a bare page where a navigation controller is expected. The lookups must then give
// null, and the log must say which area was wrong and what was found in it.
TEST_F(MapSearchOnATablet, ALayoutWithoutNavigationControllersGivesNoAreasAndLogsWhatItFound) {
    quelmoapp::registerSearchStoryboardPad();
    auto storyboard =
        uikit::UIStoryboard::storyboardWithName(std::string(quelmoapp::QMASearchStoryboardPadName), nullptr);
    auto container = std::dynamic_pointer_cast<QMAMapSearchViewController>(
        storyboard->instantiateViewControllerWithIdentifier(std::string(quelmoapp::QMAMapSearchViewControllerScene)));
    ASSERT_TRUE(container);
    // Both areas are configured before show(), because a container that finds its areas empty on
    // loading fills them itself.
    container->configureMainAreaWithViewController(std::make_shared<QMAMapSearchResultViewController>());
    container->configureFlapAreaWithViewController(std::make_shared<uikit::UIViewController>());
    show(container);
    EXPECT_FALSE(container->mainNavigationController());
    // The result and setup pages are reached through the navigation controllers of their areas, so
    // they are missing together with them.
    EXPECT_FALSE(container->resultViewController());
    EXPECT_FALSE(container->flapNavigationController());
    EXPECT_FALSE(container->setupViewController());
    // The log works on a serial queue. An empty block run with sync returns after the blocks
    // queued before it, so the messages are written by the time the files are read.
    qmcore::QMCLog::sharedInstance().serialDispatchQueue()->sync([] {});

    std::string logged;
    // The start of the file name is left open, so files are picked by their ending and their
    // contents are joined; the checks hold whichever of them got the message.
    for (const auto& entry : std::filesystem::directory_iterator(foundation::Sandbox::documentsDirectory()))
        if (entry.path().filename().string().ends_with("_MapSearchErrorLog.log")) {
            std::ifstream in(entry.path());
            logged.append(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_NE(logged.find("Expected 'self.mainAreaViewController' to be an instance of 'UINavigationController' but "
                          "received: QMAMapSearchResultViewController"),
              std::string::npos)
        << logged;
    // Stops after "received: ", so the name printed for the plain page is not part of the check,
    // while the main area's message above is compared with its class name.
    EXPECT_NE(logged.find("Expected 'self.flapAreaViewController' to be an instance of 'UINavigationController' but "
                          "received: "),
              std::string::npos)
        << logged;
}

// Ties the scenario files to the page's code: each step ID in a file must lead to the right
// button. Renaming a step in one place alone, or adding one to a file, fails here.
TEST_F(MapSearchOnATablet, TheApplicationsScenarioFilesAnchorEveryStepAtTheButtonTheMapSideNamesForIt) {
    showSearchTab();
    struct Expected {
        std::string file;
        std::string scenarioID;
        // The outer list holds the sequences of a scenario and the inner one the steps of a
        // sequence, each step ID with the button it should point at.
        std::vector<std::vector<std::pair<std::string, std::weak_ptr<uikit::UIButton>>>> sequences;
    };
    // Filled after showSearchTab(), because the button outlets are empty until the view has
    // loaded. "DrawPolygon" has two sequences, one with a single step and one with two, and all
    // three steps point at the polygon button.
    const std::vector<Expected> files{
        {"OnboardingScenario_MapSearch",
         "MapSearch",
         {{{"SearchModeButton", result->polygonSearchButton},
           {"MapTypeButton", result->mapLayerButton},
           {"LocateMeButton", result->locateMeOnMapButton}}}},
        {"OnboardingScenario_DrawPolygon",
         "DrawPolygon",
         {{{"Draw", result->polygonSearchButton}},
          {{"Redraw", result->polygonSearchButton}, {"StopDraw", result->polygonSearchButton}}}},
    };
    for (const auto& expected : files) {
        auto scenario = qmuiviewcontrollers::QMUIVCOnboardingScenario::create(expected.file);
        ASSERT_TRUE(scenario) << expected.file;
        EXPECT_EQ(scenario->scenarioID(), expected.scenarioID);
        // The sizes are asserted before the loops, which index the file's sequences and steps by
        // the same numbers as the expected ones.
        ASSERT_EQ(scenario->sequences().size(), expected.sequences.size()) << expected.file;
        for (std::size_t s = 0; s < expected.sequences.size(); ++s) {
            const auto& steps = scenario->sequences()[s]->steps();
            ASSERT_EQ(steps.size(), expected.sequences[s].size()) << expected.file;
            for (std::size_t i = 0; i < steps.size(); ++i) {
                const auto& [id, button] = expected.sequences[s][i];
                EXPECT_EQ(steps[i]->stepID(), id) << expected.file;
                EXPECT_EQ(result->sourceViewForStep(steps[i]), result->buttonContainerView.lock()) << id;
                // The same pair of container and button frame that the drawing coach mark uses as
                // its popover's anchor.
                EXPECT_EQ(result->sourceRectForStep(steps[i]), button.lock()->frame()) << id;
            }
        }
        if (expected.scenarioID == "DrawPolygon") {
            // This is the ID of the last sequence, not of a step; it has the same text as that
            // sequence's second step, so the two are easy to mix up.
            EXPECT_EQ(scenario->sequences().back()->sequenceID(), "StopDraw");
        }
    }
}

}  // namespace
