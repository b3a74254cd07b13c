// Drawing a search outline with a finger: the state of the polygon button,
// the pan over a transparent overlay, thinning, the size check, and restoring
// the outline of a stored search.

#include <cmath>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAMapListSynchronizer.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAResultMapViewControllerHelper.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmoapp {

namespace {
// preparePolygonForSearchParameter leaves the current outline as it is for a parameter with this
// search type.
constexpr std::uint16_t kAreaSearchType = 2;
}

std::shared_ptr<maps::Polygon> QMAResultMapViewControllerHelper::makeSearchPolygon() const {
    auto polygon = maps::Polygon::polygonWithPath(polygonPath_);
    // The polygon supplies only the faint fill, 15 percent opaque; the visible edge is the
    // separate polyline, which can also be shown while the outline is still open.
    polygon->setStrokeWidth(0);
    polygon->setFillColor(qmuiutils::quelmoBlue60().withAlphaComponent(0.15));
    return polygon;
}

std::shared_ptr<maps::Polyline> QMAResultMapViewControllerHelper::makeSearchPolyline() const {
    auto polyline = maps::Polyline::polylineWithPath(polygonPath_);
    polyline->setStrokeColor(qmuiutils::quelmoBlue60());
    polyline->setStrokeWidth(4);
    return polyline;
}

void QMAResultMapViewControllerHelper::setButtonImage(const uikit::UIImagePtr& image) {
    if (auto button = polygonSearchButton()) button->setImage(image, uikit::UIControlStateNormal);
}

// Clears the previous outline and lays the drawing overlay over the map. It does not change the
// button state: drawPolygonWithState ignores the pan until polygonSearchButtonMoveToNextState has
// set it to drawing.
void QMAResultMapViewControllerHelper::enablePolygonSearchWithContainerView(
    const uikit::UIViewPtr& containerView, const std::shared_ptr<uikit::UIButton>& sender) {
    removeObjectPreviewViewController();
    deselectCurrentMarker();
    polygonSearchButton_ = sender;
    polygonPath_.removeAllCoordinates();
    allCoordinatesOfPolygonPath_.clear();
    if (!containerView) return;
    mapViewOverlay_ = std::make_shared<uikit::UIView>(containerView->bounds());
    // The overlay hides the map from a person's touch: it is where one draws, and says so.
    mapViewOverlay_->setIsAccessibilityElement(true);
    mapViewOverlay_->setAccessibilityLabel(foundation::NSLocalizedString("resultMap.drawingArea"));
    mapViewOverlay_->setAccessibilityTraits(uikit::UIAccessibilityTraitAllowsDirectInteraction);
    // The overlay goes below the button so that the button can still be tapped to leave drawing.
    // Inserting below works only between views with the same superview, so otherwise the overlay
    // goes on top.
    if (sender && sender->superview() == containerView) containerView->insertSubviewBelowSubview(mapViewOverlay_, sender);
    else containerView->addSubview(mapViewOverlay_);
    // Constraints found for the overlay go first, so that they cannot conflict with those that
    // make it fill the container.
    containerView->removeConstraints(qmuibase::QMUIUtilities::constraintsForView(mapViewOverlay_));
    qmuibase::QMUIUtilities::setFillContraintsForView(mapViewOverlay_);
    // Kept in a member so that the same recognizer can be taken off the overlay later.
    penGestureRecognizer_ = std::make_shared<uikit::UIPanGestureRecognizer>(
        shared_from_this(), uikit::selector<&QMAResultMapViewControllerHelper::drawPolygonAction>("drawPolygonAction:"));
    mapViewOverlay_->addGestureRecognizer(penGestureRecognizer_);
}

void QMAResultMapViewControllerHelper::disablePolygonSearch() {
    erasePolygonAndPolyline();
    // Needs the overlay pointer, so it comes before the reset. The button state is left to the
    // caller.
    removeMapViewOverlayAndGestureRecognizer();
    mapViewOverlay_.reset();
}

void QMAResultMapViewControllerHelper::erasePolygonAndPolyline() {
    polygonPath_.removeAllCoordinates();
    // The shapes leave the map before their pointers are dropped; afterwards nothing here could
    // reach them to remove them.
    if (polygon_) polygon_->setMap(nullptr);
    if (polyline_) polyline_->setMap(nullptr);
    polygon_.reset();
    polyline_.reset();
}

void QMAResultMapViewControllerHelper::resetPolygonSearch() {
    polygonPath_ = maps::Path();
    // erasePolygonAndPolyline does not touch these recorded points, so they are cleared
    // separately.
    allCoordinatesOfPolygonPath_.clear();
    erasePolygonAndPolyline();
}

void QMAResultMapViewControllerHelper::removeMapViewOverlayAndGestureRecognizer() {
    if (!mapViewOverlay_) return;
    if (penGestureRecognizer_) mapViewOverlay_->removeGestureRecognizer(penGestureRecognizer_);
    mapViewOverlay_->removeFromSuperview();
}

void QMAResultMapViewControllerHelper::drawPolygonAction(const std::shared_ptr<uikit::UIPanGestureRecognizer>& recognizer) {
    auto map = mapView();
    if (!recognizer || !map) return;
    // The point is taken in the map view's own coordinates, because the map's projection turns it
    // into latitude and longitude.
    drawPolygonWithState(recognizer->state(), recognizer->locationInView(std::static_pointer_cast<uikit::UIView>(map)));
}

void QMAResultMapViewControllerHelper::drawPolygonWithState(uikit::UIGestureRecognizerState state, uikit::CGPoint point) {
    // A pan still under way after the user has left drawing mode changes nothing.
    if (polygonSearchButtonState_ != QMAPolygonSearchButtonState::drawing) return;
    auto map = mapView();
    if (!map) return;
    const maps::Coordinate coordinate = map->projection().coordinateForPoint(point);
    // Two lists grow side by side: this one is the input for thinning at the end, while
    // polygonPath_ feeds the line shown under the finger.
    allCoordinatesOfPolygonPath_.emplace_back(coordinate.latitude, coordinate.longitude);
    using uikit::UIGestureRecognizerState;
    if (state != UIGestureRecognizerState::began && state != UIGestureRecognizerState::changed &&
        state != UIGestureRecognizerState::ended)
        return;
    // The shapes are made anew from polygonPath_ at each step, so the old ones are taken off the
    // map first.
    if (polygon_) polygon_->setMap(nullptr);
    if (polyline_) polyline_->setMap(nullptr);
    polygon_.reset();
    polyline_.reset();
    if (state == UIGestureRecognizerState::began) {
        polygonPath_.removeAllCoordinates();
        polygonPath_.addCoordinate(coordinate);
        // A single point gives no line yet, so nothing is drawn until the finger moves.
        return;
    }
    polygonPath_.addCoordinate(coordinate);
    if (state == UIGestureRecognizerState::changed) {
        polyline_ = makeSearchPolyline();
        polyline_->setMap(map);
        return;
    }
    // Rewrites polygonPath_ with the thinned and closed outline, so it has to run before the
    // shapes are made, the size is checked and the path is encoded.
    normalizePolygonPath();
    polyline_ = makeSearchPolyline();
    polyline_->setMap(map);
    polygon_ = makeSearchPolygon();
    polygon_->setMap(map);
    // An outline that is too large stays visible behind the alert and the state stays at drawing,
    // so once OK has cleared it the finger can draw again.
    if (!canInitiatePolygonSearch()) {
        presentPolygonTooLargeAlert();
        return;
    }
    // After thinning this list holds the final outline, and the camera moves to fit it.
    if (auto bounds = mapRectFittingCoordinates(allCoordinatesOfPolygonPath_))
        if (auto camera = map->cameraForBounds(*bounds, {})) map->setCamera(*camera);
    // The encoded text is also what preparePolygonForSearchParameter compares, so a search that
    // comes back with this outline does not rebuild it.
    QMAMapListSynchronizer::sharedInstance()->mapPolygonPathCreated(polygonPath_.encodedPath());
    polygonSearchButtonState_ = QMAPolygonSearchButtonState::drawn;
    setButtonImage(searchIconPolygonFinishedDrawing());
    // Hidden, not removed: the map takes touches again, and the next tap on the button can bring
    // the same overlay back.
    if (mapViewOverlay_) mapViewOverlay_->setHidden(true);
    if (auto delegate = this->delegate()) delegate->resultMapViewHelperDidFinishDrawingPolygon(*this);
}

void QMAResultMapViewControllerHelper::normalizePolygonPath() {
    const std::size_t count = allCoordinatesOfPolygonPath_.size();
    if (count == 0) return;
    // Rounds count / 30 up, so at most 30 points are picked. Up to 30 points the step is 1 and
    // none is skipped; 100 points give (100 + 29) / 30 = 4, which picks indexes 0, 4 and so on to
    // 96, 25 points in all, unless kPolygonThinnedPoints ends the loop sooner.
    const std::size_t step = (count + 29) / 30;
    std::vector<corelocation::CLLocation> kept;
    for (std::size_t index = 0; index < count && kept.size() < kPolygonThinnedPoints; index += step)
        kept.push_back(allCoordinatesOfPolygonPath_[index]);
    // Repeats the first point to close the outline, so 25 picked points become 26. The early
    // return for an empty list guarantees that there is a first point.
    kept.push_back(kept.front());
    allCoordinatesOfPolygonPath_ = kept;
    polygonPath_.removeAllCoordinates();
    for (const auto& location : kept) polygonPath_.addCoordinate(location.coordinate());
}

bool QMAResultMapViewControllerHelper::canInitiatePolygonSearch() const {
    if (polygonPath_.count() == 0) return false;
    // Starts as a box of no size at the first point and grows to take in each of the others.
    maps::CoordinateBounds bounds(polygonPath_.coordinateAtIndex(0), polygonPath_.coordinateAtIndex(0));
    for (const auto& coordinate : polygonPath_.coordinates()) bounds = bounds.includingCoordinate(coordinate);
    const auto northEast = bounds.northEast(), southWest = bounds.southWest();
    const maps::Coordinate northWest{northEast.latitude, southWest.longitude};
    // Measures the top and the left side of the box from its north-west corner, not its diagonal.
    // A box 3 km wide and 8 km high is judged by 3 and by 8, and a side exactly at the limit still
    // passes.
    return maps::greatCircleDistance(northWest, northEast) <= kPolygonSideLimitMetres &&
           maps::greatCircleDistance(northWest, southWest) <= kPolygonSideLimitMetres;
}

void QMAResultMapViewControllerHelper::presentPolygonTooLargeAlert() {
    auto alert = uikit::UIAlertController::alertControllerWithTitle(
        foundation::NSLocalizedString("polygon.tooLarge.title"),
        foundation::stringWithFormatOrPlainText(foundation::NSLocalizedString("polygon.tooLarge.message"),
                                                {static_cast<long>(kPolygonSideLimitMetres / 1000)}),
        uikit::UIAlertControllerStyle::alert);
    // Weak, so that an open alert does not keep the helper alive.
    std::weak_ptr<QMAResultMapViewControllerHelper> weakSelf = shared_from_this();
    auto ok = uikit::UIAlertAction::actionWithTitle(foundation::NSLocalizedString("button.ok"),
                                                    uikit::UIAlertActionStyle::defaultStyle, [weakSelf](uikit::UIAlertAction&) {
                                                        if (auto self = weakSelf.lock()) self->resetPolygonSearch();
                                                    });
    alert->addAction(ok);
    alert->setPreferredAction(ok);
    if (auto top = qmuiviewcontrollers::QMUIAlerts::topViewController()) top->present(alert, true);
}

void QMAResultMapViewControllerHelper::preparePolygonForSearchParameter(
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter) {
    // The common way out for a search with no usable outline: shapes, overlay and button all go
    // back to the plain state.
    auto showNoPolygon = [this] {
        disablePolygonSearch();
        polygonSearchButtonState_ = QMAPolygonSearchButtonState::none;
        setButtonImage(searchIconRegular());
    };
    const auto path = parameter ? parameter->polygonPath() : std::nullopt;
    if (!path) return showNoPolygon();
    // The outline is already the current one, so its shapes and points stay.
    if (polygonPath_.count() > 0 && polygonPath_.encodedPath() == *path) return;
    if (parameter->searchType() == kAreaSearchType) return;
    auto decoded = maps::Path::pathFromEncodedPath(*path);
    if (!decoded) {
        // Stored searches come from the history and the server: an outline that does not decode shows none.
        qmcore::logWarning("The stored polygon path does not decode; no polygon is shown");
        return showNoPolygon();
    }
    // Set before the two calls below, which build their shapes from polygonPath_. The shapes are
    // not put on a map here.
    polygonPath_ = *decoded;
    polygon_ = makeSearchPolygon();
    polyline_ = makeSearchPolyline();
    // Filled again from the decoded path, so that both lists describe the same outline, as they do
    // after a drawing.
    allCoordinatesOfPolygonPath_.clear();
    for (const auto& coordinate : polygonPath_.coordinates())
        allCoordinatesOfPolygonPath_.emplace_back(coordinate.latitude, coordinate.longitude);
}

void QMAResultMapViewControllerHelper::polygonSearchButtonMoveToNextState(const std::shared_ptr<uikit::UIButton>& button) {
    // A tap leads from none to drawing, from drawing back to none, and from drawn to drawing
    // again. The step from drawing to drawn is not made by a tap but by drawPolygonWithState when
    // an outline is accepted.
    switch (polygonSearchButtonState_) {
        case QMAPolygonSearchButtonState::none:
            polygonSearchButtonState_ = QMAPolygonSearchButtonState::drawing;
            if (button) button->setImage(searchIconPolygonDrawingMode(), uikit::UIControlStateNormal);
            if (ellipsePolygon_) ellipsePolygon_->setMap(nullptr);
            ellipsePolygon_.reset();
            break;
        case QMAPolygonSearchButtonState::drawing:
            polygonSearchButtonState_ = QMAPolygonSearchButtonState::none;
            if (button) button->setImage(searchIconRegular(), uikit::UIControlStateNormal);
            // Takes the overlay away so that touches reach the map again.
            removeMapViewOverlayAndGestureRecognizer();
            break;
        case QMAPolygonSearchButtonState::drawn:
            polygonSearchButtonState_ = QMAPolygonSearchButtonState::drawing;
            // Brings back the overlay hidden when the last outline was finished; its pan
            // recognizer is still attached.
            if (mapViewOverlay_) mapViewOverlay_->setHidden(false);
            if (button) button->setImage(searchIconPolygonDrawingMode(), uikit::UIControlStateNormal);
            break;
    }
}

void QMAResultMapViewControllerHelper::polygonSearchButtonMakeActive(const std::shared_ptr<uikit::UIButton>& button) {
    // In the other two states the button keeps the image that belongs to them.
    if (polygonSearchButtonState_ == QMAPolygonSearchButtonState::none && button)
        button->setImage(searchIconRegular(), uikit::UIControlStateNormal);
}

}  // namespace quelmoapp
