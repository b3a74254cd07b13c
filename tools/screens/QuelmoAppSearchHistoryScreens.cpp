// The search history and the object-type chooser in the catalogue, each pushed
// on the search tab's navigation controller as the search mask pushes them.

#include <memory>
#include <string>

#include "Platform/UIKit/UINavigationController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/ChooseTypeOptions/QMAChooseTypeOptionsViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/SearchHistory/QMASearchHistoryViewController.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace searchhistoryscreens {

// The search tab's stack with `page` pushed on it, so the page shows its way back.
void pushOnSearchTab(ScreenBuild& build, const uikit::UIViewControllerPtr& page) {
    // The cast is checked because pushing needs a navigation controller; if instance() gives
    // something else, the failure is recorded and the page is never shown. The tab becomes the
    // window's root and settles before the push, so the page lands on a stack that is already on
    // screen. The push is not animated.
    auto tab = std::dynamic_pointer_cast<uikit::UINavigationController>(quelmoapp::QMASearchViewController::instance());
    if (!tab) return build.fail("the search tab is not a navigation controller");
    build.show(tab);
    tab->pushViewController(page, false);
    build.settle();
}

// Inserts a new object on each call, so two calls with the same `rent` give separate objects with
// equal values. fillHistory relies on this to give the alert a parameter of its own.
std::shared_ptr<quelmodal::QMDESearchParameter> storedSearch(quelmodal::QMDObjectService& objects, bool rent) {
    auto search = objects.insertEmptySearchParameterObject();
    search->setSearchType(1);
    if (rent) {
        search->setOffertype("rent");
        search->setChoosetype("rentflat");
        search->setGeoLocationAreas(quelmoapp::QMAGeoAreas{std::make_shared<quelmodal::QMDEGeoArea>(
            "Lindmatt", "Lindmatt", "geo-city-lindmatt", quelmodal::GeoAreaType::place)});
        search->setRentFrom(1000);
        search->setRentTo(2500);
        search->setNumberRoomsFrom(2.5);
        search->setNumberRoomsTo(4.5);
    } else {
        search->setOffertype("sale");
        search->setChoosetype("purchofh");
        // The entries below promise "3239 Alterldorf", which is this zip and city together; change
        // them along with those promises. The rent branch's "Lindmatt" is tied to its promise in
        // the same way.
        search->setZip("3239");
        search->setCity("Alterldorf");
        search->setPriceFrom(500000);
        search->setPriceTo(900000);
    }
    return search;
}

// Two searches, the newer already saved as an alert.
bool fillHistory(ScreenBuild& build) {
    auto objects = quelmodal::QMDServiceFactory::objectService();
    if (!objects) {
        build.fail("there is no object service");
        return false;
    }
    // The buy search goes in first, which makes the rent search the newer one. historyEditing
    // depends on this order when it picks its row.
    objects->addSearchHistoryParameter(storedSearch(*objects, false));
    auto saved = objects->addSearchHistoryParameter(storedSearch(*objects, true));
    auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*objects->managedObjectContext());
    alert->setParameter(storedSearch(*objects, true));
    // The alert holds a second rent search, not the stored object, so this check passes only if
    // the service matches searches by their content. A miss is recorded, yet the function still
    // returns true, so the history is drawn along with the failure.
    if (!objects->existsAlertWithParameter(saved)) build.fail("the saved search's alert is not found");
    return true;
}

// Null only when the storyboard gives no fitting controller. A failed push is recorded in `build`,
// but the controller is still returned.
std::shared_ptr<quelmoapp::QMASearchHistoryViewController> showHistory(ScreenBuild& build) {
    auto history = quelmoapp::QMASearchHistoryViewController::instance();
    if (!history) {
        build.fail("the history storyboard gives another controller");
        return nullptr;
    }
    pushOnSearchTab(build, history);
    return history;
}

void historyTwoSearches(ScreenBuild& build) {
    // The searches are stored before the history is created, so the screen finds them when it
    // loads.
    if (fillHistory(build)) showHistory(build);
}

// Stores nothing itself, so the no-data row appears only if the process started with a home that
// holds no earlier searches.
void historyEmpty(ScreenBuild& build) { showHistory(build); }

void historyEditing(ScreenBuild& build) {
    if (!fillHistory(build)) return;
    auto history = showHistory(build);
    if (!history) return;
    history->editManager()->editBarButtonPressed();
    // Lets the switch to editing finish before a row is selected.
    build.settle();
    // Row 0 of section 1 is the older search, the buy search that fillHistory added first.
    history->tableView()->selectRow(uikit::IndexPath::forRow(0, 1), false, uikit::UITableViewScrollPosition::none);
    build.settle();
}

// The rent options with a reopened search's option marked.
void objectTypeRent(ScreenBuild& build) {
    // This mask is never shown; it only supplies the options, which are empty until
    // loadChooseTypeOptions has run.
    auto mask = std::make_shared<quelmoapp::SearchMaskViewController>();
    mask->loadChooseTypeOptions();
    if (mask->rentOptions().empty()) return build.fail("the rent options did not load");
    auto chooser = quelmoapp::QMAChooseTypeOptionsViewController::instance();
    // The current option is built from its key and value instead of being taken from the loaded
    // list, as a reopened search would supply it.
    chooser->setupWithOptions(mask->rentOptions(),
                              quelmoapp::QMAChooseTypeOption{{"LabelKey", "search.options.rentofh"},
                                                             {"OptionValue", "rentofh"}},
                              nullptr);
    pushOnSearchTab(build, chooser);
}

}  // namespace searchhistoryscreens

// No entry here asks for the listing service, so these states also build when apiBaseUrl is unset.
void addQuelmoAppSearchHistoryScreens(ScreenCatalogue& catalogue) {
    using namespace searchhistoryscreens;
    catalogue.add("search-history", "two-searches",
                  "Two stored searches: one already saved as an alert (its button disabled), one not.",
                  historyTwoSearches,
                  {.shows = {{"Save as alert", "Als Suchabo speichern"}, {"Lindmatt"}, {"3239 Alterldorf"}}});
    catalogue.add("search-history", "empty", "No search run yet: the no-data row.", historyEmpty,
                  {.shows = {{"No searches yet", "Noch keine Suchen"}}});
    // The promise covers only the older search's text; neither editing mode nor the selection is
    // checked by it.
    catalogue.add("search-history", "editing", "The edit button pressed and the older search selected.",
                  historyEditing, {.shows = {{"3239 Alterldorf"}}});
    catalogue.add("object-type", "rent-options", "The rent options of the object-type button, the current one marked.",
                  objectTypeRent, {.shows = {{"Property type", "Objektart"}, {"House", "Haus"}}});
}

}  // namespace quelmoscreens
