#pragma once
// The map view: a camera over the Web-Mercator world, with overlays (markers,
// polylines, polygons) that the view holds while they are on it, callbacks to
// a weak delegate, and drawing through CoreGraphics (a background by map type,
// a graticule, then polygons, polylines, the user's location and markers, all
// through the projection). Camera moves made by code tell the delegate
// will-move (gesture false), each change, and idle on the next turn; animated
// updates step on the process clock. Touch handling enters through
// tapAtPoint, panBy and zoomBy (what gestures and the drivers call), which
// report gesture moves; the view's own touches reach them too: one finger
// that stays within 10 points taps, one that moves further drags, two pinch.
// For assistive readers and the host the map is a container: the map itself
// (directly interactive, so drags and pinches act on it), then each shown
// marker (its bubble's text or its title; a button when tappable, activated
// by a tap at its centre through tapAtPoint), then each shown polygon and
// polyline (listed as text, not interactive). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/SDKs/Maps/MapGeometry.hpp"
#include "Platform/UIKit/UIAccessibilityContainer.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace maps {

class MapView;

/// The SDK's key, handed over once at launch; it is kept in memory only.
class MapServices {
public:
    /// True when the key was taken: a non-empty key, the first time.
    static bool provideAPIKey(const std::string& key);
    static bool hasAPIKey();
};

enum class MapViewType { normal, satellite, hybrid, terrain, none };

/// What a camera update does, applied to the map's camera and size.
class CameraUpdate {
public:
    static CameraUpdate setTarget(Coordinate target);
    static CameraUpdate setTarget(Coordinate target, float zoom);
    static CameraUpdate setCamera(CameraPosition camera);
    static CameraUpdate zoomIn();
    static CameraUpdate zoomOut();
    static CameraUpdate zoomTo(float zoom);
    static CameraUpdate fitBounds(CoordinateBounds bounds, EdgeInsets insets = {});
    static CameraUpdate scrollBy(CGFloat dx, CGFloat dy);

    /// The camera after the update, or none (bounds that cannot be fitted).
    std::optional<CameraPosition> applied(const MapView& map) const;

private:
    enum class Kind { target, targetZoom, camera, zoomBy, zoomTo, fitBounds, scroll };
    Kind kind_ = Kind::camera;
    CameraPosition camera_;
    float zoom_ = 0;
    CoordinateBounds bounds_;
    EdgeInsets insets_;
    CGFloat dx_ = 0, dy_ = 0;
};

/// A style from JSON: an array of styling rules (objects); kept as the text. The drawing takes
/// the colour ("#rrggbb") of the rule for all geometry (no "featureType", "elementType"
/// "geometry") as the land and that of the roads' geometry as the graticule; the other rules
/// style what this map does not draw. A style applies to the normal and terrain maps only.
class MapStyle {
public:
    static foundation::Result<std::shared_ptr<MapStyle>> styleWithJSONString(const std::string& json);
    static foundation::Result<std::shared_ptr<MapStyle>> styleWithContentsOfFileURL(const foundation::URL& url);
    const std::string& json() const { return json_; }
    std::size_t ruleCount() const { return ruleCount_; }
    const std::optional<coregraphics::CGColor>& geometryColor() const { return geometryColor_; }
    const std::optional<coregraphics::CGColor>& roadColor() const { return roadColor_; }

    MapStyle(std::string json, std::size_t rules) : json_(std::move(json)), ruleCount_(rules) {}

private:
    std::string json_;
    std::size_t ruleCount_;
    std::optional<coregraphics::CGColor> geometryColor_;
    std::optional<coregraphics::CGColor> roadColor_;
};

inline constexpr std::string_view MapStyleErrorDomain = "MapStyleErrorDomain";

class Overlay : public std::enable_shared_from_this<Overlay> {
public:
    virtual ~Overlay() = default;
    std::shared_ptr<MapView> map() const { return map_.lock(); }
    /// Puts the overlay on `map` (off its previous one); null takes it off.
    void setMap(const std::shared_ptr<MapView>& map);
    bool isTappable() const { return tappable_; }
    void setTappable(bool tappable) { tappable_ = tappable; }
    int zIndex() const { return zIndex_; }
    void setZIndex(int zIndex) { zIndex_ = zIndex; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

protected:
    void changed();

private:
    std::weak_ptr<MapView> map_;
    bool tappable_ = false;
    int zIndex_ = 0;
    std::string title_;
};

/// What the clustering groups: anything with a position.
class ClusterItem {
public:
    virtual ~ClusterItem() = default;
    virtual Coordinate position() const = 0;
};

class Marker : public Overlay, public ClusterItem {
public:
    static std::shared_ptr<Marker> markerWithPosition(Coordinate position);

    Coordinate position() const override { return position_; }
    void setPosition(Coordinate position);
    /// The icon image; none draws the default pin.
    uikit::UIImagePtr icon() const { return icon_; }
    void setIcon(uikit::UIImagePtr icon);
    /// A view drawn instead of the icon.
    uikit::UIViewPtr iconView() const { return iconView_; }
    void setIconView(uikit::UIViewPtr view);
    /// The point of the icon on the position, in unit coordinates (0.5, 1: bottom centre).
    CGPoint groundAnchor() const { return groundAnchor_; }
    void setGroundAnchor(CGPoint anchor) { groundAnchor_ = anchor; }
    /// Anything: the system's dictionaries, or a cluster object.
    const foundation::Value& userData() const { return userData_; }
    void setUserData(foundation::Value userData) { userData_ = std::move(userData); }
    /// The icon's size in points (the default pin is 22 × 34).
    CGSize iconSize() const;

    explicit Marker(Coordinate position) : position_(position) { setTappable(true); }

private:
    Coordinate position_;
    uikit::UIImagePtr icon_;
    uikit::UIViewPtr iconView_;
    CGPoint groundAnchor_{0.5, 1};
    foundation::Value userData_;
};

class Polyline : public Overlay {
public:
    static std::shared_ptr<Polyline> polylineWithPath(Path path);
    const Path& path() const { return path_; }
    void setPath(Path path);
    uikit::UIColor strokeColor() const { return strokeColor_; }
    void setStrokeColor(uikit::UIColor color);
    CGFloat strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(CGFloat width);

    explicit Polyline(Path path) : path_(std::move(path)) {}

private:
    Path path_;
    uikit::UIColor strokeColor_ = uikit::UIColor::blueColor();
    CGFloat strokeWidth_ = 1;
};

class Polygon : public Overlay {
public:
    static std::shared_ptr<Polygon> polygonWithPath(Path path);
    const Path& path() const { return path_; }
    void setPath(Path path);
    uikit::UIColor strokeColor() const { return strokeColor_; }
    void setStrokeColor(uikit::UIColor color);
    CGFloat strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(CGFloat width);
    uikit::UIColor fillColor() const { return fillColor_; }
    void setFillColor(uikit::UIColor color);

    explicit Polygon(Path path) : path_(std::move(path)) {}

private:
    Path path_;
    uikit::UIColor strokeColor_ = uikit::UIColor::blackColor();
    CGFloat strokeWidth_ = 1;
    uikit::UIColor fillColor_ = uikit::UIColor::blueColor();
};

/// Every method is optional; the defaults are the map's behaviour without a delegate.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    /// True when the delegate handled the tap; otherwise the map selects the marker and centres it.
    virtual bool mapViewDidTapMarker(MapView&, const std::shared_ptr<Marker>&) { return false; }
    virtual void mapViewDidTapAtCoordinate(MapView&, Coordinate) {}
    virtual void mapViewWillMove(MapView&, bool /*gesture*/) {}
    virtual void mapViewDidChangeCameraPosition(MapView&, const CameraPosition&) {}
    virtual void mapViewIdleAtCameraPosition(MapView&, const CameraPosition&) {}
    /// A view to show above a selected marker; none shows no window.
    virtual uikit::UIViewPtr mapViewMarkerInfoWindow(MapView&, const std::shared_ptr<Marker>&) { return nullptr; }
};

class MapView : public uikit::UIView, public uikit::UIAccessibilityContainer {
public:
    static constexpr float defaultMinZoom = 2;
    static constexpr float defaultMaxZoom = 21;
    /// The length of animated camera updates, and of its steps.
    static constexpr foundation::TimeInterval cameraAnimationDuration = 0.3;
    static constexpr int cameraAnimationSteps = 10;

    static std::shared_ptr<MapView> mapWithFrame(CGRect frame, CameraPosition camera);
    MapView(CGRect frame, CameraPosition camera);

    std::weak_ptr<MapViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    CameraPosition camera() const { return camera_; }
    /// Moves at once (clamped to the zoom range and target bounds).
    void setCamera(CameraPosition camera);
    void moveCamera(const CameraUpdate& update);
    void animateWithCameraUpdate(const CameraUpdate& update);
    void animateToCameraPosition(CameraPosition camera);
    void animateToLocation(Coordinate location);
    void animateToZoom(float zoom);
    /// The camera that shows `bounds` inside the view less `insets` and the padding.
    std::optional<CameraPosition> cameraForBounds(const CoordinateBounds& bounds, EdgeInsets insets) const;

    Projection projection() const;

    float minZoom() const { return minZoom_; }
    float maxZoom() const { return maxZoom_; }
    /// Sets the zoom range (the larger of the two is the maximum) and clamps the camera.
    void setMinZoom(float minimum, float maximum);
    /// The camera target stays inside these bounds; none frees it.
    std::optional<CoordinateBounds> cameraTargetBounds() const { return targetBounds_; }
    void setCameraTargetBounds(std::optional<CoordinateBounds> bounds);
    /// Insets of the map's content, for fitting bounds.
    EdgeInsets padding() const { return padding_; }
    void setPadding(EdgeInsets padding);

    MapViewType mapType() const { return mapType_; }
    void setMapType(MapViewType type);
    std::shared_ptr<MapStyle> mapStyle() const { return mapStyle_; }
    void setMapStyle(std::shared_ptr<MapStyle> style);

    bool isMyLocationEnabled() const { return myLocationEnabled_; }
    void setMyLocationEnabled(bool enabled);
    /// The user's location while enabled; fed by updateMyLocation.
    std::optional<Coordinate> myLocation() const;
    void updateMyLocation(std::optional<Coordinate> location);

    std::shared_ptr<Marker> selectedMarker() const { return selectedMarker_; }
    void setSelectedMarker(std::shared_ptr<Marker> marker);

    /// The overlays on the map, in the order they were put there.
    const std::vector<std::shared_ptr<Overlay>>& overlays() const { return overlays_; }
    std::vector<std::shared_ptr<Marker>> markers() const;
    /// Takes every overlay off the map.
    void clear();

    /// A tap at a point of the view: markers first (topmost), else the map.
    void tapAtPoint(CGPoint point);
    /// A drag by a gesture: the world moves with the finger.
    void panBy(CGFloat dx, CGFloat dy);
    /// A pinch by a gesture: the zoom changes by `delta` about the centre.
    void zoomBy(float delta);

    void draw(CGRect rect) override;

    /// The label of the map's own element ("Map" unless one is set).
    std::optional<std::string> accessibilityLabel() const override;
    std::vector<uikit::UIAccessibilityElement> accessibilityElements() const override;
    /// Views laid over the map (a card, a drawing surface) are listed after its markers and shapes.
    bool accessibilityListsSubviewElements() const override { return true; }
    /// A marker's icon frame in the view's coordinates.
    CGRect frameForMarker(const Marker& marker) const;

    void touchesBegan(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;
    void touchesMoved(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;
    void touchesEnded(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;
    void touchesCancelled(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;

    /// Internal: an overlay joins, leaves or changes.
    void overlayAdded(const std::shared_ptr<Overlay>& overlay);
    void overlayRemoved(const Overlay* overlay);
    void overlayChanged() { setNeedsDisplay(); }

private:
    CameraPosition clamped(CameraPosition camera) const;
    void applyCamera(CameraPosition camera);
    void moveTo(CameraPosition camera, bool gesture);
    void scheduleIdle();
    std::shared_ptr<MapViewDelegate> currentDelegate() const { return delegate_.lock(); }

    std::weak_ptr<MapViewDelegate> delegate_;
    CameraPosition camera_;
    float minZoom_ = defaultMinZoom, maxZoom_ = defaultMaxZoom;
    std::optional<CoordinateBounds> targetBounds_;
    EdgeInsets padding_;
    MapViewType mapType_ = MapViewType::normal;
    std::shared_ptr<MapStyle> mapStyle_;
    bool myLocationEnabled_ = false;
    std::optional<Coordinate> myLocation_;
    std::shared_ptr<Marker> selectedMarker_;
    std::vector<std::shared_ptr<Overlay>> overlays_;
    std::uint64_t movement_ = 0;
    /// The touches down on the view, with where each began.
    struct TrackedTouch {
        std::shared_ptr<uikit::UITouch> touch;
        CGPoint start;
    };
    std::vector<TrackedTouch> touches_;
    bool touchesMoved_ = false;
};

}  // namespace maps
