// The search tab as the application shows it in its tab bar: the one-time
// privacy notice, a rent search with a place and its live count, a buy search
// with more criteria, a count still running (grey button), a count that
// failed (0), the popover that asks for a place, and the reset confirmation.
// Counts come from the listing service; the running and the failed count
// each hold or fail only the count of a place no other state uses.

#include <memory>
#include <string>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace applicationscreens {
/// The application's tab bar from its storyboard, shown (QuelmoAppScreens.cpp).
std::shared_ptr<quelmoapp::QMANavigationTabBarController> showTabBar(ScreenBuild& build);
}  // namespace applicationscreens

namespace searchtabscreens {

struct SearchTab {
    std::shared_ptr<quelmoapp::QMASearchViewController> page;
    std::shared_ptr<quelmoapp::QMASearchContainerViewController> container;
    std::shared_ptr<quelmoapp::SearchMaskViewController> mask;
};

/// The application's tab bar on its search tab; the notice already seen unless `firstRun`.
std::optional<SearchTab> showSearchTab(ScreenBuild& build, bool firstRun = false) {
    if (!firstRun) quelmoapp::UserAccountStore().setWasPrivacyPolicyUpdateNoticeShown(true);
    auto tabs = applicationscreens::showTabBar(build);
    if (!tabs || tabs->viewControllers().empty()) return std::nullopt;
    auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(tabs->viewControllers().front());
    SearchTab tab;
    tab.page = navigation ? std::dynamic_pointer_cast<quelmoapp::QMASearchViewController>(navigation->topViewController())
                          : nullptr;
    tab.container = tab.page ? tab.page->searchContainerController() : nullptr;
    tab.mask = tab.container ? tab.container->searchMaskController() : nullptr;
    if (!tab.mask) {
        build.fail("the search tab shows no search form");
        return std::nullopt;
    }
    return tab;
}

std::shared_ptr<quelmodal::QMDEGeoArea> place(const std::string& name, const std::string& id) {
    return std::make_shared<quelmodal::QMDEGeoArea>(name, name, id, quelmodal::GeoAreaType::place);
}

/// The place as the geo-area screen hands it back, then the count of the service.
void choosePlace(ScreenBuild& build, SearchTab& tab, const std::string& name, const std::string& id,
                 bool waitForCount = true) {
    tab.mask->updateWithGeoAreas(quelmoapp::QMAGeoAreas{place(name, id)});
    if (waitForCount) build.waitUntil([&] { return !tab.mask->searchPreviewRequestRunning(); }, "the count");
    build.settle();
}

void privacyNotice(ScreenBuild& build) { showSearchTab(build, true); }

void rentWithPlace(ScreenBuild& build) {
    auto tab = showSearchTab(build);
    if (tab) choosePlace(build, *tab, "Belasco", "geo-city-belasco");
}

void buyExtended(ScreenBuild& build) {
    auto tab = showSearchTab(build);
    if (!tab) return;
    build.tapElement(foundation::NSLocalizedString("sale"));
    choosePlace(build, *tab, "Hohenbrunn", "geo-city-hohenbrunn");
    build.tapElement(foundation::NSLocalizedString("search.button.extendedSearch"));
    build.waitUntil([&] { return !tab->mask->searchPreviewRequestRunning(); }, "the count");
}

void countRunning(ScreenBuild& build) {
    auto tab = showSearchTab(build);
    if (tab) choosePlace(build, *tab, "Altlindau", "geo-city-altlindau", false);
}

void countFailed(ScreenBuild& build) {
    auto tab = showSearchTab(build);
    if (tab) choosePlace(build, *tab, "Belaun", "geo-city-belaun");
}

void noLocationPopover(ScreenBuild& build) {
    auto tab = showSearchTab(build);
    if (!tab) return;
    build.tapElement(quelmoapp::showResultsButtonTitle(0));
}

void resetConfirmation(ScreenBuild& build) {
    auto tab = showSearchTab(build);
    if (!tab) return;
    choosePlace(build, *tab, "Belasco", "geo-city-belasco");
    tab->page->resetSearchMask();
    build.settle();
}

}  // namespace searchtabscreens

void addQuelmoAppSearchTabScreens(ScreenCatalogue& catalogue) {
    using namespace searchtabscreens;
    catalogue.add("search-tab", "privacy-notice", "The first appearance: the privacy-policy notice above the form.",
                  privacyNotice,
                  {.shows = {{"We have updated our privacy policy.", "Wir haben unsere Datenschutzerklärung aktualisiert."},
                             {"Rent", "Mieten"}}});
    catalogue.add("search-tab", "rent-with-place", "A rent search in Belasco: the button shows its count.",
                  rentWithPlace, {.listingService = true, .shows = {{"Belasco"}, {"Search", "Suchen"}}});
    catalogue.add("search-tab", "buy-extended", "A buy search in Hohenbrunn with more criteria shown.", buyExtended,
                  {.listingService = true, .shows = {{"Hohenbrunn"}, {"Fewer criteria", "Weniger Kriterien"}}});
    catalogue.add("search-tab", "count-running", "The count of Altlindau still running: the button is grey.",
                  countRunning,
                  {.serviceFaults = {{R"({"route": "search/listings", "delayUntilReleased": true,)"
                                      R"( "match": {"body": "geo-city-altlindau"}})"}},
                   .shows = {{"Altlindau"}}});
    catalogue.add("search-tab", "count-failed", "The count of Belaun failed: the button shows 0.", countFailed,
                  {.serviceFaults = {{R"({"route": "search/listings", "status": 500,)"
                                      R"( "match": {"body": "geo-city-belaun"}})"}},
                   .shows = {{"Belaun"}, {"Show 0 results", "0 Ergebnisse anzeigen"}}});
    catalogue.add("search-tab", "no-location-popover", "Show results without a place: the popover asks for one.",
                  noLocationPopover, {.shows = {{"Please enter a location.", "Bitte geben Sie einen Ort ein."}}});
    catalogue.add("search-tab", "reset-confirmation", "The reset asks first.", resetConfirmation,
                  {.listingService = true, .shows = {{"Reset search", "Suche zurücksetzen"}}});
}

}  // namespace quelmoscreens
