// The result list in the catalogue: pushed over the search page as a search
// pushes it, against the local listing service; each state that needs a fault
// searches a town of its own, so the fault meets only its requests.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewController.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "tools/screens/QuelmoAppResultListScreens.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

using quelmoapp::SearchResultPageViewController;

// Rentals of flats, in one town (`areaTag`) or the whole country (empty).
std::shared_ptr<SearchResultPageViewController> pushResultList(ScreenBuild& build, const std::string& areaTag) {
    auto objects = quelmodal::QMDServiceFactory::objectService();
    // The search is created in the object service's store because the page receives only its
    // object ID, not the object.
    auto parameter = objects->insertEmptySearchParameterObject();
    parameter->setChoosetype("rentflat");
    parameter->setOffertype("rent");
    if (!areaTag.empty())
        parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
            // The tag fills all three text arguments of the area. The service faults registered
            // below match the same tag in the request body, so a tag such as "geo-city-pontval"
            // must be spelled alike in both places.
            std::make_shared<quelmodal::QMDEGeoArea>(areaTag, areaTag, areaTag, quelmodal::GeoAreaType::place)});
    // Saved before the page is made, since the page has to find the search by its ID. A failed
    // save fails the build and returns null, which is why callers test the page before using it.
    if (!objects->managedObjectContext()->save()) {
        build.fail("the search parameter cannot be stored");
        return nullptr;
    }
    // Stands in for the search page beneath the list; its title is what the navigation bar can
    // offer as the way back.
    auto search = std::make_shared<uikit::UIViewController>();
    search->setTitle(foundation::NSLocalizedString("search.tab.explore.short"));
    // Must come before the push, which reaches the navigation controller through this page.
    build.showInNavigation(search);
    auto page = std::make_shared<SearchResultPageViewController>(parameter->objectID());
    search->navigationController()->pushViewController(page, true);
    build.settle();
    // The page is on screen here but its results may still be on their way: each caller waits for
    // the state it needs.
    return page;
}

// Asks for a visible table, a positive result count and at least one row in section 0, so a count
// without rows is not enough. Returns false when that state does not come, and callers then stop.
// It suits only searches with hits.
bool waitForResultRows(ScreenBuild& build, const std::shared_ptr<SearchResultPageViewController>& page) {
    return build.waitUntil(
        [page] {
            auto table = page->tableView.lock();
            return table && !table->isHidden() && page->resultCount() > 0 && table->numberOfRowsInSection(0) > 0;
        },
        "the first page of results");
}

namespace {

// The rows have to be there before the scroll. Row 5 counts from zero, so it is the sixth row, the
// one behind the fifth card when the cards start at row 0.
void resultListFilled(ScreenBuild& build) {
    auto page = pushResultList(build, "");
    if (!page || !waitForResultRows(build, page)) return;
    // The fifth card and the banner behind it.
    page->tableView.lock()->scrollToRow({0, 5}, uikit::UITableViewScrollPosition::middle, false);
    // The data source is asked for banners, as rows alone do not show that one has arrived.
    build.waitUntil([page] { return page->diffableDataSource()->bannerCount() > 0; }, "the banners");
    build.settle();
}

void resultListTop(ScreenBuild& build) {
    auto page = pushResultList(build, "");
    if (page) waitForResultRows(build, page);
}

// Returns without waiting for rows: the fault registered for this town holds the answer back, so
// waitForResultRows could not succeed.
void resultListLoading(ScreenBuild& build) { pushResultList(build, "geo-city-pontval"); }

void resultListError(ScreenBuild& build) {
    auto page = pushResultList(build, "geo-city-seerain");
    if (!page) return;
    build.waitUntil(
        [page] {
            auto table = page->tableView.lock();
            // A failed first page leaves no rows to wait for; the table's background view is the
            // sign that the error is up.
            return table && table->backgroundView() != nullptr;
        },
        "the error of the failed first page");
}

void resultListSortSheet(ScreenBuild& build) {
    auto page = pushResultList(build, "");
    if (!page || !waitForResultRows(build, page)) return;
    // The button is found by the name of the order it currently shows, so this works only while
    // the list is sorted by top offers.
    build.tapElement(foundation::NSLocalizedString("objectList.sortType.topOffers"));
}

// The first search must succeed so that there is a list for the toast to lie over. Only the second
// request, for the map's area, meets the fault.
void resultListErrorToast(ScreenBuild& build) {
    auto page = pushResultList(build, "");
    if (!page || !waitForResultRows(build, page)) return;
    // A search of the map's visible area whose first page fails.
    page->loadResultsForAreaWithCoordinateBounds(maps::CoordinateBounds({44.5, -29.5}, {44.9, -29.0}), nullptr);
    build.waitUntil(
        [page] {
            auto toast = page->errorToastView.lock();
            return toast && !toast->isHidden();
        },
        "the error toast");
}

// waitForResultRows needs a count above 0 and would never be satisfied here, so a visible table is
// enough.
void resultListNoHits(ScreenBuild& build) {
    auto page = pushResultList(build, "geo-city-nowhere");
    if (!page) return;
    build.waitUntil(
        [page] {
            auto table = page->tableView.lock();
            return table && !table->isHidden();
        },
        "the empty list");
}

void resultListOneHit(ScreenBuild& build) {
    // Of the flats and houses for rent, one lies in Weissikon.
    auto page = pushResultList(build, "geo-city-weissikon");
    // A single hit already meets the wait, which asks for more than 0 results and rows.
    if (page) waitForResultRows(build, page);
}

}  // namespace

void addQuelmoAppResultListScreens(ScreenCatalogue& catalogue) {
    catalogue.add("result-list", "filled", "The cards of a search with a banner behind the fifth.", resultListFilled,
                  {.listingService = true, .shows = {{"Advertisement", "Advertisement"}}});
    catalogue.add("result-list", "top", "The top of the list: the count, the order button and the first cards.",
                  resultListTop,
                  {.listingService = true, .shows = {{"results", "Ergebnisse"}, {"Top offers", "Top-Angebote"}}});
    // The fault matches the town's tag in the body, so the searches of other screens are not held.
    // No texts are expected, as the results never arrive.
    catalogue.add(
        "result-list", "first-page-loading", "The first page still on its way.", resultListLoading,
        {.listingService = true,
         .serviceFaults = {
             {R"({"route": "search/listings", "delayUntilReleased": true, "match": {"body": "geo-city-pontval"}})"}}});
    catalogue.add(
        "result-list", "error", "The first page failed: the error with its retry button.", resultListError,
        {.listingService = true,
         .serviceFaults = {{R"({"route": "search/listings", "status": 500, "match": {"body": "geo-city-seerain"}})"}},
         .shows = {{"Try again", "Erneut versuchen"}}});
    catalogue.add("result-list", "sort-sheet", "The sort button tapped: the orders offered for flats.",
                  resultListSortSheet, {.listingService = true, .shows = {{"Latest", "Neueste"}}});
    // In the raw string the backslashes reach the JSON, where they escape the quotes: the body
    // must contain "polygon" with its quotation marks. The countrywide search that fills the list
    // first is meant to pass unmatched.
    catalogue.add(
        "result-list", "error-toast", "A search of the map's area failed: the toast over the list.",
        resultListErrorToast,
        {.listingService = true,
         .serviceFaults = {{R"({"route": "search/listings", "status": 500, "match": {"body": "\"polygon\""}})"}},
         .shows = {{"The results could not be loaded. Please try again.",
                    "Die Ergebnisse konnten nicht geladen werden. Bitte versuchen Sie es erneut."}}});
    // Needs no fault: the town's tag simply finds nothing, and the header still shows a count.
    catalogue.add("result-list", "no-hits", "A search without hits: the header counts 0.", resultListNoHits,
                  {.listingService = true, .shows = {{"0 results", "0 Ergebnisse"}}});
    catalogue.add("result-list", "one-hit", "A search with one hit: the header counts it in the singular.",
                  resultListOneHit, {.listingService = true, .shows = {{"1 result", "1 Ergebnis"}}});
}

}  // namespace quelmoscreens
