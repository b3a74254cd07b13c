/*
 * Shows listings as pins on a map and reports taps and camera moves to the synchronizer it shares
 * with the result list. Data enters through configureWithItems, which stores the listings and the
 * search, loads the view and rebuilds the pins: splitUpItems makes them, addItemsToMapView colours
 * them and gives them to the helper's cluster manager. Control comes back through the map's
 * callbacks, where a tap opens a preview card and a camera at rest may start a search of the new
 * region. The helper is created in viewDidLoad and stays null without a map, which is why so many
 * methods test it first. The flags for first set-up and for real or simulated gestures decide when
 * the camera is placed and when a search starts.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAResultMapViewControllerPad.hpp"

#include <cmath>
#include <mutex>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalyticsObjc.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/MapMarkers/QMDEItem+Marker.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStoreObjc.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmoapp {

namespace {

// Fractions of the way along a quarter of the hint ellipse, used in ellipsePathForBounds. Pairing
// a table that rises fast with one that rises slowly bends the line outwards. The Down tables are
// the Up tables reversed: kProgressivDown mirrors kDigressiveUp and kDigressiveDown mirrors
// kProgressivUp, so an edit to one needs the same edit in its mirror. The loops there run to a
// literal 11, which must match the table length.
constexpr double kDigressiveUp[11] = {0.15, 0.28, 0.4, 0.51, 0.6, 0.69, 0.77, 0.84, 0.9, 0.95, 0.98};
constexpr double kProgressivUp[11] = {0.02, 0.05, 0.1, 0.16, 0.23, 0.31, 0.4, 0.49, 0.62, 0.72, 0.85};
constexpr double kProgressivDown[11] = {0.98, 0.95, 0.9, 0.84, 0.77, 0.69, 0.6, 0.51, 0.4, 0.28, 0.15};
constexpr double kDigressiveDown[11] = {0.85, 0.72, 0.62, 0.49, 0.4, 0.31, 0.23, 0.16, 0.1, 0.05, 0.02};

void buildResultMapScene(QMAResultMapViewControllerPad& controller, uikit::UIStoryboardSceneBuilder&) {
    // The size is a starting value; the flexible mask lets the map follow the root once it is laid
    // out. The camera at 0, 0 is likewise provisional, and mapViewIdleAtCameraPosition ignores a
    // rest there until setupMapView has placed a real one.
    auto root = std::make_shared<uikit::UIView>(uikit::CGRect(0, 0, 390, 844));
    auto map = maps::MapView::mapWithFrame(root->bounds(), maps::CameraPosition::camera({0, 0}, 2));
    map->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    map->setAccessibilityIdentifier("ResultMap");
    root->addSubview(map);
    controller.setView(root);
    // Has to be set while the scene is built, since viewDidLoad stops early without a map and then
    // creates no helper.
    controller.setMapView(map);
}

}  // namespace

void registerResultMapStoryboard() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(QMAResultMapSceneIdentifier);
        definition.scenes.emplace(std::string(QMAResultMapSceneIdentifier),
                                  uikit::UIStoryboardScene::of<QMAResultMapViewControllerPad>(buildResultMapScene));
        uikit::UIStoryboard::registerStoryboard(foundation::Bundle::mainBundle()->bundlePath(),
                                                std::string(QMAResultMapStoryboardName), std::move(definition));
    });
}

std::shared_ptr<QMAResultMapViewControllerPad> QMAResultMapViewControllerPad::instance() {
    // Registration comes first because the next line finds the storyboard by name. Later calls
    // skip the work through the once flag, and a new controller is made per call.
    registerResultMapStoryboard();
    auto storyboard = uikit::UIStoryboard::storyboardWithName(std::string(QMAResultMapStoryboardName), nullptr);
    return std::dynamic_pointer_cast<QMAResultMapViewControllerPad>(
        storyboard->instantiateViewControllerWithIdentifier(std::string(QMAResultMapSceneIdentifier)));
}

std::shared_ptr<QMAResultMapViewControllerPad> QMAResultMapViewControllerPad::self() const {
    // Gives callbacks and closures a shared pointer of the concrete type; the static cast relies
    // on sharedController returning this very object.
    return std::static_pointer_cast<QMAResultMapViewControllerPad>(sharedController());
}

// Loading and appearing.

void QMAResultMapViewControllerPad::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    // Created before the map check, so the store exists even when the helper does not.
    listingStore_ = std::make_shared<quelmodal::ListingStoreObjc>();
    auto map = mapView();
    if (!map) return;
    map->setMinZoom(QMAResultMapViewControllerHelper::minimumZoomLevel(), QMAResultMapViewControllerHelper::maximumZoomLevel());
    applyMapStyle();
    helper_ = QMAResultMapViewControllerHelper::initWithMapView(map);
    auto me = self();
    // These pointers share ownership with the controller but point at its delegate interface, so
    // one object serves the helper and the cluster manager in two roles.
    helper_->setDelegate(std::shared_ptr<QMAResultMapViewControllerHelperDelegate>(me, this));
    helper_->clusterManager()->setMapDelegate(std::shared_ptr<maps::MapViewDelegate>(me, this));
    setTitle(foundation::NSLocalizedString("resultMap.title"));
    navigationItem()->setRightBarButtonItem(nullptr);
    fakeManualGesture_ = false;
}

void QMAResultMapViewControllerPad::applyMapStyle() {
    auto map = mapView();
    if (!map) return;
    // Called on load and again on trait changes, so a switch from dark to light has to remove the
    // dark style and not just skip setting it.
    if (traitCollection().userInterfaceStyle != uikit::UIUserInterfaceStyle::dark) {
        map->setMapStyle(nullptr);
        return;
    }
    // A style that does not load leaves the map without one.
    auto path = foundation::Bundle::mainBundle()->pathForResource("MapDarkStyle", "json");
    if (!path) return;
    auto style = maps::MapStyle::styleWithContentsOfFileURL(foundation::URL::fileURLWithPath(*path));
    if (style.ok()) map->setMapStyle(style.value());
}

void QMAResultMapViewControllerPad::traitCollectionDidChange(const std::optional<uikit::UITraitCollection>& previous) {
    uikit::UIViewController::traitCollectionDidChange(previous);
    applyMapStyle();
}

void QMAResultMapViewControllerPad::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    // Must run while initialMapSetupDone_ is still false on the first appearance, because
    // setupMapView uses the flag to decide whether to place the initial camera. Setting the flag
    // earlier would leave the map at its provisional position.
    setupMapView();
    // Later appearances keep the existing pins; new listings arrive through configureWithItems,
    // which rebuilds them itself.
    if (!initialMapSetupDone_) {
        splitUpItems();
        addItemsToMapView();
        initialMapSetupDone_ = true;
    }
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
    if (qmcore::isPhone() && parameter_ && (parameter_->snsSubscription() || parameter_->history())) {
        helper_->preparePolygonForSearchParameter(parameter_);
        attachPolygon();
    }
    // Repeated on each appearance, so the synchronizer refers to the map that was shown last.
    QMAMapListSynchronizer::sharedInstance()->setMap(std::shared_ptr<QMASynchronizableMap>(self(), this));
}

void QMAResultMapViewControllerPad::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    navigationItem()->setBackBarButtonItem(uikit::UIBarButtonItem::withTitle("", uikit::UIBarButtonItemStyle::plain));
    // The first search and the page tracking below are for the phone; a tablet stops here.
    if (!qmcore::isPhone()) return;
    if (!didInitialMapSearch_) {
        didInitialMapSearch_ = true;
        const auto areas = parameter_ ? parameter_->geoLocationAreas() : std::nullopt;
        // An items_ without a value means that no result was delivered yet, whereas an empty list
        // is a result with no hits and starts no search. A search with areas does not use the
        // visible region either.
        if (!items_ && (!areas || areas->empty())) updateMapForVisibleRegion();
    }
    // Counts the pins and not the listings, so listings without a location are left out of the
    // tracked number.
    QMAnalyticsObjc::resultsList()
        ->screenMapView(parameter_, static_cast<std::int64_t>(watchlistedPins_.size() + normalPins_.size()))
        .track();
}

void QMAResultMapViewControllerPad::setupMapView() {
    auto map = mapView();
    if (!map || !helper_) return;
    // The zoom range is chosen before the camera is moved, because a map clamps the camera to the
    // limits in force.
    auto list = QMAMapListSynchronizer::sharedInstance()->list();
    if (list && list->isMultipleLocationSearchActive()) helper_->adjustMapZoomRangeForMultipleLocationsSearch();
    else helper_->adjustMapZoomRangeForMapSearch();
    // Later calls leave the camera where it is at this step, so returning to the map does not
    // throw away the user's position.
    if (!initialMapSetupDone_) map->setCamera(helper_->initialCamera());

    const auto areas = parameter_ ? parameter_->geoLocationAreas() : std::nullopt;
    // With an area to search but no listings to fit, the first area supplies the camera instead. A
    // first visit does not come this way, as the flag is still false.
    if ((!items_ || items_->empty()) && initialMapSetupDone_ && areas && !areas->empty() && areas->front()) {
        const auto& area = *areas->front();
        const bool zip = area.geoAreaType() == quelmodal::GeoAreaType::zip;
        std::weak_ptr<QMAResultMapViewControllerPad> weakSelf = self();
        // One of the two arguments carries the area's name and the other is empty: a zip area
        // named "8001" is passed as the zip, another area as the place name. The weak pointer
        // keeps the lookup from holding the screen alive, and an answer that comes after it is
        // gone is dropped.
        helper_->cameraForZIP(zip ? std::optional<std::string>(area.name()) : std::nullopt,
                              zip ? std::nullopt : std::optional<std::string>(area.name()),
                              [weakSelf](std::optional<maps::CameraPosition> camera) {
                                  auto me = weakSelf.lock();
                                  if (!me || !camera) return;
                                  auto map = me->mapView();
                                  if (!map) return;
                                  // A position outside Switzerland is replaced by the initial
                                  // camera, which keeps a lookup that matched a place elsewhere
                                  // from moving the map away.
                                  map->setCamera(QMAResultMapViewControllerHelper::isCoordinateInsideSwitzerland(camera->target)
                                                     ? *camera
                                                     : me->helper_->initialCamera());
                              });
        return;
    }
    // A selected marker keeps the camera still: fitting the listings now would pull the map away
    // from the pin whose card is open.
    if (auto selected = map->selectedMarker()) {
        helper_->updateIconForMarker(selected);
        return;
    }
    std::optional<maps::CoordinateBounds> bounds;
    // A drawn search area takes precedence over the listings, so the view shows the whole polygon
    // even when the hits fill just a corner of it. Without a polygon the rectangle around the
    // listings is used.
    if (parameter_ && parameter_->searchType() == quelmodal::QMDESearchTypePolygon && parameter_->polygonPath()) {
        helper_->preparePolygonForSearchParameter(parameter_);
        bounds = helper_->mapRectFittingPolygon();
    } else {
        bounds = QMAResultMapViewControllerHelper::mapRectFittingItems(items_.value_or(QMAListings{}));
    }
    const maps::EdgeInsets insets{kMapInset, kMapInset, kMapInset, kMapInset};
    // Both steps can come back empty, for the rectangle and for the camera that fits it; then the
    // camera stays as it was.
    if (bounds)
        if (auto camera = map->cameraForBounds(*bounds, insets)) map->setCamera(*camera);
    map->setLayoutMargins(insets);
    // Limits where the camera's centre may go, so a user cannot drag the map away from the
    // country.
    map->setCameraTargetBounds(QMAResultMapViewControllerHelper::coordinateBoundsForSwitzerland());
    map->setMyLocationEnabled(true);
}

// Markers.

void QMAResultMapViewControllerPad::splitUpItems() {
    // Starts from empty vectors, so a repeated call replaces the pins and adds no duplicates.
    normalPins_.clear();
    watchlistedPins_.clear();
    for (const auto& item : items_.value_or(QMAListings{})) {
        if (!item) continue;
        // A listing without a location has no marker.
        auto pin = quelmoapp::marker(*item);
        if (!pin) continue;
        (item->isFavourited() ? watchlistedPins_ : normalPins_).push_back(pin);
    }
    // Counts pins, not listings: 10 listings of which 2 have no location and 3 of the others are
    // favourites give 3 watchlisted and 5 normal pins, so 8 is tracked and stored.
    const auto count = normalPins_.size() + watchlistedPins_.size();
    if (isManualGesture())
        QMAnalyticsObjc::resultsList()->screenMapView(parameter_, static_cast<std::int64_t>(count)).track();
    numberShownItemsOnMap_ = count;
}

void QMAResultMapViewControllerPad::addItemsToMapView() {
    if (!helper_) return;
    // The old pins leave the cluster manager before the new set goes in; otherwise they would stay
    // beside it.
    helper_->removeClusterManagerItems();
    std::vector<std::string> favourited;
    // The colour comes from the store at this moment and not from the vector a pin was sorted
    // into, so a listing made a favourite after splitUpItems still turns red on the next call.
    for (const auto& listing : listingStore_->allFavouritedListings())
        if (listing && listing->advID()) favourited.push_back(*listing->advID());
    std::shared_ptr<maps::Marker> selected;
    std::vector<std::shared_ptr<maps::Marker>> all = normalPins_;
    all.insert(all.end(), watchlistedPins_.begin(), watchlistedPins_.end());
    for (const auto& pin : all) {
        const auto advId = QMAResultMapViewControllerHelper::advIdForUserData(pin->userData());
        const bool red = advId && std::find(favourited.begin(), favourited.end(), *advId) != favourited.end();
        pin->setIcon(red ? QMAResultMapViewControllerHelper::markerIconRed() : QMAResultMapViewControllerHelper::markerIconGrey());
        // The selection is kept as an id because the marker objects are replaced on a rebuild.
        // Testing advId first stops a pin without an id from matching an empty selection, as two
        // empty optionals compare equal.
        if (advId && advId == helper_->selectedMarkerAdvId()) selected = pin;
    }
    helper_->addClusterManagerItems(all);
    // When no pin carries the selected id, a null marker is passed and the selected state is
    // cleared.
    helper_->showSelectedStateForMarker(selected);
}

void QMAResultMapViewControllerPad::attachPolygon() {
    auto map = mapView();
    if (!map || !helper_) return;
    // Setting the map is what makes an overlay visible. The helper may hold a polygon, a polyline,
    // both or neither; preparePolygonForSearchParameter runs beforehand where the shape depends on
    // the search.
    if (auto polygon = helper_->polygon()) polygon->setMap(map);
    if (auto polyline = helper_->polyline()) polyline->setMap(map);
}

// Entry point for new results. The fields are stored before loadViewIfNeeded, so whatever runs on
// loading sees the new search. Giving items_ a value, even an empty list, also stops viewDidAppear
// from starting a search of its own.
void QMAResultMapViewControllerPad::configureWithItems(
    const QMAListings& items, const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& configuration,
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter, bool updateMapArea) {
    foundation::dispatchPreconditionOnMain("QMAResultMapViewControllerPad.configureWithItems");
    items_ = items;
    configuration_ = configuration;
    parameter_ = parameter;
    loadViewIfNeeded();
    // The helper is created on loading, so it is missing here if the scene brought no map; the
    // data stay stored but nothing is drawn.
    if (!helper_) return;
    auto list = QMAMapListSynchronizer::sharedInstance()->list();
    if (auto button = helper_->polygonSearchButton()) button->setHidden(list && list->isMultipleLocationSearchActive());
    // With updateMapArea false the pins change under an unmoved camera; with true the camera is
    // fitted to the new result first.
    if (updateMapArea) setupMapView();
    splitUpItems();
    addItemsToMapView();
    helper_->preparePolygonForSearchParameter(parameter_);
    attachPolygon();
    // The hint depends on the listings, so it is redrawn here for the current camera and does not
    // wait for the next rest.
    if (auto map = mapView()) drawEllipse(map->camera());
}

void QMAResultMapViewControllerPad::pushDetailPageForListing(const QMAListingPtr& listing) {
    if (!listing || !listing->advID()) return;
    auto page = std::make_shared<DetailPageViewController>(*listing->advID());
    std::shared_ptr<uikit::UINavigationController> navigation;
    // On a tablet the page goes onto the selected tab's navigation controller, which lies outside
    // the map's own area, so the detail page is not confined to that area. On a phone the map's
    // own stack takes it. If no navigation controller is found, nothing is pushed.
    if (qmcore::isPad()) {
        if (auto tabs = QMANavigationManager::shared()->tabBarViewController())
            navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(tabs->selectedViewController());
    } else {
        navigation = navigationController();
    }
    if (navigation) navigation->pushViewController(page, true);
}

void QMAResultMapViewControllerPad::selectAnnotationForItem(const QMAListingPtr& item, bool, bool) {
    if (!helper_) return;
    // The earlier selection is dropped before the new one is made. A null item means that nothing
    // is selected any more, so the preview card goes as well.
    helper_->deselectCurrentMarker();
    if (!item) {
        deselectCurrentMarker();
        return;
    }
    const std::string advId = item->advID().value_or("");
    auto pin = markerForAdvID(advId);
    // Puts the pin on the map before the camera moves to it. The pin may be null here, in which
    // case zoomToMarker does nothing.
    if (pin) pin->setMap(mapView());
    zoomToMarker(pin);
    std::weak_ptr<QMAResultMapViewControllerPad> weakSelf = self();
    // The last closure runs when the card is used to open the listing. It holds the item strongly
    // but this controller weakly, so a card that outlives the screen opens nothing.
    helper_->setupPreviewViewWithAdvID(advId, self(), mapView(), [] {}, [weakSelf, item] {
        auto me = weakSelf.lock();
        if (!me) return;
        auto listing = item->advID() ? item : me->listingStore_->listingWithID(item->advID().value_or(""));
        if (!listing) return;
        // The seen mark is written once, on the first opening. The result of the save is
        // discarded, so a failed save does not keep the detail page from opening.
        if (!listing->hasSeen()) {
            item->setHasSeen(true);
            if (auto context = item->managedObjectContext()) (void)context->save();
        }
        me->pushDetailPageForListing(listing);
    });
    // A listing without a marker among the pins shows no card: the missing marker clears it.
    helper_->showSelectedStateForMarker(pin);
}

void QMAResultMapViewControllerPad::zoomToMarker(const std::shared_ptr<maps::Marker>& marker) {
    auto map = mapView();
    if (!marker || !map) return;
    const bool cluster = marker->userData().objectAs<maps::Cluster>() != nullptr;
    const float current = map->camera().zoom;
    // A cluster is opened by one step, from zoom 9 to 10 for instance, while a single pin goes to
    // the fixed city level.
    const float target = cluster ? current + 1 : QuelmoClusterRenderer::cityZoomLevel;
    auto camera = map->camera();
    camera.target = marker->position();
    // The zoom is raised but not lowered: a user who is already closer than the city level keeps
    // that zoom and the camera just pans to the marker.
    if (target > current) camera.zoom = target;
    map->animateToCameraPosition(camera);
}

QMAListingPtr QMAResultMapViewControllerPad::itemForAdvID(const std::string& advID) const {
    // An empty optional is not equal to a string, so a listing without an id does not match, not
    // even for "". If two listings share an id, the first one wins.
    for (const auto& item : items_.value_or(QMAListings{}))
        if (item && item->advID() == advID) return item;
    return nullptr;
}

std::shared_ptr<maps::Marker> QMAResultMapViewControllerPad::markerForAdvID(const std::string& advID) const {
    // Searches the normal pins before the watchlisted ones and reads the id from the marker's user
    // data, since the vectors hold markers and not listings.
    for (const auto* pins : {&normalPins_, &watchlistedPins_})
        for (const auto& pin : *pins)
            if (QMAResultMapViewControllerHelper::advIdForUserData(pin->userData()) == advID) return pin;
    return nullptr;
}

void QMAResultMapViewControllerPad::deselectCurrentMarker() {
    if (!helper_) return;
    // Takes the card away along with the selection; the helper's own deselectCurrentMarker is
    // called separately where a new card is about to follow.
    helper_->removeObjectPreviewViewController();
    helper_->deselectCurrentMarker();
}

void QMAResultMapViewControllerPad::updateMapForVisibleRegion() {
    auto map = mapView();
    maps::CoordinateBounds bounds;
    // A map without a size has no usable projection, so the default bounds are passed on instead.
    // The synchronizer is told in both cases.
    if (map && map->bounds().width() > 0 && map->bounds().height() > 0)
        bounds = maps::CoordinateBounds(map->projection().visibleRegion());
    QMAMapListSynchronizer::sharedInstance()->mapRegionUpdatedWithCoordinateBounds(bounds, self());
}

void QMAResultMapViewControllerPad::dismisItemDetailPage(const std::shared_ptr<foundation::NSObject>&) {
    if (auto navigation = navigationController()) navigation->dismiss(true);
}

// Own operations of the map search.

void QMAResultMapViewControllerPad::enablePolygonSearch(const std::shared_ptr<uikit::UIButton>& sender) {
    if (helper_) helper_->enablePolygonSearchWithContainerView(view(), sender);
}
void QMAResultMapViewControllerPad::disablePolygonSearch() {
    if (helper_) helper_->disablePolygonSearch();
}
void QMAResultMapViewControllerPad::resetPolygonSearch() {
    if (helper_) helper_->resetPolygonSearch();
}

void QMAResultMapViewControllerPad::locateMeOnMap() {
    // The move that follows comes from code, so the map reports it as no gesture; without the
    // flag, mapViewIdleAtCameraPosition would return before searching.
    if (helper_) helper_->locateMeOnMap();
    // The next rest of the camera searches the new region as a gesture's would.
    fakeManualGesture_ = true;
}

void QMAResultMapViewControllerPad::showMapLayersSheetFromRect(uikit::CGRect rect, const uikit::UIViewPtr& view) {
    if (!helper_) return;
    auto sheet = helper_->createMapLayerAlertController();
    // The style is set before the popover controller is asked for, because UIKit supplies one just
    // for that style. A popover on a tablet also needs an anchor, and presenting it without a
    // source raises an exception.
    sheet->setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
    if (auto popover = sheet->popoverPresentationController()) {
        popover->setSourceView(view);
        popover->setSourceRect(rect);
    }
    present(sheet, true);
}

// The map's callbacks.

bool QMAResultMapViewControllerPad::mapViewDidTapMarker(maps::MapView&, const std::shared_ptr<maps::Marker>& marker) {
    // Returning true tells the map that the tap is handled, so its default centring and info
    // window do not appear beside the card.
    if (!helper_ || !marker) return true;
    helper_->deselectCurrentMarker();
    // A cluster stands for several listings, so it has no card; the tap moves closer, which lets
    // it split up.
    if (marker->userData().objectAs<maps::Cluster>()) {
        zoomToMarker(marker);
        return true;
    }
    auto listing = helper_->itemForUserData(marker->userData());
    // The marker's user data is asked first, then the stored listings by id. If neither knows the
    // listing, the region is searched again to bring pins and data back in step.
    if (!listing) listing = itemForAdvID(QMAResultMapViewControllerHelper::advIdForUserData(marker->userData()).value_or(""));
    if (!listing) {
        updateMapForVisibleRegion();
        return true;
    }
    // Recorded before the card is set up, so that a rebuild of the pins in addItemsToMapView finds
    // the selection again by its id.
    helper_->setSelectedMarkerAdvId(listing->advID());
    std::weak_ptr<QMAResultMapViewControllerPad> weakSelf = self();
    helper_->setupPreviewViewWithAdvID(
        listing->advID().value_or(""), self(), mapView(),
        [listing] { QMAnalyticsObjc::resultsList()->mapPinTapped(*listing).track(); },
        [weakSelf, listing] {
            auto me = weakSelf.lock();
            if (!me) return;
            auto shown = listing->advID() ? listing : me->listingStore_->listingWithID("");
            if (!shown || !shown->advID()) return;
            QMAnalyticsObjc::resultsList()->mapListingSelected(*shown, me->parameter_).track();
            me->pushDetailPageForListing(shown);
        });
    // The synchronizer is told directly and other observers through the notification, whose user
    // info carries the id as a string and falls back to "" when there is none.
    QMAMapListSynchronizer::sharedInstance()->itemSelectedInMap(listing, self());
    foundation::NotificationCenter::defaultCenter()->post(
        std::string(QMANotificationItemSelectedOnMap), self(),
        foundation::NotificationUserInfo{{"advID", listing->advID().value_or("")}});
    helper_->showSelectedStateForMarker(marker);
    return true;
}

void QMAResultMapViewControllerPad::mapViewDidTapAtCoordinate(maps::MapView&, maps::Coordinate) {
    if (!helper_) return;
    // The id has to be cleared before addItemsToMapView runs; otherwise the rebuild would find the
    // pin again and restore the selection that the tap was meant to end.
    helper_->setSelectedMarkerAdvId(std::nullopt);
    helper_->removeObjectPreviewViewController();
    addItemsToMapView();
}

// Remembers who started the move until the camera comes to rest, where it decides whether the
// region is tracked and searched.
void QMAResultMapViewControllerPad::mapViewWillMove(maps::MapView&, bool gesture) { manualGesture_ = gesture; }

void QMAResultMapViewControllerPad::mapViewIdleAtCameraPosition(maps::MapView& map, const maps::CameraPosition& camera) {
    if (!helper_) return;
    helper_->updateIconForMarker(map.selectedMarker());
    // The state is read once and governs the whole method: tracking and the region search need
    // none, while a drawn polygon just has its overlays attached again.
    const auto state = helper_->currentPolygonSearchButtonState();
    if (manualGesture_ && state == QMAPolygonSearchButtonState::none)
        QMAnalyticsObjc::resultsList()->mapAreaChanged(parameter_).track();
    auto list = QMAMapListSynchronizer::sharedInstance()->list();
    const bool polygonSearchSupported = list && list->isPolygonSearchSupported();
    // A drawn polygon already fixes the area, so moving the camera must not replace its result by
    // a search of the visible region.
    if (state == QMAPolygonSearchButtonState::drawn ||
        (state == QMAPolygonSearchButtonState::none && !polygonSearchSupported)) {
        attachPolygon();
        return;
    }
    // A camera that was never placed rests at 0, 0.
    if (std::abs(camera.target.latitude) < 0.1 && std::abs(camera.target.longitude) < 0.1) return;
    drawEllipse(camera);
    // A camera set by code, such as the fit to new results, ends here. Without this test new
    // results would move the camera, the rest would start a search, and its results could move the
    // camera again.
    if (!isManualGesture() && !fakeManualGesture_) return;
    if (state == QMAPolygonSearchButtonState::none && polygonSearchSupported) updateMapForVisibleRegion();
    // The simulated gesture counts once. The earlier returns leave the flag set, so it waits for a
    // rest that gets this far.
    fakeManualGesture_ = false;
}

// The hint ellipse.

maps::Path QMAResultMapViewControllerPad::ellipsePathForBounds(const maps::CoordinateBounds& bounds) {
    // Starts at the western midpoint and runs clockwise through north, east and south, with 11
    // points between neighbouring corners, 48 in total. The path does not return to its start,
    // since a polygon closes itself. For a south-west of 46, 6 and a north-east of 48, 10 the
    // middle is 47, 8, so west is 47, 6 and north is 48, 8.
    const auto ne = bounds.northEast(), sw = bounds.southWest();
    const double midLat = (ne.latitude + sw.latitude) * 0.5, midLng = (sw.longitude + ne.longitude) * 0.5;
    const maps::Coordinate w{midLat, sw.longitude}, n{ne.latitude, midLng}, e{midLat, ne.longitude}, s{sw.latitude, midLng};
    maps::Path path;
    path.addCoordinate(w);
    // In that example the first point is 0.15 * 1 + 47 = 47.15 and 0.02 * 2 + 6 = 6.04, the last
    // one 47.98 and 7.7: the line climbs steeply at first and flattens towards the north.
    for (int i = 0; i < 11; ++i)
        path.addLatitudeLongitude(kDigressiveUp[i] * (n.latitude - w.latitude) + w.latitude,
                                  kProgressivUp[i] * (n.longitude - w.longitude) + w.longitude);
    path.addCoordinate(n);
    // The mirror image of the first quarter: it begins at 47.98, 8.3 in the example, as far east
    // of north as the last point was west of it.
    for (int i = 0; i < 11; ++i)
        path.addLatitudeLongitude(kProgressivDown[i] * (n.latitude - e.latitude) + e.latitude,
                                  kDigressiveUp[i] * (e.longitude - n.longitude) + n.longitude);
    path.addCoordinate(e);
    // The fractions are measured from the southern corner and fall, so the line runs from east to
    // south: it begins at 46.85, 9.96 in the example.
    for (int i = 0; i < 11; ++i)
        path.addLatitudeLongitude(kDigressiveDown[i] * (e.latitude - s.latitude) + s.latitude,
                                  kProgressivDown[i] * (e.longitude - s.longitude) + s.longitude);
    path.addCoordinate(s);
    // Leads from south back to west, beginning at 46.02, 7.7 in the example. The latitude fraction
    // rises while the longitude fraction falls.
    for (int i = 0; i < 11; ++i)
        path.addLatitudeLongitude(kProgressivUp[i] * (w.latitude - s.latitude) + s.latitude,
                                  kDigressiveDown[i] * (s.longitude - w.longitude) + w.longitude);
    return path;
}

void QMAResultMapViewControllerPad::drawEllipse(const maps::CameraPosition& camera) {
    auto map = mapView();
    if (!map || !helper_) return;
    auto list = QMAMapListSynchronizer::sharedInstance()->list();
    // The hint belongs to a map that is zoomed out and shows hits, with polygon search available
    // but not in use. Written as a negated comparison, the zoom test also turns away a zoom that
    // is not a number.
    if (helper_->currentPolygonSearchButtonState() != QMAPolygonSearchButtonState::none || !list ||
        !list->isPolygonSearchSupported() || list->isMultipleLocationSearchActive() || !(camera.zoom < kEllipseZoomLimit) ||
        !items_ || items_->empty())
        return;
    auto bounds = QMAResultMapViewControllerHelper::mapRectFittingItems(*items_);
    // Without a rectangle the earlier ellipse stays, because it is removed after this test.
    if (!bounds) return;
    // One hint at a time: the earlier ellipse leaves before the new one is drawn.
    if (auto previous = helper_->ellipsePolygon()) previous->setMap(nullptr);
    auto ellipse = maps::Polygon::polygonWithPath(ellipsePathForBounds(*bounds));
    ellipse->setStrokeColor(qmuibase::QMUIUtilities::colorWithRed(240, 160, 75, 1));
    ellipse->setStrokeWidth(3);
    // The low alpha lets the map and its pins show through the filled area.
    ellipse->setFillColor(qmuibase::QMUIUtilities::colorWithRed(240, 160, 75, 0.2));
    ellipse->setTitle(foundation::NSLocalizedString("resultMap.ellipse"));
    ellipse->setMap(map);
    // Kept in the helper so that the next call can find this ellipse and take it off the map.
    helper_->setEllipsePolygon(ellipse);
}

// Rotation and restoration.

void QMAResultMapViewControllerPad::viewWillTransitionToSize(uikit::CGSize size,
                                                            uikit::UIViewControllerTransitionCoordinator& coordinator) {
    uikit::UIViewController::viewWillTransitionToSize(size, coordinator);
    auto map = mapView();
    if (!map || !helper_) return;
    // Read before the deselection below, which would otherwise lose the marker that has to be
    // selected again.
    auto remembered = map->selectedMarker();
    helper_->deselectCurrentMarker();
    helper_->removeObjectPreviewViewController();
    auto me = self();
    // The first argument is null, so nothing runs alongside the animation; the work sits in the
    // completion, when the view has its new size. The closure holds the controller strongly until
    // the transition ends.
    coordinator.animateAlongsideTransition(nullptr, [me, remembered](uikit::UIViewControllerTransitionCoordinator&) {
        // The card is built again for the new size; without a marker the region is searched again.
        if (auto map = me->mapView()) {
            if (remembered) me->mapViewDidTapMarker(*map, remembered);
            else me->updateMapForVisibleRegion();
        }
    });
}

void QMAResultMapViewControllerPad::encodeRestorableState(foundation::NSKeyedArchiver& coder) {
    uikit::UIViewController::encodeRestorableState(coder);
    auto map = mapView();
    if (!map) return;
    // The camera is the whole of the saved state here; listings and search are not written.
    const auto camera = map->camera();
    coder.encodeDouble(camera.target.latitude, QMAStateKeyMapViewCameraTargetLatitude);
    coder.encodeDouble(camera.target.longitude, QMAStateKeyMapViewCameraTargeLongitude);
    coder.encodeFloat(camera.zoom, QMAStateKeyMapViewCameraZoom);
}

void QMAResultMapViewControllerPad::decodeRestorableState(foundation::NSKeyedUnarchiver& coder) {
    uikit::UIViewController::decodeRestorableState(coder);
    auto parentController = parent();
    // A map restores its camera inside the map search's result page alone; under another parent,
    // or without one, the saved values are ignored.
    if (!parentController || parentController->className() != "QMAMapSearchResultViewController") return;
    const double latitude = coder.decodeDoubleForKey(QMAStateKeyMapViewCameraTargetLatitude);
    const double longitude = coder.decodeDoubleForKey(QMAStateKeyMapViewCameraTargeLongitude);
    const float zoom = coder.decodeFloatForKey(QMAStateKeyMapViewCameraZoom);
    auto map = mapView();
    // The data lie west of Greenwich: a restored longitude is valid when it is not 0.
    if (map && latitude > 0 && longitude != 0 && zoom > 0)
        map->setCamera(maps::CameraPosition::camera({latitude, longitude}, zoom));
}

// Tracking.

void QMAResultMapViewControllerPad::resultMapViewHelperDidFinishDrawingPolygon(QMAResultMapViewControllerHelper&) {
    // Reports the finished drawing for tracking and nothing more; the polygon itself stays with
    // the helper.
    QMAnalyticsObjc::resultsList()->polygonDrawn(parameter_).track();
}

QMAGtmParameters QMAResultMapViewControllerPad::addAdditionalPageSpecificGtmTrackingParameters(
    QMAGtmTrackingManagerUsage usage, QMAGtmParameters params) {
    // Parameters for another usage go back unchanged.
    if (usage != QMAGtmTrackingManagerUsage::resultList) return params;
    params["page_type"] = "srp";
    if (parameter_) {
        if (auto areas = parameter_->geoLocationAreas()) {
            std::string tags;
            for (const auto& area : *areas) {
                if (!area || !area->tag()) continue;
                // The comma depends on the text gathered so far and not on the position, so a
                // skipped area leaves no gap: tags "a", none and "b" give "a,b".
                if (!tags.empty()) tags += ",";
                tags += *area->tag();
            }
            // Written whenever the search has a list of areas, so areas without tags yield an
            // empty string, while a search without the list leaves the key out.
            params["search_term_geo"] = tags;
        }
    }
    return params;
}

}  // namespace quelmoapp
