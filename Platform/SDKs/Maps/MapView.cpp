/*
 * Shows a map with its overlays, moves its camera and turns touches into pans, zooms and taps.
 * Camera changes run through moveTo or animateWithCameraUpdate; both raise movement_, tell the
 * delegate that the map will move, and store the new camera in applyCamera, which clamps it. Work
 * queued on the main queue remembers the movement_ it belongs to and drops out once a later move
 * has raised it. Overlays join and leave through Overlay::setMap, which keeps the map's list and
 * the overlay's weak pointer in step. Drawing, hit testing and accessibility share one projection
 * and one stacking order, so what is seen is what is tapped.
 */
#include "Platform/SDKs/Maps/MapView.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

namespace maps {

using foundation::NSError;

namespace {

constexpr CGSize defaultMarkerPinSize{22, 34};


// Blends in world points rather than degrees, so the target travels in a straight line on the map.
// Halfway from latitude 0 to 60 is about 35.3, not 30.
Coordinate interpolatedCameraTarget(Coordinate from, Coordinate to, double t) {
    const CGPoint a = worldPointForCoordinate(from), b = worldPointForCoordinate(to);
    return coordinateForWorldPoint({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
}

// Degrees between graticule lines: the finest step at least 64 points apart.
double graticuleStepDegrees(double pointsPerDegree) {
    static constexpr double steps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05,
                                       0.1,    0.2,    0.5,    1,     2,     5,     10,   30};
    // The steps ascend, so the first that is wide enough is the finest. At zoom 4 a degree is
    // about 11.4 points: 5 degrees give 57, too narrow, and 10 give 114. At zoom 0 even 30 degrees
    // are only 21 points, and the last return applies.
    for (double step : steps)
        if (step * pointsPerDegree >= 64) return step;
    return 30;
}

coregraphics::CGColor mapBackgroundColor(MapViewType type) {
    switch (type) {
        case MapViewType::normal: return {0.94, 0.93, 0.90, 1};
        case MapViewType::satellite: return {0.18, 0.27, 0.20, 1};
        case MapViewType::hybrid: return {0.22, 0.31, 0.24, 1};
        case MapViewType::terrain: return {0.86, 0.88, 0.78, 1};
        // Fully transparent; draw skips the background for this type anyway.
        case MapViewType::none: return {0, 0, 0, 0};
    }
    return {0.94, 0.93, 0.90, 1};
}

// The colour of a rule's first styler that has one, "#rrggbb".
std::optional<coregraphics::CGColor> styleRuleColor(const foundation::Value& rule) {
    const auto* stylers = rule["stylers"].asArray();
    if (!stylers) return std::nullopt;
    for (const auto& styler : *stylers) {
        const auto* text = styler["color"].asString();
        // A styler with a missing or malformed colour is passed over, and the next one gets its
        // chance.
        if (!text || text->size() != 7 || (*text)[0] != '#') continue;
        unsigned value = 0;
        bool hex = true;
        for (std::size_t i = 1; i < 7 && hex; ++i) {
            const char c = (*text)[i];
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                          : -1;
            hex = digit >= 0;
            // A bad digit counts as 0 to keep -1 out of the unsigned sum; the value is discarded
            // below in that case.
            value = value * 16 + static_cast<unsigned>(std::max(digit, 0));
        }
        if (!hex) continue;
        // Two digits per channel, scaled to 0…1: "#ff8000" gives 1, about 0.5 and 0, at full
        // opacity.
        return coregraphics::CGColor{((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0,
                                     (value & 0xff) / 255.0, 1};
    }
    return std::nullopt;
}

// Adds to the path the caller has begun, and leaves closing, filling and stroking to it. An empty
// path adds nothing.
void addProjectedPath(coregraphics::CGContext& context, const Projection& projection, const Path& path) {
    for (std::size_t i = 0; i < path.count(); ++i) {
        const CGPoint point = projection.pointForCoordinate(path.coordinateAtIndex(i));
        if (i == 0) context.move(point); else context.addLine(point);
    }
}

}  // namespace

// The key.

namespace {
// The process-wide key; hold the mutex for reading as well as writing.
struct MapServicesKey {
    std::mutex mutex;
    std::optional<std::string> key;
};
MapServicesKey& mapServicesKey() {
    // Created on first use, which the language makes thread-safe, and never deleted, so code
    // running while the process shuts down can still reach it.
    static auto* held = new MapServicesKey();
    return *held;
}
}  // namespace

bool MapServices::provideAPIKey(const std::string& key) {
    auto& held = mapServicesKey();
    std::lock_guard lock(held.mutex);
    // The first key that is not empty stays for the life of the process. A second call returns
    // false even with the same key.
    if (key.empty() || held.key) return false;
    held.key = key;
    return true;
}

bool MapServices::hasAPIKey() {
    auto& held = mapServicesKey();
    std::lock_guard lock(held.mutex);
    return held.key.has_value();
}

// Camera updates.

CameraUpdate CameraUpdate::setTarget(Coordinate target) {
    // The factories only record a kind and the values that kind needs. The other fields keep their
    // defaults and are not read; applied fills in the rest from the map's camera at that time.
    CameraUpdate update;
    update.kind_ = Kind::target;
    update.camera_.target = target;
    return update;
}

CameraUpdate CameraUpdate::setTarget(Coordinate target, float zoom) {
    CameraUpdate update;
    update.kind_ = Kind::targetZoom;
    update.camera_ = CameraPosition::camera(target, zoom);
    return update;
}

CameraUpdate CameraUpdate::setCamera(CameraPosition camera) {
    CameraUpdate update;
    update.kind_ = Kind::camera;
    update.camera_ = camera;
    return update;
}

CameraUpdate CameraUpdate::zoomIn() {
    CameraUpdate update;
    update.kind_ = Kind::zoomBy;
    // A difference, not a level: it counts from the zoom the map has when the update is applied.
    update.zoom_ = 1;
    return update;
}

CameraUpdate CameraUpdate::zoomOut() {
    CameraUpdate update;
    update.kind_ = Kind::zoomBy;
    update.zoom_ = -1;
    return update;
}

CameraUpdate CameraUpdate::zoomTo(float zoom) {
    CameraUpdate update;
    update.kind_ = Kind::zoomTo;
    update.zoom_ = zoom;
    return update;
}

CameraUpdate CameraUpdate::fitBounds(CoordinateBounds bounds, EdgeInsets insets) {
    CameraUpdate update;
    update.kind_ = Kind::fitBounds;
    update.bounds_ = bounds;
    update.insets_ = insets;
    return update;
}

CameraUpdate CameraUpdate::scrollBy(CGFloat dx, CGFloat dy) {
    CameraUpdate update;
    update.kind_ = Kind::scroll;
    update.dx_ = dx;
    update.dy_ = dy;
    return update;
}

// Works out the camera this update leads to, without moving the map. Apart from fitBounds, the
// result is not yet clamped, so zoomIn at the maximum gives one level too many here and the
// callers bring it back. None comes only from fitBounds, for invalid bounds or when insets and
// padding leave no room.
std::optional<CameraPosition> CameraUpdate::applied(const MapView& map) const {
    CameraPosition camera = map.camera();
    switch (kind_) {
        case Kind::target: camera.target = camera_.target; return camera;
        case Kind::targetZoom: camera.target = camera_.target; camera.zoom = camera_.zoom; return camera;
        case Kind::camera: return camera_;
        case Kind::zoomBy: camera.zoom += zoom_; return camera;
        case Kind::zoomTo: camera.zoom = zoom_; return camera;
        case Kind::fitBounds: return map.cameraForBounds(bounds_, insets_);
        case Kind::scroll: {
            const auto size = map.bounds().size;
            // The point dx, dy away from the view's centre becomes the new target, so a positive
            // dx moves the camera right and the content left, the opposite of MapView::panBy.
            camera.target = map.projection().coordinateForPoint({size.width / 2 + dx_, size.height / 2 + dy_});
            return camera;
        }
    }
    return camera;
}

// Styles.

foundation::Result<std::shared_ptr<MapStyle>> MapStyle::styleWithJSONString(const std::string& json) {
    // Checks all the rules before building anything, so a single rule that is not an object
    // refuses the whole style.
    auto value = foundation::JSONSerialization::jsonObject(json);
    if (!value.ok()) return value.error();
    const auto* rules = value.value().asArray();
    if (!rules) return NSError::withDescription(std::string(MapStyleErrorDomain), 1, "A map style is a JSON array of rules");
    for (const auto& rule : *rules)
        if (!rule.isDictionary())
            return NSError::withDescription(std::string(MapStyleErrorDomain), 1, "Every map style rule is a JSON object");
    auto style = std::make_shared<MapStyle>(json, rules->size());
    // Later rules override earlier ones for the same colour. Rules for other elements, or without
    // a readable colour, change no colour but are still in the count passed above.
    for (const auto& rule : *rules) {
        const auto* feature = rule["featureType"].asString();
        const auto* element = rule["elementType"].asString();
        if (!element || *element != "geometry") continue;
        auto color = styleRuleColor(rule);
        if (!color) continue;
        // A rule without a feature type colours the map's background; one for roads colours the
        // graticule lines, as draw uses it.
        if (!feature) style->geometryColor_ = color;
        else if (*feature == "road") style->roadColor_ = color;
    }
    return style;
}

foundation::Result<std::shared_ptr<MapStyle>> MapStyle::styleWithContentsOfFileURL(const foundation::URL& url) {
    // Code 2 marks a URL that is not a file, while code 1 marks bad content. A failed read passes
    // on the file manager's own error.
    if (!url.isFileURL()) return NSError::withDescription(std::string(MapStyleErrorDomain), 2, "A map style is read from a file");
    auto text = foundation::FileManager::defaultManager().stringContentsOfFile(url.path());
    if (!text.ok()) return text.error();
    return styleWithJSONString(text.value());
}

// Overlays.

void Overlay::setMap(const std::shared_ptr<MapView>& map) {
    foundation::dispatchPreconditionOnMain("Overlay.setMap");
    auto old = map_.lock();
    // Setting the same map again does nothing, so an overlay is not listed twice or moved to the
    // top of its z-index.
    if (old == map) return;
    // The old map gives up its owning reference here, and map_ is written afterwards, so the
    // caller must hold a reference of its own during the call. MapView::clear does so with its
    // copy of the list.
    if (old) old->overlayRemoved(this);
    map_ = map;
    // shared_from_this needs the overlay to be owned by a shared_ptr already, which is why the
    // factories below use make_shared. The new map then shares ownership, so an overlay on a map
    // lives on without its creator.
    if (map) map->overlayAdded(shared_from_this());
}

void Overlay::changed() {
    // An overlay that is on no map, or whose map is gone, has nobody to tell.
    if (auto map = map_.lock()) map->overlayChanged();
}

std::shared_ptr<Marker> Marker::markerWithPosition(Coordinate position) { return std::make_shared<Marker>(position); }

void Marker::setPosition(Coordinate position) {
    // The new value is stored before the map is told, so whatever the map does in response sees
    // it. The other setters below keep this order.
    position_ = position;
    changed();
}

void Marker::setIcon(uikit::UIImagePtr icon) {
    icon_ = std::move(icon);
    changed();
}

void Marker::setIconView(uikit::UIViewPtr view) {
    iconView_ = std::move(view);
    changed();
}

// Follows the order draw uses: icon view, then icon, then the default pin. frameForMarker takes
// its size from here, so a change to one order must be made in both.
CGSize Marker::iconSize() const {
    if (iconView_) return iconView_->bounds().size;
    if (icon_) return icon_->size();
    return defaultMarkerPinSize;
}

std::shared_ptr<Polyline> Polyline::polylineWithPath(Path path) { return std::make_shared<Polyline>(std::move(path)); }
void Polyline::setPath(Path path) { path_ = std::move(path); changed(); }
void Polyline::setStrokeColor(uikit::UIColor color) { strokeColor_ = color; changed(); }
void Polyline::setStrokeWidth(CGFloat width) { strokeWidth_ = width; changed(); }

std::shared_ptr<Polygon> Polygon::polygonWithPath(Path path) { return std::make_shared<Polygon>(std::move(path)); }
void Polygon::setPath(Path path) { path_ = std::move(path); changed(); }
void Polygon::setStrokeColor(uikit::UIColor color) { strokeColor_ = color; changed(); }
void Polygon::setStrokeWidth(CGFloat width) { strokeWidth_ = width; changed(); }
void Polygon::setFillColor(uikit::UIColor color) { fillColor_ = color; changed(); }

// The map.

std::shared_ptr<MapView> MapView::mapWithFrame(CGRect frame, CameraPosition camera) {
    return std::make_shared<MapView>(frame, camera);
}

// Stores the camera directly instead of through moveTo, so the first camera raises no callbacks.
MapView::MapView(CGRect frame, CameraPosition camera) : uikit::UIView(frame) { camera_ = clamped(camera); }

// The rules for a camera the map may hold. The world's limits come first and the target bounds
// second, so the bounds have the last word. Longitude stops at 180 instead of wrapping: a target
// of 190 becomes 180. std::clamp needs its lower limit not above the upper one, which setMinZoom
// and CoordinateBounds guarantee by sorting.
CameraPosition MapView::clamped(CameraPosition camera) const {
    camera.zoom = std::clamp(camera.zoom, minZoom_, maxZoom_);
    camera.bearing = 0;
    camera.viewingAngle = 0;
    camera.target.latitude = std::clamp(camera.target.latitude, -mercatorLatitudeLimit, mercatorLatitudeLimit);
    camera.target.longitude = std::clamp(camera.target.longitude, -180.0, 180.0);
    if (targetBounds_ && targetBounds_->isValid()) {
        camera.target.latitude =
            std::clamp(camera.target.latitude, targetBounds_->southWest().latitude, targetBounds_->northEast().latitude);
        camera.target.longitude = std::clamp(camera.target.longitude, targetBounds_->southWest().longitude,
                                             targetBounds_->northEast().longitude);
    }
    return camera;
}

void MapView::applyCamera(CameraPosition camera) {
    // Stored before the delegate is told, so a delegate that asks the map for its camera or
    // projection gets the new one.
    camera_ = clamped(camera);
    setNeedsDisplay();
    if (auto delegate = currentDelegate()) delegate->mapViewDidChangeCameraPosition(*this, camera_);
}

void MapView::scheduleIdle() {
    // A finger on the map keeps it moving; it comes to rest when the touches end.
    if (!touches_.empty()) return;
    // The callback is queued and tied to this movement. Three setCamera calls in a row queue three
    // blocks, but the first two find movement_ raised and return, so the delegate hears of one
    // rest. The weak pointer lets the map go away in the meantime.
    const auto movement = movement_;
    std::weak_ptr<MapView> weakSelf = std::static_pointer_cast<MapView>(sharedView());
    foundation::DispatchQueue::main()->async([weakSelf, movement] {
        auto self = weakSelf.lock();
        if (!self || self->movement_ != movement) return;
        if (auto delegate = self->currentDelegate()) delegate->mapViewIdleAtCameraPosition(*self, self->camera_);
    });
}

void MapView::moveTo(CameraPosition camera, bool gesture) {
    foundation::dispatchPreconditionOnMain("MapView.moveTo");
    // Raised first, which stops a running animation and cancels a pending idle callback. The
    // delegate then hears "will move" while the old camera is still in place, next the change, and
    // later the rest.
    ++movement_;
    if (auto delegate = currentDelegate()) delegate->mapViewWillMove(*this, gesture);
    applyCamera(camera);
    scheduleIdle();
}

void MapView::setCamera(CameraPosition camera) { moveTo(camera, false); }

void MapView::moveCamera(const CameraUpdate& update) {
    // An update that yields no camera leaves the map alone and raises no callbacks.
    if (auto camera = update.applied(*this)) moveTo(*camera, false);
}

void MapView::animateWithCameraUpdate(const CameraUpdate& update) {
    foundation::dispatchPreconditionOnMain("MapView.animateWithCameraUpdate");
    auto target = update.applied(*this);
    if (!target) return;
    // Clamped at the start, so the steps head for the place where the map will really stop instead
    // of running into a limit on the way.
    const CameraPosition to = clamped(*target);
    const CameraPosition from = camera_;
    // Taken before the delegate is told: if the delegate moves the map in that call, the number is
    // out of date and all steps below drop out.
    const auto movement = ++movement_;
    if (auto delegate = currentDelegate()) delegate->mapViewWillMove(*this, false);
    std::weak_ptr<MapView> weakSelf = std::static_pointer_cast<MapView>(sharedView());
    // All steps are queued at once, step k of n due after k/n of the duration. Each checks
    // movement_ for itself, so a newer move silences those still waiting and this animation then
    // reports no rest.
    for (int step = 1; step <= cameraAnimationSteps; ++step) {
        const double t = static_cast<double>(step) / cameraAnimationSteps;
        foundation::DispatchQueue::main()->asyncAfter(cameraAnimationDuration * t, [weakSelf, movement, from, to, t, step] {
            auto self = weakSelf.lock();
            if (!self || self->movement_ != movement) return;  // superseded
            CameraPosition camera = to;
            camera.target = interpolatedCameraTarget(from.target, to.target, t);
            camera.zoom = static_cast<float>(from.zoom + (to.zoom - from.zoom) * t);
            // The last step uses the exact end, since the trip through world points and back may
            // differ from it in the last digits.
            if (step == cameraAnimationSteps) camera = to;
            self->applyCamera(camera);
            if (step == cameraAnimationSteps) {
                // Called directly and not through scheduleIdle, because this block already runs
                // from the main queue and has checked its movement.
                if (auto delegate = self->currentDelegate()) delegate->mapViewIdleAtCameraPosition(*self, self->camera_);
            }
        });
    }
}

void MapView::animateToCameraPosition(CameraPosition camera) { animateWithCameraUpdate(CameraUpdate::setCamera(camera)); }
void MapView::animateToLocation(Coordinate location) { animateWithCameraUpdate(CameraUpdate::setTarget(location)); }
void MapView::animateToZoom(float zoom) { animateWithCameraUpdate(CameraUpdate::zoomTo(zoom)); }

std::optional<CameraPosition> MapView::cameraForBounds(const CoordinateBounds& bounds, EdgeInsets insets) const {
    // The map's padding adds to the caller's insets: a top inset of 20 with a top padding of 44
    // keeps 64 points free. The final clamp may still shift the target when target bounds are set.
    const EdgeInsets combined{insets.top + padding_.top, insets.left + padding_.left, insets.bottom + padding_.bottom,
                              insets.right + padding_.right};
    auto camera = cameraFittingBounds(bounds, combined, this->bounds().size, minZoom_, maxZoom_);
    if (!camera) return std::nullopt;
    return clamped(*camera);
}

// A snapshot of the present camera and size, which does not follow later moves. Padding plays no
// part, so the target shows at the middle of the full bounds.
Projection MapView::projection() const { return Projection(camera_, bounds().size); }

void MapView::setMinZoom(float minimum, float maximum) {
    foundation::dispatchPreconditionOnMain("MapView.setMinZoom");
    // Accepts the two limits in either order, as clamped relies on the minimum being the smaller.
    minZoom_ = std::min(minimum, maximum);
    maxZoom_ = std::max(minimum, maximum);
    // Moves, with the usual callbacks, only when the camera breaks the new limits: at zoom 18 a
    // maximum of 15 takes the map to 15, while at zoom 12 nothing happens.
    if (clamped(camera_) != camera_) moveTo(camera_, false);
}

void MapView::setCameraTargetBounds(std::optional<CoordinateBounds> bounds) {
    foundation::dispatchPreconditionOnMain("MapView.setCameraTargetBounds");
    // Passing none lifts the restriction and leaves the camera where it is.
    targetBounds_ = bounds;
    if (clamped(camera_) != camera_) moveTo(camera_, false);
}

void MapView::setPadding(EdgeInsets padding) {
    foundation::dispatchPreconditionOnMain("MapView.setPadding");
    // Neither moves nor redraws the map; the value counts the next time cameraForBounds is asked.
    padding_ = padding;
}

void MapView::setMapType(MapViewType type) {
    foundation::dispatchPreconditionOnMain("MapView.setMapType");
    mapType_ = type;
    setNeedsDisplay();
}

void MapView::setMapStyle(std::shared_ptr<MapStyle> style) {
    foundation::dispatchPreconditionOnMain("MapView.setMapStyle");
    mapStyle_ = std::move(style);
    setNeedsDisplay();
}

void MapView::setMyLocationEnabled(bool enabled) {
    foundation::dispatchPreconditionOnMain("MapView.setMyLocationEnabled");
    myLocationEnabled_ = enabled;
    setNeedsDisplay();
}

std::optional<Coordinate> MapView::myLocation() const {
    // The last location is kept while the feature is off, so switching it on again shows it at
    // once.
    if (!myLocationEnabled_) return std::nullopt;
    return myLocation_;
}

void MapView::updateMyLocation(std::optional<Coordinate> location) {
    foundation::dispatchPreconditionOnMain("MapView.updateMyLocation");
    myLocation_ = location;
    setNeedsDisplay();
}

void MapView::setSelectedMarker(std::shared_ptr<Marker> marker) {
    foundation::dispatchPreconditionOnMain("MapView.setSelectedMarker");
    // A marker that is not on this map cannot be selected; passing one clears the selection, just
    // as null does.
    if (marker && marker->map().get() != this) marker = nullptr;
    selectedMarker_ = std::move(marker);
    if (selectedMarker_) {
        if (auto delegate = currentDelegate()) (void)delegate->mapViewMarkerInfoWindow(*this, selectedMarker_);
    }
    setNeedsDisplay();
}

std::vector<std::shared_ptr<Marker>> MapView::markers() const {
    std::vector<std::shared_ptr<Marker>> markers;
    for (const auto& overlay : overlays_)
        if (auto marker = std::dynamic_pointer_cast<Marker>(overlay)) markers.push_back(marker);
    return markers;
}

void MapView::clear() {
    foundation::dispatchPreconditionOnMain("MapView.clear");
    // Iterates over a copy, since each setMap(nullptr) erases from overlays_ and would invalidate
    // the loop. The copy also keeps every overlay alive until its own call has returned.
    auto overlays = overlays_;
    for (auto& overlay : overlays) overlay->setMap(nullptr);
}

void MapView::overlayAdded(const std::shared_ptr<Overlay>& overlay) {
    // Called by Overlay::setMap, which has ruled out duplicates. The place in the list matters:
    // among equal z-indexes, the later one lies on top.
    overlays_.push_back(overlay);
    setNeedsDisplay();
}

void MapView::overlayRemoved(const Overlay* overlay) {
    std::erase_if(overlays_, [overlay](const std::shared_ptr<Overlay>& held) { return held.get() == overlay; });
    // The selection owns its marker too, so it must be dropped here, or a removed marker would
    // stay alive and selected.
    if (selectedMarker_.get() == overlay) selectedMarker_.reset();
    setNeedsDisplay();
}

void MapView::tapAtPoint(CGPoint point) {
    foundation::dispatchPreconditionOnMain("MapView.tapAtPoint");
    auto markers = this->markers();
    // Sorts as draw does and then walks backwards, so the marker on top gets the tap. Of two
    // overlapping markers with equal z-index the one added later wins, because the sort is stable.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const auto& a, const auto& b) { return a->zIndex() < b->zIndex(); });
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        const auto& marker = *it;
        // A marker that is not tappable lets the tap through to whatever lies beneath it.
        if (!marker->isTappable()) continue;
        if (!frameForMarker(*marker).contains(point)) continue;
        auto delegate = currentDelegate();
        // A delegate that returns true has dealt with the tap, and the map then neither selects
        // the marker nor moves to it.
        if (delegate && delegate->mapViewDidTapMarker(*this, marker)) return;
        setSelectedMarker(marker);
        animateToLocation(marker->position());
        return;
    }
    // No marker was hit: the selection goes first, so the delegate already finds it cleared when
    // it gets the coordinate.
    setSelectedMarker(nullptr);
    if (auto delegate = currentDelegate()) delegate->mapViewDidTapAtCoordinate(*this, projection().coordinateForPoint(point));
}

void MapView::panBy(CGFloat dx, CGFloat dy) {
    foundation::dispatchPreconditionOnMain("MapView.panBy");
    const auto size = bounds().size;
    CameraPosition camera = camera_;
    // The content follows the finger: for a drag of 30 points to the right, the point 30 to the
    // left of the centre becomes the target.
    camera.target = projection().coordinateForPoint({size.width / 2 - dx, size.height / 2 - dy});
    moveTo(camera, true);
}

void MapView::zoomBy(float delta) {
    foundation::dispatchPreconditionOnMain("MapView.zoomBy");
    CameraPosition camera = camera_;
    // Zooms about the camera's target, which stays put; moveTo clamps the sum.
    camera.zoom += delta;
    moveTo(camera, true);
}

// Where a marker shows in the view, shared by draw, tapAtPoint and accessibilityElements. The
// anchor is a fraction of the size: with an anchor of 0.5, 1 the 22 by 34 pin for a coordinate at
// 100, 100 starts at 89, 66, so its tip touches the coordinate.
CGRect MapView::frameForMarker(const Marker& marker) const {
    const CGPoint at = projection().pointForCoordinate(marker.position());
    const CGSize size = marker.iconSize();
    return CGRect(at.x - marker.groundAnchor().x * size.width, at.y - marker.groundAnchor().y * size.height, size.width,
                  size.height);
}

// Accessibility.

std::optional<std::string> MapView::accessibilityLabel() const {
    if (auto label = UIView::accessibilityLabel()) return label;
    return std::string("Map");
}

namespace {

CGRect projectedPathFrame(const Projection& projection, const Path& path) {
    // Starts from the null rectangle, which a path without coordinates returns unchanged, so the
    // caller can tell it from a path of one point.
    CGRect frame = CGRect::null();
    for (const auto& coordinate : path.coordinates()) {
        const CGPoint point = projection.pointForCoordinate(coordinate);
        frame = frame.unionWith(CGRect(point.x, point.y, 0, 0));
    }
    return frame;
}

std::string overlayElementLabel(const Overlay& overlay, std::string_view kind) {
    return overlay.title().empty() ? std::string(kind) : overlay.title();
}

}  // namespace

// Lists the map itself first, then the markers, then the shapes, the last two in drawing order
// from bottom to top. Frames are in the map's bounds and cut to the visible area; whatever lies
// wholly outside is left out.
std::vector<uikit::UIAccessibilityElement> MapView::accessibilityElements() const {
    const CGRect area = bounds();
    std::vector<uikit::UIAccessibilityElement> elements;
    elements.push_back({accessibilityLabel(), std::nullopt, accessibilityIdentifier(),
                        uikit::UIAccessibilityTraitAllowsDirectInteraction, area});

    std::vector<std::shared_ptr<Overlay>> ordered = overlays_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a->zIndex() < b->zIndex(); });
    const Projection projection = this->projection();
    for (const auto& overlay : ordered) {
        auto marker = std::dynamic_pointer_cast<Marker>(overlay);
        if (!marker) continue;
        // Only the visible part: a tap at the element's centre must land on the map.
        const CGRect frame = frameForMarker(*marker).intersection(area);
        if (frame.isEmpty()) continue;
        std::optional<std::string> label;
        // The icon view's own label comes first, then the marker's title, then a plain "Marker",
        // so a marker is never without a label.
        if (auto view = marker->iconView()) label = view->accessibilityLabel();
        if (!label || label->empty()) label = marker->title().empty() ? std::string("Marker") : marker->title();
        unsigned long long traits =
            marker->isTappable() ? uikit::UIAccessibilityTraitButton : uikit::UIAccessibilityTraitImage;
        if (marker == selectedMarker_) traits |= uikit::UIAccessibilityTraitSelected;
        elements.push_back({label, std::nullopt, std::nullopt, traits, frame});
    }
    // A second pass over the same order, which puts the shapes after all the markers whatever
    // their z-index.
    for (const auto& overlay : ordered) {
        std::optional<std::string> label;
        CGRect frame;
        if (auto polygon = std::dynamic_pointer_cast<Polygon>(overlay)) {
            label = overlayElementLabel(*polygon, "Polygon");
            frame = projectedPathFrame(projection, polygon->path());
        } else if (auto polyline = std::dynamic_pointer_cast<Polyline>(overlay)) {
            label = overlayElementLabel(*polyline, "Polyline");
            frame = projectedPathFrame(projection, polyline->path());
        } else {
            continue;
        }
        if (frame.isNull()) continue;
        // A shape of no extent (one point) still shows as its stroke.
        frame = frame.insetBy(-2, -2).intersection(area);
        if (frame.isEmpty()) continue;
        elements.push_back({label, std::nullopt, std::nullopt, uikit::UIAccessibilityTraitStaticText, frame});
    }
    return elements;
}

// Touches: the map's own gestures.

namespace {
// How far a finger may stray from its start and still count as a tap.
constexpr CGFloat mapTapSlopPoints = 10;

CGFloat mapPointDistance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

// Remembers where each finger came down, for the slop test. touchesMoved_ is cleared only when the
// last finger is gone, so the finger left over from a pinch cannot tap either.
void MapView::touchesBegan(const uikit::UITouchSet& touches, uikit::UIEvent*) {
    auto self = sharedView();
    for (const auto& touch : touches) touches_.push_back({touch, touch->locationInView(self)});
    // A second finger makes it a pinch, never a tap.
    if (touches_.size() > 1) touchesMoved_ = true;
}

void MapView::touchesMoved(const uikit::UITouchSet&, uikit::UIEvent*) {
    if (touches_.empty()) return;
    auto self = sharedView();
    if (touches_.size() >= 2) {
        const auto& a = touches_[0].touch;
        const auto& b = touches_[1].touch;
        const CGFloat now = mapPointDistance(a->locationInView(self), b->locationInView(self));
        const CGFloat before = mapPointDistance(a->previousLocationInView(self), b->previousLocationInView(self));
        // Doubling the distance between the first two fingers, say from 100 to 200 points, zooms
        // in by log2(2), one level; halving it zooms out by one. Zero distances are skipped
        // because their logarithm is not finite.
        if (now > 0 && before > 0 && now != before) zoomBy(static_cast<float>(std::log2(now / before)));
        return;
    }
    const auto& tracked = touches_.front();
    const CGPoint location = tracked.touch->locationInView(self);
    if (!touchesMoved_) {
        // Up to the slop the touch may still be a tap, so the map stays still.
        if (mapPointDistance(location, tracked.start) <= mapTapSlopPoints) return;
        touchesMoved_ = true;
        // The first pan covers the whole way from the start, including the slop, so the map
        // catches up with the finger. Later events add just the step since the previous one.
        panBy(location.x - tracked.start.x, location.y - tracked.start.y);
        return;
    }
    const CGPoint previous = tracked.touch->previousLocationInView(self);
    // Another touch may have caused the event; a pan of zero would still send the delegate a round
    // of move callbacks.
    if (location.x != previous.x || location.y != previous.y) panBy(location.x - previous.x, location.y - previous.y);
}

void MapView::touchesEnded(const uikit::UITouchSet& touches, uikit::UIEvent*) {
    auto self = sharedView();
    // Decided before the list is changed below: one finger down, that one lifted, and no drag or
    // pinch since the first touch.
    const bool tap = !touchesMoved_ && touches_.size() == 1 && touches.size() == 1;
    const CGPoint at = touches.empty() ? CGPoint{} : touches.front()->locationInView(self);
    std::erase_if(touches_, [&](const TrackedTouch& tracked) {
        return std::find(touches.begin(), touches.end(), tracked.touch) != touches.end();
    });
    // While other fingers remain, the gesture goes on and touchesMoved_ must keep its value.
    if (!touches_.empty()) return;
    const bool moved = touchesMoved_;
    // The touch state is reset before anything calls out, so a delegate that moves the map finds
    // no finger down. scheduleIdle depends on this too, as it does nothing while touches_ has
    // entries.
    touchesMoved_ = false;
    if (tap) tapAtPoint(at);
    else if (moved) scheduleIdle();
}

void MapView::touchesCancelled(const uikit::UITouchSet&, uikit::UIEvent*) {
    // Ends the gesture for all fingers and never taps, but a map that was dragged still has to
    // report that it came to rest.
    const bool moved = touchesMoved_;
    touches_.clear();
    touchesMoved_ = false;
    if (moved) scheduleIdle();
}

// Paints from the bottom up: background, graticule, shapes, the location dot and then markers, so
// a marker covers a shape even when the shape has the higher z-index. The z-index orders overlays
// within the shapes and within the markers.
void MapView::draw(CGRect) {
    auto context = uikit::UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect area = bounds();
    const Projection projection = this->projection();
    context->saveGState();
    if (mapType_ != MapViewType::none) {
        // Styles apply to the normal and terrain types; the two satellite types keep their own
        // colours.
        const bool styled = mapStyle_ && (mapType_ == MapViewType::normal || mapType_ == MapViewType::terrain);
        context->setFillColor(styled && mapStyle_->geometryColor() ? *mapStyle_->geometryColor()
                                                                   : mapBackgroundColor(mapType_));
        context->fill(area);

        // The graticule: meridians and parallels through the projection.
        const double pointsPerDegree = projection.scale() * worldPointsAtZoomZero / 360;
        const double step = graticuleStepDegrees(pointsPerDegree);
        const VisibleRegion region = projection.visibleRegion();
        const CoordinateBounds visible(region);
        context->setStrokeColor(styled && mapStyle_->roadColor() ? *mapStyle_->roadColor()
                                : mapType_ == MapViewType::normal || mapType_ == MapViewType::terrain
                                    ? coregraphics::CGColor{0.80, 0.79, 0.76, 1}
                                    : coregraphics::CGColor{0.35, 0.45, 0.37, 1});
        context->setLineWidth(1);
        context->beginPath();
        // Starts at the multiple of the step at or before the western edge, so lines stay on round
        // degrees while the map pans: an edge at -37 with a step of 10 starts at -40.
        for (double longitude = std::floor(visible.southWest().longitude / step) * step;
             longitude <= visible.northEast().longitude; longitude += step) {
            // A meridian's x depends on its longitude alone, so one projected point fixes the
            // whole vertical line.
            const CGPoint x = projection.pointForCoordinate({camera_.target.latitude, longitude});
            context->move({x.x, area.minY()});
            context->addLine({x.x, area.maxY()});
        }
        // Each parallel is projected by itself because Mercator spreads them further apart towards
        // the poles.
        for (double latitude = std::floor(visible.southWest().latitude / step) * step;
             latitude <= visible.northEast().latitude; latitude += step) {
            const CGPoint y = projection.pointForCoordinate({latitude, camera_.target.longitude});
            context->move({area.minX(), y.y});
            context->addLine({area.maxX(), y.y});
        }
        context->strokePath();
    }

    std::vector<std::shared_ptr<Overlay>> ordered = overlays_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a->zIndex() < b->zIndex(); });
    for (const auto& overlay : ordered) {
        if (auto polygon = std::dynamic_pointer_cast<Polygon>(overlay)) {
            // One point makes no outline; two are let through and give a line there and back.
            if (polygon->path().count() < 2) continue;
            context->beginPath();
            addProjectedPath(*context, projection, polygon->path());
            context->closePath();
            context->setFillColor(polygon->fillColor().cgColor());
            context->setStrokeColor(polygon->strokeColor().cgColor());
            context->setLineWidth(polygon->strokeWidth());
            // Without a stroke width only the fill is painted.
            context->drawPath(polygon->strokeWidth() > 0 ? coregraphics::CGPathDrawingMode::fillStroke
                                                         : coregraphics::CGPathDrawingMode::fill);
        } else if (auto polyline = std::dynamic_pointer_cast<Polyline>(overlay)) {
            if (polyline->path().count() < 2 || polyline->strokeWidth() <= 0) continue;
            context->beginPath();
            addProjectedPath(*context, projection, polyline->path());
            context->setStrokeColor(polyline->strokeColor().cgColor());
            context->setLineWidth(polyline->strokeWidth());
            context->strokePath();
        }
    }

    // Drawn after the shapes so that they cannot hide it. The white disc of radius 9 under the
    // blue one of radius 7 leaves a rim of 2 points.
    if (auto location = myLocation()) {
        const CGPoint at = projection.pointForCoordinate(*location);
        context->setFillColor(coregraphics::CGColor::white());
        context->fillEllipse(CGRect(at.x - 9, at.y - 9, 18, 18));
        context->setFillColor({0.10, 0.45, 0.91, 1});
        context->fillEllipse(CGRect(at.x - 7, at.y - 7, 14, 14));
    }

    for (const auto& overlay : ordered) {
        auto marker = std::dynamic_pointer_cast<Marker>(overlay);
        if (!marker) continue;
        const CGSize size = marker->iconSize();
        const CGRect frame = frameForMarker(*marker);
        // Skips markers wholly outside the view; one that just touches an edge is still drawn.
        if (frame.maxX() < area.minX() || frame.minX() > area.maxX() || frame.maxY() < area.minY() ||
            frame.minY() > area.maxY())
            continue;
        if (auto view = marker->iconView()) {
            context->saveGState();
            // The view draws from its own origin, so the context is moved to the marker's corner,
            // and restored afterwards to keep the shift from the next marker.
            context->translateBy(frame.origin.x, frame.origin.y);
            view->renderInContext(*context);
            context->restoreGState();
        } else if (auto icon = marker->icon(); icon && icon->cgImage()) {
            context->draw(*icon->cgImage(), frame);
        } else {
            // The default pin: a round head over a point.
            const bool selected = marker == selectedMarker_;
            context->setFillColor(selected ? coregraphics::CGColor{0.62, 0.05, 0.05, 1} : coregraphics::CGColor{0.86, 0.20, 0.18, 1});
            context->beginPath();
            // A triangle from the tip at the bottom middle up to two shoulders. For the 22 by 34
            // pin these lie 3.3 points in from the sides and 13.2 below the top, where the head
            // covers the triangle's upper edge.
            context->move({frame.midX(), frame.maxY()});
            context->addLine({frame.minX() + size.width * 0.15, frame.minY() + size.width * 0.6});
            context->addLine({frame.maxX() - size.width * 0.15, frame.minY() + size.width * 0.6});
            context->closePath();
            context->fillPath();
            context->fillEllipse(CGRect(frame.minX(), frame.minY(), size.width, size.width));
            context->setFillColor(coregraphics::CGColor::white());
            // The hole is centred in the head: 0.32 + 0.18 is half the width, so it sits 11 points
            // below the top of a pin 22 wide and is about 8 across.
            context->fillEllipse(CGRect(frame.midX() - size.width * 0.18, frame.minY() + size.width * 0.32,
                                        size.width * 0.36, size.width * 0.36));
        }
    }
    context->restoreGState();
}

}  // namespace maps
