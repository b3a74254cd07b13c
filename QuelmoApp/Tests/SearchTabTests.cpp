// The search tab as the application builds it from its storyboard: the page, the container
// with its flows and reset, and the mask's restoration through the keyed archiver.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Intents/INIntent.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskHeaderViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchStoryboards.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::QMASearchContainerViewController;
using quelmoapp::QMASearchViewController;
using quelmoapp::SearchMaskViewController;

// Holds every count; the tests here look at what is searched, not at counts.
class HeldCountClient final : public quelmoapp::SearchMaskCountClient {
public:
    // Stores the completion without calling it, so a count stays pending until a test answers it
    // by hand. The search parameter is not looked at.
    void countSearchResultsWithSearchParams(quelmodal::QMDESearchParameter&,
                                            quelmodal::SearchCountCompletion completion) override {
        held.push_back(std::move(completion));
    }
    // Completions in the order the mask asked for them. The size tells a test how many counts were
    // started, and calling an entry plays the part of the count's answer.
    std::vector<quelmodal::SearchCountCompletion> held;
};

// Inserts an empty parameter through the shared object service and fills in the two types and one
// place, which is enough for the mask to run it. Nothing is saved here, so a test that needs the
// object in the store saves the context itself.
std::shared_ptr<quelmodal::QMDESearchParameter> storedSearch(const std::string& choosetype,
                                                             const std::string& offertype) {
    auto stored = quelmodal::QMDServiceFactory::objectService()->insertEmptySearchParameterObject();
    stored->setChoosetype(choosetype);
    stored->setOffertype(offertype);
    stored->setGeoLocationAreas(quelmoapp::QMAGeoAreas{std::make_shared<quelmodal::QMDEGeoArea>(
        "Belasco", "Belasco", "geo-city-belasco", quelmodal::GeoAreaType::place)});
    return stored;
}

// Puts the search tab on a simulated phone with counts and searches diverted into the fixture.
// Tests of the tab call showTab first; the two flow-two tests build their own container, so page,
// navigation and container stay null there.
class SearchTab : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs on a phone
    // that did not start.
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        ASSERT_TRUE(phone.start());
    }
    // A test that leaves the phone unable to settle fails here, even if its own checks passed.
    void TearDown() override { EXPECT_TRUE(phone.settle()); }

    // The tab's page in its navigation controller as the window's root.
    void showTab() {
        // instance() hands out the navigation controller, not the page; the page is the controller
        // on top of it.
        navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(QMASearchViewController::instance());
        ASSERT_TRUE(navigation);
        page = std::dynamic_pointer_cast<QMASearchViewController>(navigation->topViewController());
        ASSERT_TRUE(page);
        // UIKit connects embedded children while the parent's view loads, so the view is loaded
        // before the container is asked for.
        page->loadViewIfNeeded();
        container = page->searchContainerController();
        ASSERT_TRUE(container);
        // Done before the window gets its root, so the held counts and the recorded search are in
        // place before the first appearance can use them.
        adopt(container);
        phone.window()->setRootViewController(navigation);
        ASSERT_TRUE(phone.settle());
    }
    // Takes the mask out of the given container and replaces both ways out of it: counts go to the
    // held client, searches to the searched list. Both closures capture the fixture. Shared by
    // showTab and the flow test that loads a container itself.
    void adopt(const std::shared_ptr<QMASearchContainerViewController>& shown) {
        mask = shown->searchMaskController();
        ASSERT_TRUE(mask);
        // The factory returns the same client however often it is asked, so the counts end up in
        // one list.
        mask->setCountClientFactory([this] { return counts; });
        shown->setSearch([this](const coredata::NSManagedObjectID& id) { searched.push_back(id); });
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<QMASearchViewController> page;
    std::shared_ptr<QMASearchContainerViewController> container;
    std::shared_ptr<SearchMaskViewController> mask;
    std::shared_ptr<HeldCountClient> counts = std::make_shared<HeldCountClient>();
    // Object IDs of the searches that were run, in order; an empty list means that none has run
    // yet.
    std::vector<coredata::NSManagedObjectID> searched;
};

TEST_F(SearchTab, ThePageHostsContainerAndMaskBarHiddenAndTheContainerEndsAboveTheHomeIndicator) {
    showTab();
    EXPECT_EQ(page->searchMaskViewController(), mask);
    EXPECT_EQ(page->navigationItem()->rightBarButtonItem(), container->resetButton());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    const auto inset = phone.window()->safeAreaInsets().bottom;
    // With an inset of 0 the next check would compare 0 with 0 and prove nothing about the home
    // indicator.
    ASSERT_GT(inset, 0);
    // The constant is the negative inset: an inset of 34 points needs -34, which makes the
    // container end 34 points higher.
    EXPECT_EQ(page->containerHeightConstraint.lock()->constant(), -inset);
    // The show-results button sits above the tab bar, where a finger reaches it.
    auto button = container->listSearchButton.lock();
    ASSERT_TRUE(button);
    // Converting to a null view gives window coordinates in UIKit, which makes the frame
    // comparable with the line computed from the window's height.
    const auto frame = button->convertRectToView(button->bounds(), nullptr);
    // Uses the page's own bottom inset, not the window's as above, because the page's inset also
    // has to cover the tab bar.
    const auto tabBarTop = phone.window()->bounds().height() - page->view()->safeAreaInsets().bottom;
    EXPECT_LE(frame.origin.y + frame.size.height, tabBarTop);
    EXPECT_TRUE(mask->headerViewController()) << "the header is embedded above the form";
}

TEST_F(SearchTab, AStoredRentSearchFromOutsideIsLoadedAndRunHalfASecondLater) {
    showTab();
    auto search = storedSearch("rentflat", "rent");
    page->activateRentTabWithSearchParameter(search);
    // Choose type 0 is the rent side; the buy search further down expects 1.
    EXPECT_EQ(mask->currentChooseType().value, 0);
    EXPECT_EQ(mask->currentSearchParams(), search);
    EXPECT_TRUE(navigation->isToolbarHidden());
    // The delay is measured on the phone's clock: at 0.4 s nothing may have run, and the next 0.1
    // s reaches the half second.
    phone.clock().advance(0.4);
    EXPECT_TRUE(searched.empty());
    phone.clock().advance(0.1);
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(searched.size(), 1u);
}

TEST_F(SearchTab, FlowTwoRunsABuySearchOnTheBuySideBehindACover) {
    // The mask writes "sale" for a buy search: only a rental opens the rent side.
    auto search = storedSearch("purchflat", "sale");
    // Loads the container directly for this flow, without the tab's page around it, and gives it
    // the search at once.
    auto shown = QMASearchContainerViewController::load(quelmoapp::QMASearchFlow::storedSearch, search);
    ASSERT_TRUE(shown);
    auto stack = uikit::UINavigationController::create(shown);
    shown->loadViewIfNeeded();
    // Called after the view is loaded, since the mask comes out of the container, and before the
    // window shows it, so that the search is recorded.
    adopt(shown);
    phone.window()->setRootViewController(stack);
    EXPECT_TRUE(shown->coverView()) << "the form is not seen while it fills";
    // Two steps of 0.1 s separate filling from running: at 0.1 s the buy side is chosen and
    // nothing has run, at 0.2 s the search has run and the cover is gone.
    phone.clock().advance(0.1);
    EXPECT_EQ(mask->currentChooseType().value, 1);
    EXPECT_TRUE(searched.empty());
    phone.clock().advance(0.1);
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(searched.size(), 1u);
    EXPECT_FALSE(shown->coverView());
}

TEST_F(SearchTab, FlowTwoWithASearchNoLongerStoredRemovesTheCoverAndRunsNothing) {
    auto search = storedSearch("rentflat", "rent");
    auto objects = quelmodal::QMDServiceFactory::objectService();
    // Core Data gives a new object a temporary ID until it is saved, so the save has to come
    // before the ID is read.
    ASSERT_TRUE(objects->managedObjectContext()->save().ok());
    const auto id = search->objectID();
    // Deleting and saving again leaves an ID whose object is no longer in the store, the case this
    // test is about.
    objects->managedObjectContext()->deleteObject(search);
    ASSERT_TRUE(objects->managedObjectContext()->save().ok());
    // The flow starts without a search object and gets just the ID, so the container has to look
    // the search up itself.
    auto shown = QMASearchContainerViewController::load(quelmoapp::QMASearchFlow::storedSearch, nullptr);
    shown->setInitialSearchParameterObjectID(id);
    shown->setSearch([this](const coredata::NSManagedObjectID& found) { searched.push_back(found); });
    phone.window()->setRootViewController(uikit::UINavigationController::create(shown));
    // A full second is well past the 0.2 s at which the stored search ran in the test above, so an
    // empty list does not merely mean that the check came too early.
    phone.clock().advance(1);
    ASSERT_TRUE(phone.settle());
    EXPECT_FALSE(shown->coverView());
    EXPECT_TRUE(searched.empty());
}

TEST_F(SearchTab, ResetAsksFirstAndTheResetButtonFollowsChangesSinceTheLastReset) {
    showTab();
    auto& center = *foundation::NotificationCenter::defaultCenter();
    // The cast gives null both when nothing is presented and when something other than an alert
    // is.
    auto alertShown = [&] { return std::dynamic_pointer_cast<uikit::UIAlertController>(navigation->presentedViewController()); };
    // Gives the mask a location to lose; without one, cancel and OK would leave the same result.
    mask->updateWithGeoAreas(storedSearch("rentflat", "rent")->geoLocationAreas());
    page->resetSearchMask();
    ASSERT_TRUE(phone.settle());
    auto alert = alertShown();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), foundation::NSLocalizedString("search.confirm.reset.title"));
    ASSERT_TRUE(alert->tapActionWithTitle(foundation::NSLocalizedString("button.cancel")));
    ASSERT_TRUE(phone.settle());
    EXPECT_TRUE(mask->geoAreas()) << "cancel changes nothing";
    EXPECT_TRUE(container->resetButton()->isEnabled());

    // The same question a second time, now confirmed: the locations go, the count returns to 0 and
    // the reset button turns off until something changes again.
    page->resetSearchMask();
    ASSERT_TRUE(phone.settle());
    ASSERT_TRUE(alertShown());
    ASSERT_TRUE(alertShown()->tapActionWithTitle(foundation::NSLocalizedString("button.ok")));
    ASSERT_TRUE(phone.settle());
    EXPECT_FALSE(mask->geoAreas());
    EXPECT_EQ(container->resultCount(), 0u);
    EXPECT_FALSE(container->resetButton()->isEnabled());

    // The order of posts matters. The "empty" notification is sent twice with opposite results,
    // and the form change posted in between is what keeps the button enabled the second time.
    center.post("QMANotificationSearchLocationFilled");
    EXPECT_TRUE(container->resetButton()->isEnabled()) << "choosing a location";
    center.post("QMANotificationSearchLocationEmpty");
    EXPECT_FALSE(container->resetButton()->isEnabled()) << "no form change since the reset";
    center.post(std::string(qmuiviewcontrollers::QMUIVCFormConfigurationChangedNotification));
    center.post("QMANotificationSearchLocationEmpty");
    EXPECT_TRUE(container->resetButton()->isEnabled()) << "the form changed since the reset";
}

TEST_F(SearchTab, AListSearchDonatesTheRepeatLastSearchShortcut) {
    showTab();
    // The driver is shared by the whole process and may hold donations from other tests, so the
    // check is for one more than before.
    const auto before = intents::INShortcutDriver::shared().donatedInteractions().size();
    // The search needs a place: without one, listSearchAction opens a popover instead of running,
    // as the audit test shows.
    mask->setupWithConfigurationForParameter(storedSearch("rentflat", "rent"));
    container->listSearchAction();
    const auto donated = intents::INShortcutDriver::shared().donatedInteractions();
    ASSERT_EQ(donated.size(), before + 1);
    EXPECT_EQ(donated.back()->intent()->intentClassName(), "QMARepeatLastSearchIntent");
    EXPECT_EQ(donated.back()->intent()->suggestedInvocationPhrase(),
              foundation::NSLocalizedString("siriShortCut.repeatLastSearch.suggestedInvocationPhrase"));
    EXPECT_EQ(searched.size(), 1u);
}

TEST_F(SearchTab, TheFormPassesTheScreenAuditWithTheNoticeFilledAndWithThePopover) {
    // Has to be set before showTab, because the notice is decided at the first appearance.
    quelmoapp::UserAccountStore().setWasPrivacyPolicyUpdateNoticeShown(false);
    showTab();
    auto header = std::dynamic_pointer_cast<quelmoapp::SearchMaskHeaderViewController>(mask->headerViewController());
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->privacyUpdateNoticeStackView.lock()->isHidden()) << "the first appearance shows the notice";
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());

    mask->updateWithGeoAreas(storedSearch("rentflat", "rent")->geoLocationAreas());
    ASSERT_EQ(counts->held.size(), 1u);
    EXPECT_FALSE(container->listSearchButton.lock()->isEnabled()) << "grey while counting";
    // The completion is moved out before it is called. If the answer started another count, the
    // list could grow and move its elements while the completion was still running.
    auto answer = std::move(counts->held.front());
    answer(7, nullptr);
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(container->listSearchButton.lock()->titleForState(uikit::UIControlStateNormal),
              quelmoapp::showResultsButtonTitle(7));
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());

    // The reset removes the place, so the next list search must ask for one and record nothing.
    mask->resetSearch();
    container->listSearchAction();
    ASSERT_TRUE(phone.settle());
    EXPECT_TRUE(navigation->presentedViewController()) << "the popover asks for a place";
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());
    EXPECT_TRUE(searched.empty());
}

// A mask from the storyboard whose state goes through the archive into another one.
std::shared_ptr<SearchMaskViewController> restoredMask(SearchMaskViewController& from) {
    // Writes the state of one mask and reads it into a second one made from the same storyboard
    // scene, so whatever the second mask shows has come through the encoded data.
    foundation::NSKeyedArchiver archiver(false);
    from.encodeRestorableState(archiver);
    auto data = archiver.encodedData();
    EXPECT_TRUE(data.ok());
    auto to = std::dynamic_pointer_cast<SearchMaskViewController>(
        quelmoapp::searchStoryboard()->instantiateViewControllerWithIdentifier(std::string(quelmoapp::searchMaskScene)));
    // The view is loaded before decoding, so the state arrives at a mask whose view already
    // exists.
    to->loadViewIfNeeded();
    auto unarchiver = foundation::NSKeyedUnarchiver::create(data.value());
    // EXPECT is used because googletest's ASSERT macros need a function that returns void, and
    // this one returns the mask.
    EXPECT_TRUE(unarchiver.ok());
    to->decodeRestorableState(*unarchiver.value());
    return to;
}

TEST_F(SearchTab, TheMasksStateSurvivesTheKeyedArchiver) {
    showTab();
    mask->activateBuyTab();
    // Half a room makes sure that the value survives as a fraction; an integer on the way would
    // turn 3.5 into 3.
    mask->configuration()->findRowByName("search.rooms")->setRowValue(3.5);
    mask->updateWithGeoAreas(storedSearch("purchflat", "sale")->geoLocationAreas());
    auto restored = restoredMask(*mask);
    EXPECT_EQ(restored->currentChooseType().value, 1);
    ASSERT_TRUE(restored->geoAreas());
    EXPECT_EQ(restored->geoAreas()->front()->tag(), "geo-city-belasco");
    EXPECT_EQ(restored->currentBuyOption(), mask->currentBuyOption());
    ASSERT_TRUE(restored->configuration());
    EXPECT_EQ(restored->configuration()->findRowByName("search.rooms")->rowValue().asDouble(), 3.5);
    EXPECT_TRUE(restored->currentSearchParams()) << "with areas the parameter is rebuilt";

    // Without areas, the archive's null leaves the mask without locations.
    mask->resetSearch();
    auto empty = restoredMask(*mask);
    EXPECT_FALSE(empty->geoAreas());
}

}  // namespace
