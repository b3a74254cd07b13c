/*
 * Drives the marker side and the camera side of a result map: it clusters markers, swaps their
 * icons on selection, works out cameras and bounds, and hosts the preview card. The factory wires
 * the store, clustering and renderer once, and later calls reach the map through a weak pointer,
 * so they do nothing or return an empty result once the map is gone. Markers link to listings
 * through the id in their user data, which is looked up in the store to choose a plain or
 * favourited icon. Selection works by comparing icon objects, so the shared icon instances and the
 * marker list must stay in step with what is shown. Work that finishes later, such as sheet
 * actions, animations and location callbacks, holds the helper weakly, and the helper must
 * therefore be owned by a shared pointer.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAResultMapViewControllerHelper.hpp"

#include <algorithm>
#include <cmath>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCLocationProvider.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalyticsObjc.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAObjectPreviewViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/MapMarkers/QMDEItem+Marker.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStoreObjc.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

namespace {

// Cluster icon buckets where a bubble view is not set.
std::shared_ptr<maps::DefaultClusterIconGenerator> resultMapClusterIconGenerator() {
    // The two lists are matched by position and must keep the same length, with the buckets in
    // ascending order. Here 10 and 50 share quelmoBlue50, 100 takes quelmoBlue60, and 200 and 1000
    // share quelmoBlue90. A new bucket needs a new colour at the same index.
    return std::make_shared<maps::DefaultClusterIconGenerator>(
        std::vector<std::size_t>{10, 50, 100, 200, 1000},
        std::vector<uikit::UIColor>{qmuiutils::quelmoBlue50(), qmuiutils::quelmoBlue50(), qmuiutils::quelmoBlue60(),
                                    qmuiutils::quelmoBlue90(), qmuiutils::quelmoBlue90()});
}

uikit::UIImagePtr resultMapIconNamed(const char* name) {
    // One object per name for the whole run: icons are compared by identity.
    return uikit::UIImage::named(name);
}

// Each icon is loaded once, when first asked for, as every marker of a page asks again.
#define QMA_RESULT_MAP_ICON(expression)                             \
    static const auto* icon = new uikit::UIImagePtr(expression);  \
    return *icon

}  // namespace

// Use this factory rather than the bare constructor: the other methods use the store and the
// cluster manager without a null check, and both are created only here. The algorithm and the
// renderer must exist before the manager that takes them.
std::shared_ptr<QMAResultMapViewControllerHelper> QMAResultMapViewControllerHelper::initWithMapView(
    const std::shared_ptr<maps::MapView>& map) {
    foundation::dispatchPreconditionOnMain("QMAResultMapViewControllerHelper.initWithMapView");
    auto helper = std::make_shared<QMAResultMapViewControllerHelper>();
    helper->mapView_ = map;
    helper->listingStore_ = std::make_shared<quelmodal::ListingStoreObjc>();
    helper->distanceAlgorithm_ = std::make_shared<maps::NonHierarchicalDistanceBasedAlgorithm>(kClusterDistancePoints);
    helper->renderer_ = std::make_shared<QuelmoClusterRenderer>(map, resultMapClusterIconGenerator());
    // The renderer is its own delegate. The weak pointer keeps it from owning itself, which would
    // stop it from ever being freed.
    helper->renderer_->setDelegate(std::weak_ptr<maps::ClusterRendererDelegate>(helper->renderer_));
    helper->clusterManager_ = maps::ClusterManager::create(map, helper->distanceAlgorithm_, helper->renderer_);
    return helper;
}

// Icons.

uikit::UIImagePtr QMAResultMapViewControllerHelper::markerIconGrey() { QMA_RESULT_MAP_ICON(resultMapIconNamed("MarkerDefault")); }
// The static in the macro belongs to the enclosing method, so each icon method needs its own
// expansion and returns the same pointer on every call. deselectCurrentMarker relies on that,
// because a freshly loaded image would not compare equal.
uikit::UIImagePtr QMAResultMapViewControllerHelper::markerIconRed() { QMA_RESULT_MAP_ICON(resultMapIconNamed("MarkerFavourited")); }
uikit::UIImagePtr QMAResultMapViewControllerHelper::markerIconGreySelected() {
    QMA_RESULT_MAP_ICON(resultMapIconNamed("MarkerDefaultSelected"));
}
uikit::UIImagePtr QMAResultMapViewControllerHelper::markerIconRedSelected() {
    QMA_RESULT_MAP_ICON(resultMapIconNamed("MarkerFavouritedSelected"));
}
uikit::UIImagePtr QMAResultMapViewControllerHelper::searchIconRegular() { QMA_RESULT_MAP_ICON(resultMapIconNamed("FingerAndThumb")); }
uikit::UIImagePtr QMAResultMapViewControllerHelper::searchIconPolygonDrawingMode() {
    QMA_RESULT_MAP_ICON(resultMapIconNamed("FingerAndThumbFilled"));
}
uikit::UIImagePtr QMAResultMapViewControllerHelper::searchIconPolygonFinishedDrawing() { QMA_RESULT_MAP_ICON(icons::xMark()); }

#undef QMA_RESULT_MAP_ICON

// Constants.

maps::CoordinateBounds QMAResultMapViewControllerHelper::coordinateBoundsForSwitzerland() {
    // Two opposite corners, giving latitudes 44.108621 to 45.452267 and longitudes -30.822417 to
    // -27.221676. The three city coordinates below lie inside this box. Change them together with
    // it, since listings outside the box are dropped by mapRectFittingItems.
    return maps::CoordinateBounds({45.452267, -27.221676}, {44.108621, -30.822417});
}

bool QMAResultMapViewControllerHelper::isCoordinateInsideSwitzerland(maps::Coordinate coordinate) {
    return coordinateBoundsForSwitzerland().containsCoordinate(coordinate);
}

maps::Coordinate QMAResultMapViewControllerHelper::coordinatesForZurich() { return {45.288323, -29.765977}; }
maps::Coordinate QMAResultMapViewControllerHelper::coordinatesForLausanne() { return {44.464641, -30.355145}; }
maps::Coordinate QMAResultMapViewControllerHelper::coordinatesForLocarno() { return {44.755764, -27.828762}; }

float QMAResultMapViewControllerHelper::minimumZoomLevel() { return qmcore::isPhone() ? 12.0f : 7.0f; }

// Markers and selection.

void QMAResultMapViewControllerHelper::removeClusterManagerItems() {
    // Both lists are emptied together. Markers left in items_ would still be scanned and given new
    // icons by deselectCurrentMarker after leaving the clustering.
    clusterManager_->clearItems();
    items_.clear();
}

// Replaces items_ but adds to whatever the cluster manager already holds. To swap one page of
// markers for another, call removeClusterManagerItems first, or the older markers stay clustered
// while deselectCurrentMarker no longer reaches them.
void QMAResultMapViewControllerHelper::addClusterManagerItems(const std::vector<std::shared_ptr<maps::Marker>>& markers) {
    items_ = markers;
    // The manager takes a vector of the base type, and a vector of Marker pointers does not
    // convert to it, so the pointers are copied one by one. Both vectors share the same marker
    // objects.
    std::vector<std::shared_ptr<maps::ClusterItem>> clusterItems(markers.begin(), markers.end());
    clusterManager_->addItems(clusterItems);
    // Adding items only hands them over. This call groups them and draws the result.
    clusterManager_->cluster();
}

// Gives no id when the user data is not a dictionary, when the key is missing, or when its value
// is not a string. Callers can pass any marker's data, including that of a marker which stands for
// no listing.
std::optional<std::string> QMAResultMapViewControllerHelper::advIdForUserData(const foundation::Value& userData) {
    const auto* dictionary = userData.asDictionary();
    if (!dictionary) return std::nullopt;
    const auto* value = dictionary->find(kQMAMarkerAdvIDKey);
    if (!value || !value->asString()) return std::nullopt;
    return *value->asString();
}

std::shared_ptr<quelmodal::QMDEItem> QMAResultMapViewControllerHelper::itemForUserData(
    const foundation::Value& userData) const {
    auto advId = advIdForUserData(userData);
    if (!advId) return nullptr;
    return listingStore_->listingWithID(*advId);
}

// A missing id and a listing the store does not know both count as not favourited, so such markers
// get the grey icons.
bool QMAResultMapViewControllerHelper::isFavouritedAdvId(const std::optional<std::string>& advId) const {
    if (!advId) return false;
    auto listing = listingStore_->listingWithID(*advId);
    return listing && listing->isFavourited();
}

// Null means nothing is selected: the map's selection is cleared and the preview card is
// dismissed. With a marker, only the icon and the map's selection change; opening the card is left
// to setupPreviewViewWithAdvID.
void QMAResultMapViewControllerHelper::showSelectedStateForMarker(const std::shared_ptr<maps::Marker>& marker) {
    auto map = mapView();
    if (!marker) {
        if (map) map->setSelectedMarker(nullptr);
        removeObjectPreviewViewController();
        return;
    }
    // Must run before the new icon is set. It turns every selected icon in items_ back to its
    // plain form and clears the map's selection, so running it later would undo the selection made
    // below.
    deselectCurrentMarker();
    marker->setIcon(isFavouritedAdvId(advIdForUserData(marker->userData())) ? markerIconRedSelected()
                                                                               : markerIconGreySelected());
    if (map) map->setSelectedMarker(marker);
}

void QMAResultMapViewControllerHelper::deselectCurrentMarker() {
    // Finds the selected marker by its icon rather than by asking the map, so it also restores a
    // marker the map no longer reports as selected. Red selected becomes red and grey selected
    // becomes grey, without asking the store again. Only markers passed to addClusterManagerItems
    // are reached.
    for (const auto& item : items_) {
        if (!item) continue;
        if (item->icon() == markerIconRedSelected()) item->setIcon(markerIconRed());
        else if (item->icon() == markerIconGreySelected()) item->setIcon(markerIconGrey());
    }
    if (auto map = mapView()) map->setSelectedMarker(nullptr);
}

void QMAResultMapViewControllerHelper::updateIconForMarker(const std::shared_ptr<maps::Marker>& marker) {
    auto map = mapView();
    if (!map || !marker) return;
    auto selected = map->selectedMarker();
    if (!selected) return;
    const auto advId = advIdForUserData(marker->userData());
    // The first test matters because two empty optionals compare equal: without it, two markers
    // that both lack an id would pass as the same listing.
    const bool isSelected = advId && advId == advIdForUserData(selected->userData());
    const bool favourited = isFavouritedAdvId(advIdForUserData(selected->userData()));
    if (favourited) selected->setIcon(isSelected ? markerIconRedSelected() : markerIconRed());
    else selected->setIcon(isSelected ? markerIconGreySelected() : markerIconGrey());
}

// Cameras and bounds.

std::optional<maps::CameraPosition> QMAResultMapViewControllerHelper::cameraForSwitzerland() const {
    auto map = mapView();
    if (!map) return std::nullopt;
    return map->cameraForBounds(coordinateBoundsForSwitzerland(), {});
}

maps::CameraPosition QMAResultMapViewControllerHelper::initialCamera() const { return cameraForCurrentRegion(); }

maps::CameraPosition QMAResultMapViewControllerHelper::cameraForCurrentRegion() const {
    // The last known location wins over the language, and it is used even when it lies outside the
    // country bounds. No location request is started here.
    if (auto location = qmcore::QMCLocationProvider::sharedInstance()->currentLocation())
        return maps::CameraPosition::camera(location->coordinate(), kDefaultCameraZoom);
    return cameraForCurrentLanguage();
}

maps::CameraPosition QMAResultMapViewControllerHelper::cameraForCurrentLanguage() const {
    return cameraForLanguage(qmutils::currentLanguageCode());
}

// Compares the bare language code exactly. "fr" looks at Lausanne and "it" at Locarno, while any
// other value, such as "de", "en" or "fr-CH", looks at Zurich.
maps::CameraPosition QMAResultMapViewControllerHelper::cameraForLanguage(const std::string& languageCode) {
    maps::Coordinate target = coordinatesForZurich();
    if (languageCode == "fr") target = coordinatesForLausanne();
    else if (languageCode == "it") target = coordinatesForLocarno();
    return maps::CameraPosition::camera(target, kDefaultCameraZoom);
}

void QMAResultMapViewControllerHelper::cameraForZIP(
    const std::optional<std::string>& zip, const std::optional<std::string>& city,
    std::function<void(std::optional<maps::CameraPosition>)> completionHandler) const {
    // Only presence is tested, so an empty string still counts as given. For example, "8001" and
    // "Zurich" become "8001 Zurich", and either one alone is used as it is. With neither, the
    // handler is called with no camera before this method returns.
    std::string query;
    if (zip && city) query = *zip + " " + *city;
    else if (zip) query = *zip;
    else if (city) query = *city;
    else {
        if (completionHandler) completionHandler(std::nullopt);
        return;
    }
    qmcore::QMCLocationProvider::sharedInstance()->geoCodeAddress(
        query, [completionHandler = std::move(completionHandler)](std::optional<corelocation::CLPlacemark> placemark) {
            // No place found gives the camera at 0, 0, which callers reject as outside the country.
            maps::Coordinate target{0, 0};
            if (placemark && placemark->location) target = placemark->location->coordinate();
            if (completionHandler) completionHandler(maps::CameraPosition::camera(target, kGeocodedCameraZoom));
        });
}

void QMAResultMapViewControllerHelper::zoomAtTarget(maps::Coordinate target, bool animated) const {
    auto map = mapView();
    if (!map) return;
    // Goes one level closer than the current zoom, so 13 becomes 14. The target level is not
    // checked against maximumZoomLevel here.
    auto update = maps::CameraUpdate::setTarget(target, map->camera().zoom + 1);
    if (animated) map->animateWithCameraUpdate(update);
    else map->moveCamera(update);
}

maps::CGSize QMAResultMapViewControllerHelper::sizeForCurrentCamera() const {
    auto map = mapView();
    if (!map) return {};
    // Width is measured along the near edge and height along the left side, both on the ground. On
    // a tilted map the far edge spans more ground than the near one, so the width holds for the
    // front of the view only.
    const auto region = map->projection().visibleRegion();
    return {maps::greatCircleDistance(region.nearLeft, region.nearRight),
            maps::greatCircleDistance(region.nearLeft, region.farLeft)};
}

std::optional<maps::CoordinateBounds> QMAResultMapViewControllerHelper::mapRectFittingItems(
    const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items) {
    // Listings without a location have no marker and are left out; so are those abroad.
    std::optional<maps::CoordinateBounds> bounds;
    // The box starts at the first listing that counts, not at 0, 0, which would stretch it far
    // beyond the results. A single listing gives a box with no area, both corners being the same
    // point. includingCoordinate returns a new box, hence the assignment.
    for (const auto& item : items) {
        if (!item) continue;
        auto location = item->geoCLLocation();
        if (!location || !isCoordinateInsideSwitzerland(location->coordinate())) continue;
        bounds = bounds ? bounds->includingCoordinate(location->coordinate())
                        : maps::CoordinateBounds(location->coordinate(), location->coordinate());
    }
    return bounds;
}

std::optional<maps::CoordinateBounds> QMAResultMapViewControllerHelper::mapRectFittingCoordinates(
    const std::vector<corelocation::CLLocation>& coordinates) {
    // The empty case has to leave first, since front() on an empty vector is undefined.
    if (coordinates.empty()) return std::nullopt;
    double minLat = coordinates.front().coordinate().latitude, maxLat = minLat;
    double minLng = coordinates.front().coordinate().longitude, maxLng = minLng;
    // The first point seeds all four limits, so they are real coordinates from the start. Only
    // longitude is widened afterwards: limits of -30 and -27 become -30.003 and -26.9973, while
    // the latitudes stay exact.
    for (const auto& location : coordinates) {
        const auto c = location.coordinate();
        minLat = std::min(minLat, c.latitude);
        maxLat = std::max(maxLat, c.latitude);
        minLng = std::min(minLng, c.longitude);
        maxLng = std::max(maxLng, c.longitude);
    }
    // Widening by the magnitude keeps the box growing on both sides of Greenwich.
    return maps::CoordinateBounds({maxLat, maxLng + std::abs(maxLng) * 0.0001},
                                  {minLat, minLng - std::abs(minLng) * 0.0001});
}

std::optional<maps::CoordinateBounds> QMAResultMapViewControllerHelper::mapRectFittingPolygon() const {
    return mapRectFittingCoordinates(allCoordinatesOfPolygonPath_);
}

// Applies to phones only, allowing zoom 12 to 19.5 there; other devices keep the range they
// already have.
void QMAResultMapViewControllerHelper::adjustMapZoomRangeForMapSearch() const {
    auto map = mapView();
    if (map && qmcore::isPhone()) map->setMinZoom(minimumZoomLevel(), maximumZoomLevel());
}

void QMAResultMapViewControllerHelper::adjustMapZoomRangeForMultipleLocationsSearch() const {
    auto map = mapView();
    // The 7 is written out because minimumZoomLevel returns 12 on a phone, too close in to show
    // several places at once. Calling adjustMapZoomRangeForMapSearch later brings the narrower
    // range back.
    if (map && qmcore::isPhone()) map->setMinZoom(7, maximumZoomLevel());
}

// Map types.

std::shared_ptr<uikit::UIAlertController> QMAResultMapViewControllerHelper::createMapLayerAlertController() {
    auto sheet = uikit::UIAlertController::alertControllerWithTitle(
        foundation::NSLocalizedString("resultMap.mapType.title"), std::nullopt, uikit::UIAlertControllerStyle::actionSheet);
    auto map = mapView();
    // Without a map the standard type counts as current, so its entry is disabled and the other
    // two do nothing when chosen.
    const auto current = map ? map->mapType() : maps::MapViewType::normal;
    std::weak_ptr<QMAResultMapViewControllerHelper> weakSelf = shared_from_this();
    const std::pair<const char*, maps::MapViewType> types[] = {{"resultMap.mapType.standard", maps::MapViewType::normal},
                                                               {"resultMap.mapType.satellite", maps::MapViewType::satellite},
                                                               {"resultMap.mapType.hybrid", maps::MapViewType::hybrid}};
    for (const auto& [key, type] : types) {
        auto action = uikit::UIAlertAction::actionWithTitle(
            foundation::NSLocalizedString(key), uikit::UIAlertActionStyle::defaultStyle,
            [weakSelf, type = type](uikit::UIAlertAction&) {
                if (auto self = weakSelf.lock())
                    if (auto map = self->mapView()) map->setMapType(type);
            });
        action->setEnabled(current != type);
        sheet->addAction(action);
    }
    sheet->addAction(uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("button.cancel"),
                                                           uikit::UIAlertActionStyle::cancel));
    return sheet;
}

// The preview card.

void QMAResultMapViewControllerHelper::setupPreviewViewWithAdvID(const std::string& advID,
                                                                 const uikit::UIViewControllerPtr& parentViewController,
                                                                 const uikit::UIViewPtr& containerView,
                                                                 Block trackingBlock, Block detailActionBlock) {
    std::weak_ptr<QMAResultMapViewControllerHelper> weakSelf = shared_from_this();
    // The card keeps this block and the helper keeps the card, so a strong capture would make a
    // cycle. Closing takes both steps, as removing the card does not restore the marker's icon.
    Block close = [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->removeObjectPreviewViewController();
            self->deselectCurrentMarker();
        }
    };
    // A card already on screen is reloaded in place with the new listing and blocks. The parent
    // and container arguments are ignored in that case, and neither layout nor animation runs
    // again.
    if (previewViewController_) {
        previewViewController_->loadItem(advID, std::move(trackingBlock), std::move(detailActionBlock), std::move(close));
        previewViewController_->previewTracking();
        return;
    }
    if (!parentViewController || !containerView) return;
    auto card = std::make_shared<QMAObjectPreviewViewController>(advID, std::move(trackingBlock),
                                                                 std::move(detailActionBlock), std::move(close));
    previewViewController_ = card;
    parentViewController->addChild(card);
    auto cardView = card->view();
    // Without this the view would also get constraints made from its frame, which would conflict
    // with the ones added below.
    cardView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The card must be in the container before any constraint is activated, because the visual
    // format measures from the superview and a constraint needs a common ancestor.
    containerView->addSubview(cardView);
    card->didMoveToParentViewController(parentViewController);

    auto map = mapView();
    long margin = static_cast<long>(kPreviewMargin);
    // In landscape a sixth of the width is left free on each side. A map 812 wide gives 135 after
    // the fraction is cut, leaving the card 542. In portrait, or without a map, the margin is 8.
    if (map && map->bounds().width() > map->bounds().height()) margin = static_cast<long>(map->bounds().width() / 6);
    const std::string format = "H:|-" + std::to_string(margin) + "-[previewView]-" + std::to_string(margin) + "-|";
    uikit::NSLayoutConstraint::activateConstraints(
        uikit::NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, {{"previewView", cardView}}));

    double gap = kPreviewBottomGapWithoutInset;
    // The bottom inset replaces the 16-point gap rather than adding to it: an inset of 34 gives a
    // gap of 34, and an inset of 0 gives 16.
    if (auto window = uikit::UIWindow::keyWindow(); window && window->safeAreaInsets().bottom > 0)
        gap = window->safeAreaInsets().bottom;
    // Below the container's bottom edge first, then lifted into view.
    auto bottom = uikit::NSLayoutConstraint::constraintWithItem(containerView, uikit::NSLayoutAttribute::bottom,
                                                                uikit::NSLayoutRelation::equal, cardView,
                                                                uikit::NSLayoutAttribute::bottom, 1, 0);
    // The constraint reads container bottom = card bottom + constant. At 0 the two edges meet, a
    // positive constant raises the card by that amount, and a negative one pushes it below the
    // container.
    bottom->setActive(true);
    previewTopConstraint_ = bottom;
    // Settles the starting position outside the animation. Otherwise the card's first layout would
    // happen inside the block, and its size and position would be animated along with the lift.
    containerView->layoutIfNeeded();
    std::weak_ptr<uikit::UIView> weakContainer = containerView;
    uikit::UIView::animateWithSpring(0.5, 0, 0.75, 0.5, uikit::UIViewAnimationOptionCurveEaseIn,
                                     [bottom, gap, weakContainer] {
                                         bottom->setConstant(gap);
                                         if (auto container = weakContainer.lock()) container->layoutIfNeeded();
                                     });
}

void QMAResultMapViewControllerHelper::removeObjectPreviewViewController() {
    auto card = previewViewController_;
    // A card whose view is not loaded, or has no superview, cannot be animated out, so it is left
    // as it is and still counts as presented.
    if (!card || !card->isViewLoaded()) return;
    auto cardView = card->view();
    auto superview = cardView->superview();
    if (!superview) return;
    superview->layoutIfNeeded();
    // Taken as a strong pointer before the member is reset, because the animation block below
    // still has to change it.
    auto constraint = previewTopConstraint_.lock();
    std::weak_ptr<QMAResultMapViewControllerHelper> weakSelf = shared_from_this();
    std::weak_ptr<uikit::UIView> weakSuperview = superview;
    const double height = cardView->bounds().height();
    // The card leaves the helper at once, so a new selection makes a new card.
    previewViewController_.reset();
    previewTopConstraint_.reset();
    uikit::UIView::animate(
        0.25, 0, uikit::UIViewAnimationOptionCurveEaseIn,
        [constraint, height, weakSuperview] {
            // Minus the card's own height puts its top edge on the container's bottom edge: for a
            // card 200 high, its bottom ends 200 below.
            if (constraint) constraint->setConstant(-height);
            if (auto view = weakSuperview.lock()) view->layoutIfNeeded();
        },
        [card, weakSelf](bool) {
            // The order UIKit asks for when a child controller leaves its parent: announce,
            // detach, then take the view away. The block holds the card strongly, since the helper
            // let go of it before the animation began.
            card->willMoveToParentViewController(nullptr);
            card->removeFromParent();
            card->view()->removeFromSuperview();
            // The list is on view again once the card is gone, so its page tracking starts anew
            // with the stored parameters. This is skipped if the helper was released during the
            // animation.
            if (auto self = weakSelf.lock()) {
                QMAGtmTrackingManager::sharedInstance()->initializeGtmTracking(
                    QMAGtmTrackingManagerUsage::resultList, self,
                    QMAGtmTrackingManager::sharedInstance()->storedSrpGtmParameters());
            }
        });
}

// Locate-me.

void QMAResultMapViewControllerHelper::locateMeOnMap() {
    QMAnalyticsObjc::appLifeCycle()->suppressTracking();
    std::weak_ptr<QMAResultMapViewControllerHelper> weakSelf = shared_from_this();
    qmcore::QMCLocationProvider::sharedInstance()->locationMonitoringWithCompletion([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto location = qmcore::QMCLocationProvider::sharedInstance()->currentLocation();
        auto map = self->mapView();
        // Without a location or a map the camera stays put and the silent-tracking flag is not
        // raised, so the flag is set only when this method has moved the map.
        if (!location || !map) return;
        map->animateWithCameraUpdate(
            maps::CameraUpdate::setTarget(location->coordinate(), QuelmoClusterRenderer::cityZoomLevel));
        self->locateMeOnMapSilentTracking_ = true;
    });
}

}  // namespace quelmoapp
