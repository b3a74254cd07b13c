// The result page over real HTTP to the local listing service: the count and
// the first page, paging one page at a time up to the count, an empty page
// ending it, failures, a held count, re-sorting and later pages in the shown
// order, each checked against the service's own search; the map it opens and
// the coupling of its list with that map.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageBannerCell.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAMapListSynchronizer.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchResultViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAResultMapViewControllerPad.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAObjectlistMapSearchCoordinator.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using quelmoapp::SearchResultPageViewController;
using Fault = quelmo::test::ListingServiceFault;

// Both strings are fragments of a request's JSON body that a fault uses to pick its request, since
// the count and the pages go to the same route. A page request carries "size":50, which does not
// contain "size":0, so a fault on the count leaves the pages alone.
constexpr const char* countRequest = "\"size\":0";
constexpr const char* firstPageRequest = "\"from\":0,\"size\":50";

// A listing without an ID becomes an empty string instead of being skipped, so the result keeps
// the length and order of the input and two results can be compared position by position.
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings) {
    std::vector<std::string> ids;
    for (const auto& listing : listings) ids.push_back(listing->advID().value_or(""));
    return ids;
}

class ResultPageOverLoopback : public ::testing::Test {
protected:
    // The service has to run before a page is shown, because the page starts asking as soon as it
    // loads. A fatal failure here skips the test body but not TearDown, which is why TearDown
    // checks the service pointer before stopping it.
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        auto started = quelmo::test::ListingService::start(quelmo::test::ListingService::DataSet::full);
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        service = started.value();
        ASSERT_TRUE(phone.start());
        auto objects = quelmodal::QMDServiceFactory::objectService();
        parameter = objects->insertEmptySearchParameterObject();
        // Every rental of one town: three pages.
        parameter->setOffertype("rent");
        parameter->setGeoLocationAreas(
            std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{std::make_shared<quelmodal::QMDEGeoArea>(
                "Lindmatt", "Lindmatt", "geo-city-lindmatt", quelmodal::GeoAreaType::place)});
        // The page receives only the object ID of the search, so the search is saved before a page
        // is built from it.
        ASSERT_TRUE(objects->managedObjectContext()->save());
    }
    void TearDown() override {
        // The screen settles while the service still runs; only then is the service stopped.
        EXPECT_TRUE(phone.settle());
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }

    // The page pushed as the application pushes it, its first page shown.
    void showPage(bool waitForFirstPage = true) {
        // ASSERT macros return only from this helper, so a test that calls it goes on after a
        // failure here. Tests that hold the count or fail the first page pass false and do their
        // own waiting: with the count held, resultCount() stays 0 and this wait could not end.
        page = std::make_shared<SearchResultPageViewController>(parameter->objectID());
        // The empty root controller gives the page something to be pushed onto and popped back to,
        // so a stack of size 1 means that no result page is on it.
        navigation = uikit::UINavigationController::create(std::make_shared<uikit::UIViewController>());
        phone.window()->setRootViewController(navigation);
        ASSERT_TRUE(phone.settle());
        navigation->pushViewController(page, false);
        ASSERT_TRUE(phone.settle());
        if (waitForFirstPage) {
            // The count and the first page come from separate requests that can finish in either
            // order, so both conditions are needed.
            ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !table()->isHidden() && page->resultCount() > 0; }));
            ASSERT_TRUE(phone.settle());
        }
    }
    std::shared_ptr<uikit::UITableView> table() const { return page->tableView.lock(); }
    // Counts banner rows as well as listings; shownListings() gives the listings alone.
    long rows() const { return table()->numberOfRowsInSection(0); }
    // Prefetches the row that asks for the next page, as scrolling towards it does.
    void prefetchTriggerRow() {
        // Subtracting the banners from the last row index gives the number of listings minus one.
        // With 50 listings and 6 banners that is 56 - 1 - 6 = 49, a few rows above the bottom. The
        // value has to be worked out anew after each page, because both numbers grow.
        const long trigger = rows() - 1 - page->diffableDataSource()->bannerCount();
        page->tableViewPrefetchRowsAtIndexPaths(*table(), {{0, trigger}});
    }
    void waitForPage() {
        // The page in flight compares equal to its index while it loads and tests false otherwise.
        // It is also cleared when the request fails, so this wait ends for failed pages too and
        // says nothing about success.
        ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !page->pageRequestInFlight(); }));
        ASSERT_TRUE(phone.settle());
    }
    // Counts how often the search path occurs in the service's request log. Count requests, page
    // requests and the searches made by serviceOrder share that path, so tests compare the number
    // before and after a step and do not rely on the total.
    std::size_t searchRequests() {
        auto log = service->controlAnswer("GET", "requests");
        EXPECT_TRUE(log);
        std::size_t count = 0;
        // Stepping one character past each match keeps find from returning the same match again. A
        // log that could not be read fails the expectation above and yields 0.
        for (std::size_t at = 0; log && (at = log.value().find("search/listings", at)) != std::string::npos; ++at)
            ++count;
        return count;
    }
    // Every hit of the search in that order, as the service answers it.
    std::vector<std::string> serviceOrder(std::int64_t total, quelmodal::SortType type,
                                          quelmodal::SortDirection direction) {
        std::vector<std::string> ids;
        bool done = false;
        quelmodal::SearchApiServiceObjc().service()->loadSearchResults(
            *parameter, total, direction, type, [&](quelmodal::SearchItems items, foundation::ErrorPtr error) {
                EXPECT_FALSE(error);
                ids = idsOf(items);
                // A separate flag ends the wait, since an empty or failed answer would leave the
                // list empty and could not be told from one still pending.
                done = true;
            });
        EXPECT_TRUE(quelmo::test::runMainUntil([&] { return done; }));
        return ids;
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<quelmo::test::ListingService> service;
    // The page and serviceOrder both work from this search, so a difference between their results
    // comes from paging or sorting and not from the criteria.
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter;
    std::shared_ptr<SearchResultPageViewController> page;
    std::shared_ptr<uikit::UINavigationController> navigation;
};

TEST_F(ResultPageOverLoopback, PagesComeOneAtATimeInTheServicesOrderUntilTheCountIsReached) {
    showPage();
    const auto count = page->resultCount();
    ASSERT_GT(count, 100) << "the search needs three pages";
    ASSERT_LE(count, 1000);
    // Banners on every tenth row from row 5 add up to this: rows 5, 15, 25, 35, 45 and 55 are six
    // banners, with 5 listings before the first and 9 between each pair, so 5 + 5 * 9 = 50.
    EXPECT_EQ(rows(), 56) << "50 listings and 6 banners";
    const auto rowIsBanner = [&](long row) {
        auto item = page->diffableDataSource()->itemIdentifierForIndexPath({0, row});
        return item && item->as<quelmoapp::SearchResultPageBannerCellViewModel>();
    };
    EXPECT_TRUE(rowIsBanner(5));
    EXPECT_TRUE(rowIsBanner(15));
    EXPECT_FALSE(rowIsBanner(4));

    // Rounds up to whole pages: 101 hits give 150 / 50 = 3, while 100 hits give 149 / 50 = 2.
    const auto pages = (count + 49) / 50;
    // Starts at 1 because page 0 is already shown.
    for (std::int64_t index = 1; index < pages; ++index) {
        const auto before = searchRequests();
        prefetchTriggerRow();
        // The second prefetch comes before the main loop has run again, so the first request is
        // still under way and has to absorb it.
        prefetchTriggerRow();
        EXPECT_EQ(page->pageRequestInFlight(), index);
        waitForPage();
        EXPECT_EQ(searchRequests(), before + 1) << "a second prefetch while page " << index << " loads asks nothing";
        // The last page may be short: with 120 hits the list grows to 100 and then to 120, not
        // 150.
        EXPECT_EQ(static_cast<std::int64_t>(page->shownListings().size()),
                  std::min<std::int64_t>(count, 50 * (index + 1)));
    }
    const auto before = searchRequests();
    // With every hit shown the trigger row still exists, so it is the comparison with the count
    // that has to stop this request.
    prefetchTriggerRow();
    EXPECT_FALSE(page->pageRequestInFlight()) << "all hits are shown";
    EXPECT_EQ(searchRequests(), before);

    const auto shown = idsOf(page->shownListings());
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size()) << "no listing twice";
    EXPECT_EQ(shown, serviceOrder(count, quelmodal::SortType::listingType, quelmodal::SortDirection::desc));
}

TEST_F(ResultPageOverLoopback, AnEmptyPageEndsPagingBeforeACountTheServiceCannotFill) {
    // Only the count gets this made-up answer; page requests match no fault and reach the real
    // search. The page therefore believes in 1001 hits while the service runs out earlier and
    // answers with an empty page.
    ASSERT_TRUE(service->setFault(
        {.route = "search/listings",
         .body = std::string("{\"from\":0,\"size\":0,\"total\":1001,\"results\":[],\"maxFrom\":1000}"),
         .matchBody = std::string(countRequest)}));
    showPage();
    ASSERT_EQ(page->resultCount(), 1001);
    // The guard keeps a page that never becomes exhausted from looping forever. 1001 hits would
    // need 21 pages, so 30 rounds are enough, and the assertion after the loop catches a run that
    // ended on the guard.
    for (int guard = 0; guard < 30 && !page->isPagingExhausted(); ++guard) {
        prefetchTriggerRow();
        ASSERT_TRUE(page->pageRequestInFlight());
        waitForPage();
    }
    ASSERT_TRUE(page->isPagingExhausted());
    const auto before = searchRequests();
    // Fewer listings are shown than the count promises, so only the exhausted state can keep these
    // two prefetches from asking again.
    prefetchTriggerRow();
    prefetchTriggerRow();
    EXPECT_EQ(searchRequests(), before) << "the empty page is not asked for again";
    auto header =
        std::dynamic_pointer_cast<quelmoapp::SearchResultPageOrderHeaderView>(table()->headerViewForSection(0));
    ASSERT_TRUE(header);
    // rfind with position 0 matches only at the very start, so this is a prefix test. A count of
    // 1001 is shown as "1000+" and not as the exact number.
    EXPECT_EQ(header->orderLabel.lock()->attributedText()->string().rfind("1000+ ", 0), 0u);
}

TEST_F(ResultPageOverLoopback, AFailedFirstPageShowsTheErrorWhoseRetryLoadsTheList) {
    // The fault fires once and only for the first page, so the count still succeeds and the retry
    // below gets a real answer.
    ASSERT_TRUE(service->setFault(
        {.route = "search/listings", .status = 500, .times = 1, .matchBody = std::string(firstPageRequest)}));
    showPage(false);
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return table()->backgroundView() != nullptr; }));
    EXPECT_EQ(table()->backgroundView(), page->errorView());
    // The error view is the table's background, so a hidden table would hide the error as well.
    EXPECT_FALSE(table()->isHidden());
    EXPECT_EQ(rows(), 0);

    page->errorView()->retryButton()->sendActionsForControlEvents(uikit::UIControlEventTouchUpInside);
    // Checked before the main loop runs again: the error has to go at the tap itself, not when the
    // retried page arrives.
    EXPECT_EQ(table()->backgroundView(), nullptr);
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return rows() > 0; }));
    EXPECT_EQ(page->shownListings().size(), 50u);
}

TEST_F(ResultPageOverLoopback, ACountThatComesAfterTheFirstPageStillReachesTheHeader) {
    // The service keeps the count answer back until release() is called, which fixes the otherwise
    // random order of count and first page.
    ASSERT_TRUE(service->setFault(
        {.route = "search/listings", .delayUntilReleased = true, .times = 1, .matchBody = std::string(countRequest)}));
    showPage(false);
    // Makes sure the count request has reached the service and is being held before the test looks
    // at the page without it.
    ASSERT_TRUE(service->waitUntilHeld());
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return rows() > 0 && !table()->isHidden(); }));
    ASSERT_TRUE(phone.settle());
    auto header =
        std::dynamic_pointer_cast<quelmoapp::SearchResultPageOrderHeaderView>(table()->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->orderLabel.lock()->attributedText()->string().rfind("0 ", 0), 0u);
    EXPECT_EQ(page->diffableDataSource()->bannerCount(), 0) << "placed for no hits";
    ASSERT_TRUE(service->release());
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return page->resultCount() > 0; }));
    ASSERT_TRUE(phone.settle());
    // The header is looked up again because the table may have put up another view when the count
    // arrived.
    header = std::dynamic_pointer_cast<quelmoapp::SearchResultPageOrderHeaderView>(table()->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->orderLabel.lock()->attributedText()->string().rfind(std::to_string(page->resultCount()) + " ", 0),
              0u);
    EXPECT_EQ(page->diffableDataSource()->bannerCount(), 6) << "the first page's banners, once the count is known";
    // The late count updates the header and the banners but must not drop or repeat the listings
    // already shown.
    EXPECT_EQ(page->shownListings().size(), 50u);
}

TEST_F(ResultPageOverLoopback, AfterSortingByLatestLaterPagesContinueThatOrder) {
    showPage();
    const auto count = page->resultCount();
    ASSERT_GT(count, 100);
    // Pages of the old order still under way are dropped.
    prefetchTriggerRow();
    ASSERT_TRUE(page->pageRequestInFlight());
    auto sorter = page->resultSorter();
    sorter->setDelegate(page);
    // A sort the sorter cannot start (no sheet was offered yet) leaves the list shown, not waiting.
    page->resultSorterDidStartSorting(*sorter, false);
    EXPECT_FALSE(table()->isHidden());
    EXPECT_FALSE(page->activityIndicatorView.lock()->isAnimating());
    // Called for its effect on the sorter, not for the controller it returns: after it the sorter
    // can start a sort, which it could not do a few lines above.
    sorter->sortingController(page->view(), nullptr, parameter);
    sorter->setResultSorting(quelmoapp::QMAResultSorting::latest);
    page->resultSorterDidStartSorting(*sorter, false);
    // The old order is hidden as soon as sorting starts, and the table's return to view is the
    // sign that the sorted answer has arrived.
    EXPECT_TRUE(table()->isHidden());
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !table()->isHidden(); }));
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(page->shownListings().size(), 100u) << "50 shown listings come back as one page of 100";
    EXPECT_FALSE(page->pageRequestInFlight());

    prefetchTriggerRow();
    // The sort brought 100 listings, so the next page is index 100 / 50 = 2. Going on from the old
    // index would ask for page 1 again and repeat listings.
    EXPECT_EQ(page->pageRequestInFlight(), 2);
    waitForPage();
    const auto shown = idsOf(page->shownListings());
    ASSERT_EQ(static_cast<std::int64_t>(shown.size()), std::min<std::int64_t>(count, 150));
    // serviceOrder returns all hits, while at most 150 are shown here, so the two can be equal
    // only if the search has no more than 150 hits. A data set with a larger town would need a
    // further page loaded first.
    EXPECT_EQ(shown, serviceOrder(count, quelmodal::SortType::dateCreated, quelmodal::SortDirection::desc))
        << "newest first throughout, without repeats or gaps";
    auto header =
        std::dynamic_pointer_cast<quelmoapp::SearchResultPageOrderHeaderView>(table()->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->orderButton.lock()->titleForState(uikit::UIControlStateNormal), "Latest");
}

TEST_F(ResultPageOverLoopback, AFailedNextPageIsAskedForAgainAtTheNextPrefetch) {
    showPage();
    // Fails only the request that starts at listing 50, and only once, so the same page succeeds
    // when it is asked for again.
    ASSERT_TRUE(service->setFault(
        {.route = "search/listings", .status = 500, .times = 1, .matchBody = std::string("\"from\":50")}));
    prefetchTriggerRow();
    waitForPage();
    EXPECT_EQ(page->shownListings().size(), 50u);
    prefetchTriggerRow();
    // The failure must not move the page index on: asking for page 2 here would leave a gap of 50
    // listings.
    EXPECT_EQ(page->pageRequestInFlight(), 1);
    waitForPage();
    EXPECT_EQ(page->shownListings().size(), 100u);
}

TEST_F(ResultPageOverLoopback, TheFilledListPassesTheScreenAudit) {
    showPage();
    ASSERT_TRUE(phone.settle());
    const auto findings = phone.audit();
    EXPECT_TRUE(findings.empty()) << uikit::describeScreenAuditFindings(findings);
}

// The map the list's map button presents, as the person sees it open.
struct PresentedMap {
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<quelmoapp::QMAMapSearchResultViewController> screen;
    std::shared_ptr<quelmoapp::QMAResultMapViewControllerPad> map;
};

class ResultMapFromTheList : public ResultPageOverLoopback {
protected:
    // Fills the result step by step and stops at the first part that is not there, leaving the
    // rest null. The map is set only if the navigation controller and the screen were found, so a
    // test needs to assert the map alone. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    PresentedMap openMap() {
        PresentedMap opened;
        auto button = page->mapButton.lock();
        EXPECT_TRUE(button && !button->isHidden()) << "the list offers its map";
        page->mapButtonTapped();
        EXPECT_TRUE(phone.settle());
        opened.navigation =
            std::dynamic_pointer_cast<uikit::UINavigationController>(navigation->presentedViewController());
        if (!opened.navigation || opened.navigation->viewControllers().empty()) return opened;
        opened.screen = std::dynamic_pointer_cast<quelmoapp::QMAMapSearchResultViewController>(
            opened.navigation->viewControllers().front());
        if (opened.screen) opened.map = opened.screen->resultMapViewController();
        return opened;
    }
    // A listing without a location counts as outside. An empty list counts as inside, so callers
    // that need a real answer check for emptiness as well.
    static bool allInside(const quelmoapp::QMAListings& listings, const maps::CoordinateBounds& bounds) {
        return std::all_of(listings.begin(), listings.end(), [&](const auto& listing) {
            auto location = listing->geoCLLocation();
            return location && bounds.containsCoordinate(location->coordinate());
        });
    }
};

TEST_F(ResultMapFromTheList, TheMapButtonCoversTheListWithTheMapOfItsListingsAndBackDismissesIt) {
    showPage();
    const auto shown = page->shownListings();
    auto opened = openMap();
    ASSERT_TRUE(opened.map) << "the map side with its result map inside a navigation controller";
    EXPECT_EQ(opened.navigation->modalPresentationStyle(), uikit::UIModalPresentationStyle::fullScreen);
    EXPECT_EQ(opened.navigation->modalTransitionStyle(), uikit::UIModalTransitionStyle::coverVertical);
    ASSERT_TRUE(opened.screen->state());
    EXPECT_EQ(opened.screen->state()->resultPage()->resultCount(), static_cast<std::uint64_t>(page->resultCount()));
    ASSERT_TRUE(opened.map->items());
    EXPECT_EQ(idsOf(*opened.map->items()), idsOf(shown)) << "the map shows the list's listings in row order";
    EXPECT_EQ(opened.map->parameter(), page->searchParam());
    // Listings without a location stay in the map's items but cannot have a marker, so the marker
    // count is compared with the located ones and not with all that are shown.
    const auto located =
        std::count_if(shown.begin(), shown.end(), [](const auto& listing) { return listing->geoCLLocation(); });
    EXPECT_EQ(opened.map->numberShownItemsOnMap(), static_cast<std::size_t>(located)) << "a marker per located listing";
    // Opening the map also registers it with the shared synchronizer, which is what couples it to
    // the list. The synchronizer holds it by its QMASynchronizableMap base, hence the cast before
    // the pointers are compared.
    EXPECT_EQ(quelmoapp::QMAMapListSynchronizer::sharedInstance()->map().get(),
              static_cast<quelmoapp::QMASynchronizableMap*>(opened.map.get()));

    auto back = opened.screen->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back && back->action());
    EXPECT_EQ(back->title(), "Back");
    // Runs the button's own action on its own target, as a tap would, so the wiring of the button
    // is tested too.
    back->action()->invoke(*back->target(), back, nullptr);
    ASSERT_TRUE(phone.settle());
    EXPECT_FALSE(navigation->presentedViewController()) << "back dismisses the map";
    EXPECT_EQ(navigation->topViewController(), page);
}

TEST_F(ResultMapFromTheList, TheListsNextPageReachesTheMapAndTheMapsAreaSearchReachesTheList) {
    showPage();
    auto opened = openMap();
    ASSERT_TRUE(opened.map && opened.map->items());
    ASSERT_EQ(opened.map->items()->size(), 50u);

    prefetchTriggerRow();
    waitForPage();
    EXPECT_EQ(idsOf(*opened.map->items()), idsOf(page->shownListings())) << "a later page reaches the map";
    ASSERT_EQ(opened.map->items()->size(), 100u);

    // The box around three of the listings: what the map shows is searched, and the map follows.
    maps::CoordinateBounds box;
    for (const auto& listing : page->shownListings()) {
        if (auto location = listing->geoCLLocation()) box = box.includingCoordinate(location->coordinate());
        // A box around one point has no height, so the loop goes on until the north and south
        // edges differ. Two listings at different latitudes are enough.
        if (box.isValid() && box.northEast().latitude != box.southWest().latitude) break;
    }
    ASSERT_TRUE(box.isValid());
    // Reports the box as if the map had been moved. The search parameter is changed during this
    // call, so the next two checks need no waiting; only the new listings do.
    quelmoapp::QMAMapListSynchronizer::sharedInstance()->mapRegionUpdatedWithCoordinateBounds(box, opened.map);
    EXPECT_EQ(page->searchParam()->searchType(), 2) << "the search type of a map area";
    EXPECT_TRUE(page->searchParam()->polygonPath()) << "the viewport rectangle as the outline";
    ASSERT_TRUE(quelmo::test::runMainUntil([&] {
        // The emptiness check matters because allInside is true for an empty list, which would end
        // the wait before the area's listings arrive.
        return opened.map->items() && !opened.map->items()->empty() && allInside(*opened.map->items(), box);
    })) << "the list's first page of the area reaches the map";
    ASSERT_TRUE(phone.settle());
    EXPECT_TRUE(allInside(page->shownListings(), box));
    EXPECT_EQ(idsOf(*opened.map->items()), idsOf(page->shownListings()));
}

TEST_F(ResultMapFromTheList, WithoutAListingTheMapStillOpensAndWithoutANavigationControllerNothingIs) {
    showPage();
    quelmoapp::QMAObjectlistMapSearchCoordinator(page, page->searchParam(), {},
                                                 std::make_shared<quelmodal::QMDTResultPage>(0, 0))
        .navigate();
    ASSERT_TRUE(phone.settle());
    auto presented = std::dynamic_pointer_cast<uikit::UINavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    auto screen =
        std::dynamic_pointer_cast<quelmoapp::QMAMapSearchResultViewController>(presented->viewControllers().front());
    ASSERT_TRUE(screen && screen->resultMapViewController());
    // The items must be set but empty: a null list would mean that the map was never given its
    // result.
    EXPECT_TRUE(screen->resultMapViewController()->items() && screen->resultMapViewController()->items()->empty());
    // Clears the first map away, since the checks at the end rely on nothing being presented.
    navigation->dismiss(false);
    ASSERT_TRUE(phone.settle());

    // This controller sits in no navigation controller, and the second coordinator below gets none
    // at all; navigate() has to return without presenting in both cases.
    auto loose = std::make_shared<uikit::UIViewController>();
    quelmoapp::QMAObjectlistMapSearchCoordinator(loose, page->searchParam(), page->shownListings(), nullptr).navigate();
    quelmoapp::QMAObjectlistMapSearchCoordinator(nullptr, page->searchParam(), page->shownListings(), nullptr)
        .navigate();
    ASSERT_TRUE(phone.settle());
    EXPECT_FALSE(loose->presentedViewController());
    EXPECT_FALSE(navigation->presentedViewController());
}

}  // namespace

namespace {

// Unnamed namespaces in one source file are the same namespace, so the loopback fixture above can
// serve as the base here.
class ResultPageRestoration : public ResultPageOverLoopback {
protected:
    // The archive the page writes, read back as the next launch reads it.
    std::shared_ptr<foundation::NSKeyedUnarchiver> archiveOfPage() {
        foundation::NSKeyedArchiver archiver;
        page->encodeRestorableState(archiver);
        auto data = archiver.encodedData();
        EXPECT_TRUE(data);
        if (!data) return nullptr;
        auto reader = foundation::NSKeyedUnarchiver::create(data.value());
        EXPECT_TRUE(reader);
        return reader ? reader.value() : nullptr;
    }
    // Follows the order of a relaunch: the restoration class makes the page, its state is decoded,
    // it goes onto the stack, and only then is it told that restoring has finished. Decoding comes
    // before the push so that the page has its state when its view appears.
    std::shared_ptr<SearchResultPageViewController> restore(foundation::NSKeyedUnarchiver& archive) {
        auto made = std::dynamic_pointer_cast<SearchResultPageViewController>(
            quelmoapp::SearchResultPageViewControllerRestorationClass::viewController(
                {"QMANavigationTabBarController", "SearchResultPageViewController"}, archive));
        EXPECT_TRUE(made);
        if (!made) return nullptr;
        made->decodeRestorableState(archive);
        navigation->pushViewController(made, false);
        EXPECT_TRUE(phone.settle());
        made->applicationFinishedRestoringState();
        EXPECT_TRUE(phone.settle());
        return made;
    }
};

TEST_F(ResultPageRestoration, DeletedListingsAreLeftOutAndTheOthersComeBackInOrderWithoutASearch) {
    showPage();
    const auto count = page->resultCount();
    page->resultSorter()->setMostRecentSortOption(quelmoapp::QMAResultSorting::latest);
    auto archive = archiveOfPage();
    ASSERT_TRUE(archive);
    auto shown = page->shownListings();
    ASSERT_EQ(shown.size(), 50u);
    auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    std::vector<std::string> kept;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        // Removes positions 10 to 19 from the store, leaving 40 of the 50 listings that the
        // archive was written with; kept records the expected IDs in their old order.
        if (at >= 10 && at < 20)
            context->deleteObject(shown[at]);
        else
            kept.push_back(shown[at]->advID().value_or(""));
    }
    ASSERT_TRUE(context->save());
    navigation->popViewController(false);
    ASSERT_TRUE(phone.settle());
    // Taken after the old page is popped and the screen has settled, so its requests are not
    // charged to the restored page.
    const auto requestsBefore = searchRequests();

    auto restored = restore(*archive);
    ASSERT_TRUE(restored);
    EXPECT_EQ(idsOf(restored->shownListings()), kept);
    // Four banners fit because the fourth follows 5 + 3 * 9 = 32 listings, while a fifth would
    // need 41.
    EXPECT_EQ(restored->diffableDataSource()->bannerCount(), 4) << "banners placed anew over the 40 listings";
    // The count is the archived one and is not lowered by the ten deleted listings.
    EXPECT_EQ(restored->resultCount(), count);
    EXPECT_EQ(restored->resultSorter()->mostRecentSortOption(), quelmoapp::QMAResultSorting::latest);
    EXPECT_FALSE(restored->tableView.lock()->isHidden());
    EXPECT_EQ(searchRequests(), requestsBefore) << "restoring asks the service nothing";
}

TEST_F(ResultPageRestoration, APageWhoseSearchIsGoneIsPopped) {
    showPage();
    auto archive = archiveOfPage();
    ASSERT_TRUE(archive);
    navigation->popViewController(false);
    ASSERT_TRUE(phone.settle());
    auto context = quelmodal::QMDServiceFactory::objectService()->managedObjectContext();
    // Deletes the search itself, not its listings, so the archived page has nothing left to show
    // results for.
    context->deleteObject(parameter);
    ASSERT_TRUE(context->save());

    auto restored = restore(*archive);
    // The restoration class still makes a page here; that the search is gone only shows later,
    // when the page removes itself from the stack.
    ASSERT_TRUE(restored);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the restored page took itself off the stack";
    EXPECT_FALSE(quelmoapp::SearchResultPageViewControllerRestorationClass::viewController({"SomethingElse"}, *archive))
        << "a path that does not name the page restores nothing";
}

}  // namespace

namespace {

// The banner row against the ad server of the listing service.
class ResultBannerCell : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        service = started.value();
        ASSERT_TRUE(phone.start());
        // The sink is shared by the whole process, so it is set before any banner can load and
        // taken back in TearDown; otherwise later tests would report into this one's recorder.
        quelmoapp::AnalyticsEvent::setSink(sink);
        // The nib has to be registered before the next line can find it by name.
        quelmoapp::registerSearchResultPageBannerCellNib();
        auto objects = uikit::UINib::nibWithName("SearchResultPageBannerCell", nullptr)->instantiateWithOwner(nullptr);
        cell = std::dynamic_pointer_cast<quelmoapp::SearchResultPageBannerCell>(objects.front());
        ASSERT_TRUE(cell);
        phone.window()->addSubview(cell);
    }
    void TearDown() override {
        EXPECT_TRUE(phone.settle());
        quelmoapp::AnalyticsEvent::setSink(nullptr);
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }
    // Sets the same cell up again, as a reused table row would be, and waits for the ad to finish.
    // If the ad unit is unchanged no load starts and the wait ends at once.
    void configure(long index) {
        auto table = uikit::UITableView::create({0, 0, 390, 844});
        cell->configure(quelmoapp::SearchResultPageBannerCellViewModel({index, "rent", "en", "srp"}, nullptr, false),
                        {}, {0, 5}, *table);
        ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !cell->bannerView()->isLoading(); }));
    }
    // Returns the number of ad requests since the service started. Each test starts its own
    // service, so the absolute number can be checked.
    std::size_t adRequests() {
        auto answer = service->controlAnswer("GET", "ads");
        EXPECT_TRUE(answer);
        auto parsed = foundation::JSONSerialization::jsonObject(answer ? answer.value() : "{}");
        return parsed ? parsed.value()["requests"].count() : 0;
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    std::shared_ptr<quelmoapp::SearchResultPageBannerCell> cell;
};

TEST_F(ResultBannerCell, AReusedRowAsksAgainOnlyForAnotherAdUnitAndAFailedAdIsReportedOnce) {
    configure(0);
    EXPECT_TRUE(cell->bannerView()->creative());
    configure(2);
    EXPECT_EQ(adRequests(), 1u) << "banners 0 and 2 share the first position's unit";
    configure(1);
    // Banner 1 belongs to the second position and so to another ad unit, which makes the reused
    // cell load again.
    EXPECT_EQ(adRequests(), 2u);
    EXPECT_NE(cell->bannerView()->adUnitID().value_or("").find("inside-full-pos2"), std::string::npos);

    ASSERT_TRUE(service->controlAnswer("POST", "ads", R"({"fill": false})"));
    // The cell last showed banner 1, so going back to banner 0 changes the unit and forces a new
    // load, which now finds no ad. Configuring banner 1 again would ask nothing and so could not
    // fail.
    configure(0);
    // The sink has recorded since SetUp, so a total of one also shows that the two successful
    // loads reported nothing.
    ASSERT_EQ(sink->events().size(), 1u) << "one failure event for the failed load";
    // Only the event names are compared; the error built here just serves to obtain the name of a
    // failure event.
    EXPECT_EQ(
        sink->events()[0].name(),
        quelmoapp::QMAnalytics::ResultsList::adFailed(foundation::NSError(std::string(ads::AdErrorDomain), 1)).name());
}

}  // namespace
