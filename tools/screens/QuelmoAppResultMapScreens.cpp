// The result map in the catalogue: opened from the result list with its map
// button, as a person opens it, against the local listing service; bubbles and
// markers are tapped and outlines drawn with a finger.

#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/SDKs/Maps/MapView.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingPopoverViewController.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchResultViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAMapSearchViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAResultMapViewControllerPad.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAObjectlistMapSearchCoordinator.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"
#include "tools/screens/QuelmoAppResultListScreens.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace applicationscreens {
/// The application's tab bar from its storyboard, shown (QuelmoAppScreens.cpp).
std::shared_ptr<quelmoapp::QMANavigationTabBarController> showTabBar(ScreenBuild& build);
}  // namespace applicationscreens

namespace {

using quelmoapp::QMAMapSearchResultViewController;
using quelmoapp::QMAResultMapViewControllerPad;

// The chain from the presented screen down to its map view. openMapFromList hands it out only once
// mapView is set, and each link is read from the one before, so its callers use all three without
// null tests.
struct OpenedMap {
    std::shared_ptr<QMAMapSearchResultViewController> screen;
    std::shared_ptr<QMAResultMapViewControllerPad> map;
    std::shared_ptr<maps::MapView> mapView;
};

// The list of rentals in one town (`areaTag`) or the whole country (empty), its map opened
// with the list's map button.
std::optional<OpenedMap> openMapFromList(ScreenBuild& build, const std::string& areaTag) {
    // Both steps come before the tap on the map button: the map shows the list's listings, so the
    // list must have its first page of results before it is left.
    auto page = pushResultList(build, areaTag);
    if (!page || !waitForResultRows(build, page)) return std::nullopt;
    // The button is found by its localised text, so the same call works in whichever language the
    // screen is drawn.
    if (!build.tapElement(foundation::NSLocalizedString("searchResult.button.map"))) return std::nullopt;
    OpenedMap opened;
    // The map screen appears some time after the tap, so each poll reads the whole chain again
    // from the top view controller. A missing link makes the later ones null, which lets the
    // single test of mapView stand for all three.
    if (!build.waitUntil(
            [&] {
                opened.screen = std::dynamic_pointer_cast<QMAMapSearchResultViewController>(build.topViewController());
                opened.map = opened.screen ? opened.screen->resultMapViewController() : nullptr;
                opened.mapView = opened.map ? opened.map->mapView() : nullptr;
                // A map view without listings is not enough: the callers look for bubbles and
                // markers straight away, so the wait goes on until at least one item is shown.
                return opened.mapView && opened.map->numberShownItemsOnMap() > 0;
            },
            "the map with the list's listings"))
        return std::nullopt;
    build.settle();
    return opened;
}

// Tells a bubble from a listing's marker by its text: a bubble reads as digits with at most one
// plus, at the end. "77" and "99+" pass, while "", "9+9" and "CHF 2150" do not. A marker labelled
// with digits alone would therefore count as a bubble.
bool isBubbleLabel(const std::string& label) {
    if (label.empty()) return false;
    // The cast is needed because isdigit is undefined for negative values, and the bytes of a
    // non-ASCII character in UTF-8 are negative where char is signed.
    for (std::size_t i = 0; i < label.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(label[i])) && !(label[i] == '+' && i + 1 == label.size()))
            return false;
    return true;
}

// The tappable elements of the map (bubbles and markers), as the screen reader lists them.
std::vector<uikit::UIAccessibilityElement> tappableMapElements(const maps::MapView& map) {
    // Elements without a label are left out here, which is why the callers may dereference the
    // label of each returned element without a test. The result holds copies, so it stays usable
    // while the map changes, though its frames may be out of date by then.
    std::vector<uikit::UIAccessibilityElement> found;
    for (const auto& element : map.accessibilityElements())
        if ((element.traits & uikit::UIAccessibilityTraitButton) && element.label) found.push_back(element);
    return found;
}

// Takes the middle of the element's frame from the map's coordinates to the window's. A null
// target view means the window, and window points are what the event driver is given for its
// touches.
uikit::CGPoint windowPointOfElement(const maps::MapView& map, const uikit::UIAccessibilityElement& element) {
    return map.convertPointToView({element.frame.midX(), element.frame.midY()}, nullptr);
}

// Taps bubbles (each zooms in) until a listing's own marker shows, then that marker.
bool tapFirstMarker(ScreenBuild& build, const OpenedMap& opened) {
    // The limit of twelve taps ends the loop if the bubbles never split into single listings.
    for (int taps = 0; taps < 12; ++taps) {
        // The elements are read anew in each round, because a tapped bubble zooms the map and the
        // earlier frames no longer match what is shown.
        const auto elements = tappableMapElements(*opened.mapView);
        if (elements.empty()) break;
        // Points into this round's vector, so it must not be kept beyond the round.
        const uikit::UIAccessibilityElement* marker = nullptr;
        for (const auto& element : elements)
            if (!isBubbleLabel(*element.label)) {
                marker = &element;
                break;
            }
        uikit::UIEventDriver touches(build.window());
        // A marker goes before any bubble; without one the first bubble is tapped to zoom in
        // further. The break above guarantees that front() has an element.
        touches.tapAtPoint(windowPointOfElement(*opened.mapView, marker ? *marker : elements.front()));
        // Gives the zoom time to finish, so that the next round reads settled positions.
        build.wait(1);
        // Says only that a marker was tapped, not that the map selected it; resultMapMarkerCard
        // waits for the selection itself.
        if (marker) return true;
    }
    // Reached after twelve taps on bubbles, and also as soon as the map lists no tappable element.
    build.fail("no listing marker showed after tapping the bubbles");
    return false;
}

// The first press of the polygon button shows how to draw; a tap beside the coach mark puts it away.
void dismissCoachMark(ScreenBuild& build) {
    // The popover needs a moment to come up. Checked too early it would be missed, and the
    // finger's stroke would land on the coach mark instead of the map.
    build.wait(0.5);
    // No coach mark is a normal case, not a failure: drawOutline then goes on with the stroke at
    // once.
    if (!std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCOnboardingPopoverViewController>(
            build.topViewController()))
        return;
    const auto bounds = build.window()->bounds();
    // A point near the lower left corner, away from the popover. In a window of 390 by 844 points
    // it is (20, 724).
    uikit::UIEventDriver(build.window()).tapAtPoint({bounds.minX() + 20, bounds.maxY() - 120});
    build.wait(0.5);
    // A popover that is still there is reported, but the function returns normally and the caller
    // draws all the same.
    if (std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCOnboardingPopoverViewController>(
            build.topViewController()))
        build.fail("a tap beside the coach mark leaves it shown");
}

// Draws a closed outline of `radius` points round the map's centre with a finger, after the polygon button.
void drawOutline(ScreenBuild& build, const OpenedMap& opened, uikit::CGFloat radius) {
    if (!build.tapElement(foundation::NSLocalizedString("resultMap.button.polygonSearch"))) return;
    dismissCoachMark(build);
    // The centre is converted to window coordinates because the driver's touches are given in
    // them; on the pad the map need not start at the window's corner.
    const auto bounds = opened.mapView->bounds();
    const auto centre = opened.mapView->convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
    uikit::UIEventDriver touches(build.window());
    constexpr int points = 40;
    // The stroke starts at angle 0 on the full radius. The last step, i = 40, has angle 2π and 40
    // % 8 = 0, so it comes back to this same point and the outline is closed.
    touches.touchDown({{centre.x + radius, centre.y}});
    for (int i = 1; i <= points; ++i) {
        // Spaces the moves 10 ms apart, so the stroke of 40 moves takes about 0.4 seconds and
        // arrives as a drag, not as one jump.
        uikit::UIEventDriver::wait(0.01);
        const double angle = 2 * M_PI * i / points;
        // Groups of four points alternate between the full radius and 0.6 of it, which gives a
        // star of five arms. With a radius of 120 the points i = 1 to 3 lie at 120, i = 4 to 7 at
        // 72, and i = 8 to 11 at 120 again.
        const uikit::CGFloat r = (i % 8 < 4) ? radius : radius * 0.6;
        // The window's y axis points down, so growing angles move the finger clockwise on the
        // screen.
        touches.touchMove({{centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)}});
    }
    touches.touchUp();
    build.settle();
}

void resultMapBubbles(ScreenBuild& build) {
    auto opened = openMapFromList(build, "geo-city-lindmatt");
    if (!opened) return;
    // openMapFromList has waited for items on the map, but these may be markers as well; the
    // picture needs at least one element that reads as a bubble.
    build.waitUntil(
        [&] {
            for (const auto& element : tappableMapElements(*opened->mapView))
                if (isBubbleLabel(*element.label)) return true;
            return false;
        },
        "the bubbles");
}

void resultMapMarkerCard(ScreenBuild& build) {
    auto opened = openMapFromList(build, "geo-city-lindmatt");
    if (!opened || !tapFirstMarker(build, *opened)) return;
    // The tap may take effect a little later, so the selection is awaited before the picture is
    // taken.
    build.waitUntil([&] { return opened->mapView->selectedMarker() != nullptr; }, "the chosen marker");
    build.wait(1);
}

void resultMapPolygon(ScreenBuild& build) {
    auto opened = openMapFromList(build, "geo-city-lindmatt");
    if (!opened) return;
    // A radius of 120 points over a single town, in contrast to the 170 points over the whole
    // country in resultMapPolygonTooLarge.
    drawOutline(build, *opened, 120);
    build.waitUntil(
        [&] {
            // The button's state says that an outline was drawn, and the polygon path in the
            // parameter that the search carries it; both must hold. The null tests come first
            // because the helper and the parameter may not be there at an early poll.
            return opened->map->helper() &&
                   opened->map->helper()->currentPolygonSearchButtonState() ==
                       quelmoapp::QMAPolygonSearchButtonState::drawn &&
                   opened->map->parameter() && opened->map->parameter()->polygonPath();
        },
        "the outline searched");
    build.wait(1);
}

void resultMapPolygonTooLarge(ScreenBuild& build) {
    // The empty area tag opens the whole country, so the map is zoomed out and the same finger
    // movement spans far more ground than over one town.
    auto opened = openMapFromList(build, "");
    if (!opened) return;
    drawOutline(build, *opened, 170);
    // A phone's closest zoom shows less than the limit across, so there the outline is searched.
    if (build.variant().device == ScreenDevice::phone) {
        build.waitUntil(
            [&] {
                return opened->map->helper()->currentPolygonSearchButtonState() ==
                       quelmoapp::QMAPolygonSearchButtonState::drawn;
            },
            "the outline searched");
        return;
    }
    // On the pad the alert is the expected outcome, so its absence when the wait ends is the
    // failure.
    build.waitUntil(
        [&] { return std::dynamic_pointer_cast<uikit::UIAlertController>(build.topViewController()) != nullptr; },
        "the alert of the too-large outline");
}

// MARK: The map search of the pad's search tab

struct MapSearchTab {
    std::shared_ptr<quelmoapp::QMAMapSearchViewController> search;  // null on a phone
    std::shared_ptr<quelmoapp::QMASearchViewController> page;
};

// The application's tab bar on its search tab, the privacy notice already seen: on the pad the map
// search with the form in its flap, on a phone the form alone.
std::optional<MapSearchTab> showMapSearchTab(ScreenBuild& build) {
    // Set before the tab bar is built, so the flag is already in place when the first tab appears.
    quelmoapp::UserAccountStore().setWasPrivacyPolicyUpdateNoticeShown(true);
    // Both cases have been reported by then: showTabBar fails the build when it cannot make the
    // tabs and also when their number is not five.
    auto tabs = applicationscreens::showTabBar(build);
    if (!tabs || tabs->viewControllers().empty()) return std::nullopt;
    auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(tabs->viewControllers().front());
    MapSearchTab tab;
    auto top = navigation ? navigation->topViewController() : nullptr;
    // The type of the top controller decides the layout here, not the device; the device is
    // compared further down.
    tab.search = std::dynamic_pointer_cast<quelmoapp::QMAMapSearchViewController>(top);
    if (tab.search) {
        // On the pad the form sits one level deeper, inside the setup controller that fills the
        // flap.
        auto setup =
            std::dynamic_pointer_cast<quelmoapp::QMAMapSearchSetupViewController>(tab.search->setupViewController());
        tab.page = setup ? setup->searchViewController() : nullptr;
        auto result = tab.search->resultViewController();
        // Checked here once, so that mapSearchResults can walk from the search to its map
        // controller without testing each step.
        if (!result || !result->resultMapViewController() || !result->resultMapViewController()->mapView()) {
            build.fail("the map search shows no map");
            return std::nullopt;
        }
    } else {
        tab.page = std::dynamic_pointer_cast<quelmoapp::QMASearchViewController>(top);
    }
    // Without this test a pad that came up with the phone's plain form would pass, since the cast
    // above simply takes the other branch.
    if (build.variant().device == ScreenDevice::pad && !tab.search) {
        build.fail("the pad's search tab is not the map search");
        return std::nullopt;
    }
    // Also catches a setup controller of another type and a top page that is no search page, as
    // both leave page null. Callers may rely on the page and its search mask.
    if (!tab.page || !tab.page->searchMaskViewController()) {
        build.fail("the search tab shows no search form");
        return std::nullopt;
    }
    build.settle();
    return tab;
}

// The form is the whole picture, so the returned tab is not needed.
void mapSearchForm(ScreenBuild& build) { showMapSearchTab(build); }

void mapSearchResults(ScreenBuild& build) {
    auto tab = showMapSearchTab(build);
    if (!tab) return;
    auto mask = tab->page->searchMaskViewController();
    // Sets the town directly on the form instead of going through a location picker. The tag is
    // the one that openMapFromList is given for the same town.
    mask->updateWithGeoAreas(quelmoapp::QMAGeoAreas{std::make_shared<quelmodal::QMDEGeoArea>(
        "Lindmatt", "Lindmatt", "geo-city-lindmatt", quelmodal::GeoAreaType::place)});
    // The form asks for a count after the area changes; the button is tapped only when that
    // request is over and the form has settled.
    if (!build.waitUntil([&] { return !mask->searchPreviewRequestRunning(); }, "the count")) return;
    build.settle();
    auto container = tab->page->searchContainerController();
    // The button is held weakly by its controller, so it is locked once and kept for the tap.
    auto button = container ? container->listSearchButton.lock() : nullptr;
    if (!button) return build.fail("the form has no list-search button");
    build.tap(button, "the list-search button");
    // Without a map search, as on a phone, the button pushes the result list onto the form's own
    // navigation controller, and there is no map to wait for.
    if (!tab->search) {
        auto navigation = tab->page->navigationController();
        build.waitUntil(
            [&] {
                return navigation && std::dynamic_pointer_cast<quelmoapp::SearchResultPageViewController>(
                                         navigation->topViewController()) != nullptr;
            },
            "the result list");
        build.wait(1);
        return;
    }
    // Each step is known to be set, because showMapSearchTab gives up when the result side has no
    // map.
    auto map = tab->search->resultViewController()->resultMapViewController();
    build.waitUntil([&] { return map->numberShownItemsOnMap() > 0; }, "the list's listings on the map");
    build.wait(1);
}

// The map side presented on its own over the search form, as a list's map button presents it,
// with no list coupled (the form has just cleared the coupling).
void mapSearchCover(ScreenBuild& build) {
    auto tab = showMapSearchTab(build);
    if (!tab) return;
    // The coordinator is a temporary that is gone once navigate() has returned, so the wait below
    // finds the map through the top view controller.
    quelmoapp::QMAObjectlistMapSearchCoordinator(tab->page, nullptr, {},
                                                 std::make_shared<quelmodal::QMDTResultPage>(0, 0))
        .navigate();
    build.waitUntil(
        [&] {
            // The map may be presented inside a navigation controller or bare, so the wait looks
            // through a navigation controller when there is one.
            auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(build.topViewController());
            auto top = navigation ? navigation->topViewController() : build.topViewController();
            return std::dynamic_pointer_cast<QMAMapSearchResultViewController>(top) != nullptr;
        },
        "the map presented on its own");
    build.settle();
}

// The polygon button pressed for the first time: the flap slides away and the coach mark of drawing shows.
// A phone reaches the polygon button on the map opened from the list.
void mapSearchDrawCoachMark(ScreenBuild& build) {
    // Only the opened screen matters here, not the returned handles: the button is tapped by its
    // text, whichever way the map was reached.
    if (build.variant().device == ScreenDevice::phone) {
        if (!openMapFromList(build, "geo-city-lindmatt")) return;
    } else if (!showMapSearchTab(build)) {
        return;
    }
    // Unlike drawOutline, this leaves the coach mark in place, since it is what the picture shows.
    if (!build.tapElement(foundation::NSLocalizedString("resultMap.button.polygonSearch"))) return;
    build.wait(1);
    build.waitUntil(
        [&] {
            return std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCOnboardingPopoverViewController>(
                       build.topViewController()) != nullptr;
        },
        "the coach mark of drawing");
}

}  // namespace

// Each entry names its group and itself, describes the picture and gives the function that builds
// it. Texts in shows stand in English first, then in German. All these builders work with
// listings, so each entry asks for the listing service.
void addQuelmoAppResultMapScreens(ScreenCatalogue& catalogue) {
    catalogue.add("map-search", "form",
                  "The search tab: on the pad the search form in the flap beside the map; a phone shows the form "
                  "alone.",
                  mapSearchForm, {.listingService = true, .shows = {{"Rent", "Miete"}}});
    // The expected count depends on the listing service's data for the town, so a change to that
    // data needs a change here too.
    catalogue.add("map-search", "results",
                  "A search of Lindmatt: on the pad its list in the flap and its listings on the map beside it; a "
                  "phone pushes the list.",
                  mapSearchResults, {.listingService = true, .shows = {{"77 results", "77 Ergebnisse"}}});
    catalogue.add("map-search", "cover",
                  "The map presented on its own with no list coupled: on the pad a blurred cover asks for a search.",
                  mapSearchCover, {.listingService = true});
    catalogue.add("map-search", "draw-coach-mark",
                  "The polygon button pressed the first time: the flap slides away and a coach mark shows how to "
                  "draw.",
                  mapSearchDrawCoachMark, {.listingService = true});
    catalogue.add("result-map", "bubbles", "The list's listings on the map, grouped in bubbles while zoomed out.",
                  resultMapBubbles, {.listingService = true, .shows = {{"Map", "Karte"}}});
    catalogue.add("result-map", "marker-card", "A bubble tapped until a listing's marker shows; its card below.",
                  resultMapMarkerCard, {.listingService = true, .shows = {{"Map", "Karte"}}});
    catalogue.add("result-map", "polygon", "An outline drawn with a finger; the map shows what lies inside.",
                  resultMapPolygon, {.listingService = true, .shows = {{"Map", "Karte"}}});
    catalogue.add("result-map", "polygon-too-large",
                  "On the pad an outline wider than the limit: the alert. A phone cannot zoom out that far, so its "
                  "widest outline is searched.",
                  resultMapPolygonTooLarge, {.listingService = true});
}

}  // namespace quelmoscreens
