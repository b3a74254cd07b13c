#pragma once
// The result map's companion: marker icons, clustering, the drawn search
// polygon (its state, gesture, thinning, size check and encoded form), the
// country bounds and default cameras, fitting bounds around listings and
// outlines, zoom ranges, the map-type sheet, the preview card's hosting and
// locate-me. It holds the map weakly. Main thread only.
//
// The country bounds and the language cameras are those of the local data's
// country: the bounds hold every place's extent, the cameras look at the
// capitals of its largest German-, French- and Italian-speaking cantons.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/SDKs/Maps/MapClustering.hpp"
#include "Platform/SDKs/Maps/MapView.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QuelmoClusterRenderer.hpp"

namespace quelmodal {
class ListingStoreObjc;
class QMDEItem;
class QMDESearchParameter;
}  // namespace quelmodal

namespace quelmoapp {

class QMAObjectPreviewViewController;
class QMAResultMapViewControllerHelper;

class QMAResultMapViewControllerHelperDelegate {
public:
    virtual ~QMAResultMapViewControllerHelperDelegate() = default;
    virtual void resultMapViewHelperDidFinishDrawingPolygon(QMAResultMapViewControllerHelper& helper) = 0;
};

/// The state of the polygon button.
enum class QMAPolygonSearchButtonState : unsigned { none = 0, drawing = 1, drawn = 2 };

class QMAResultMapViewControllerHelper : public foundation::NSObject,
                                         public QMATrackablePage,
                                         public std::enable_shared_from_this<QMAResultMapViewControllerHelper> {
public:
    using Block = std::function<void()>;

    static constexpr double kPolygonSideLimitMetres = 35000;
    static constexpr std::size_t kPolygonThinnedPoints = 29;
    static constexpr double kClusterDistancePoints = 150;
    static constexpr float kDefaultCameraZoom = 13;
    static constexpr float kGeocodedCameraZoom = 12;
    static constexpr double kPreviewMargin = 8;
    static constexpr double kPreviewBottomGapWithoutInset = 16;

    /// Keeps the map weakly; makes the store, the clustering and its renderer.
    static std::shared_ptr<QMAResultMapViewControllerHelper> initWithMapView(const std::shared_ptr<maps::MapView>& map);
    QMAResultMapViewControllerHelper() = default;
    std::string className() const override { return "QMAResultMapViewControllerHelper"; }

    // Icons, one object each for the whole run; compared by identity.
    static uikit::UIImagePtr markerIconGrey();
    static uikit::UIImagePtr markerIconRed();
    static uikit::UIImagePtr markerIconGreySelected();
    static uikit::UIImagePtr markerIconRedSelected();
    static uikit::UIImagePtr searchIconRegular();
    static uikit::UIImagePtr searchIconPolygonDrawingMode();
    static uikit::UIImagePtr searchIconPolygonFinishedDrawing();

    // Constants.
    static maps::CoordinateBounds coordinateBoundsForSwitzerland();
    static bool isCoordinateInsideSwitzerland(maps::Coordinate coordinate);
    static maps::Coordinate coordinatesForZurich();
    static maps::Coordinate coordinatesForLausanne();
    static maps::Coordinate coordinatesForLocarno();
    /// 12 on a phone, 7 on any other device.
    static float minimumZoomLevel();
    static float maximumZoomLevel() { return 19.5f; }

    // Markers and selection.
    void removeClusterManagerItems();
    void addClusterManagerItems(const std::vector<std::shared_ptr<maps::Marker>>& markers);
    static std::optional<std::string> advIdForUserData(const foundation::Value& userData);
    std::shared_ptr<quelmodal::QMDEItem> itemForUserData(const foundation::Value& userData) const;
    void showSelectedStateForMarker(const std::shared_ptr<maps::Marker>& marker);
    void deselectCurrentMarker();
    void updateIconForMarker(const std::shared_ptr<maps::Marker>& marker);
    const std::optional<std::string>& selectedMarkerAdvId() const { return selectedMarkerAdvId_; }
    void setSelectedMarkerAdvId(std::optional<std::string> advId) { selectedMarkerAdvId_ = std::move(advId); }

    // Cameras and bounds.
    std::optional<maps::CameraPosition> cameraForSwitzerland() const;
    maps::CameraPosition initialCamera() const;
    maps::CameraPosition cameraForCurrentRegion() const;
    maps::CameraPosition cameraForCurrentLanguage() const;
    static maps::CameraPosition cameraForLanguage(const std::string& languageCode);
    /// The block (optional) gets the camera of the first place found, zoom 12; none without a query.
    void cameraForZIP(const std::optional<std::string>& zip, const std::optional<std::string>& city,
                      std::function<void(std::optional<maps::CameraPosition>)> completionHandler) const;
    void zoomAtTarget(maps::Coordinate target, bool animated) const;
    /// Width and height of the visible region in metres.
    maps::CGSize sizeForCurrentCamera() const;
    /// Around the listings with a location that lie in the country; none when no listing counts.
    static std::optional<maps::CoordinateBounds> mapRectFittingItems(
        const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& items);
    /// Around the points, each side widened by |longitude| × 0.0001; none for no point.
    static std::optional<maps::CoordinateBounds> mapRectFittingCoordinates(
        const std::vector<corelocation::CLLocation>& coordinates);
    std::optional<maps::CoordinateBounds> mapRectFittingPolygon() const;
    void adjustMapZoomRangeForMapSearch() const;
    void adjustMapZoomRangeForMultipleLocationsSearch() const;

    // Map types.
    std::shared_ptr<uikit::UIAlertController> createMapLayerAlertController();

    // The preview card.
    void setupPreviewViewWithAdvID(const std::string& advID, const uikit::UIViewControllerPtr& parentViewController,
                                   const uikit::UIViewPtr& containerView, Block trackingBlock, Block detailActionBlock);
    void removeObjectPreviewViewController();
    bool isPreviewViewControllerPresented() const { return previewViewController_ != nullptr; }
    const std::shared_ptr<QMAObjectPreviewViewController>& previewViewController() const { return previewViewController_; }

    // Polygon drawing.
    void enablePolygonSearchWithContainerView(const uikit::UIViewPtr& containerView,
                                              const std::shared_ptr<uikit::UIButton>& sender);
    void disablePolygonSearch();
    void erasePolygonAndPolyline();
    void resetPolygonSearch();
    void removeMapViewOverlayAndGestureRecognizer();
    void drawPolygonAction(const std::shared_ptr<uikit::UIPanGestureRecognizer>& recognizer);
    /// One event of the drawing gesture at a point of the map view.
    void drawPolygonWithState(uikit::UIGestureRecognizerState state, uikit::CGPoint point);
    void normalizePolygonPath();
    bool canInitiatePolygonSearch() const;
    void presentPolygonTooLargeAlert();
    void preparePolygonForSearchParameter(const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter);
    void polygonSearchButtonMoveToNextState(const std::shared_ptr<uikit::UIButton>& button);
    void polygonSearchButtonMakeActive(const std::shared_ptr<uikit::UIButton>& button);
    QMAPolygonSearchButtonState currentPolygonSearchButtonState() const { return polygonSearchButtonState_; }
    QMAPolygonSearchButtonState polygonSearchButtonState() const { return polygonSearchButtonState_; }
    void setPolygonSearchButtonState(QMAPolygonSearchButtonState state) { polygonSearchButtonState_ = state; }

    void locateMeOnMap();

    QMAGtmParameters addAdditionalPageSpecificGtmTrackingParameters(QMAGtmTrackingManagerUsage,
                                                                    QMAGtmParameters params) override {
        return params;
    }

    // Properties.
    bool locateMeOnMapSilentTracking() const { return locateMeOnMapSilentTracking_; }
    void setLocateMeOnMapSilentTracking(bool silent) { locateMeOnMapSilentTracking_ = silent; }
    const std::shared_ptr<maps::ClusterManager>& clusterManager() const { return clusterManager_; }
    std::shared_ptr<QMAResultMapViewControllerHelperDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QMAResultMapViewControllerHelperDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<maps::Polygon>& polygon() const { return polygon_; }
    const std::shared_ptr<maps::Polyline>& polyline() const { return polyline_; }
    std::shared_ptr<uikit::UIButton> polygonSearchButton() const { return polygonSearchButton_.lock(); }
    void setPolygonSearchButton(const std::shared_ptr<uikit::UIButton>& button) { polygonSearchButton_ = button; }
    const std::shared_ptr<maps::Polygon>& ellipsePolygon() const { return ellipsePolygon_; }
    void setEllipsePolygon(std::shared_ptr<maps::Polygon> ellipse) { ellipsePolygon_ = std::move(ellipse); }
    std::shared_ptr<maps::MapView> mapView() const { return mapView_.lock(); }
    const uikit::UIViewPtr& mapViewOverlay() const { return mapViewOverlay_; }
    const maps::Path& polygonPath() const { return polygonPath_; }
    const std::shared_ptr<uikit::UIPanGestureRecognizer>& penGestureRecognizer() const { return penGestureRecognizer_; }
    const std::vector<corelocation::CLLocation>& allCoordinatesOfPolygonPath() const {
        return allCoordinatesOfPolygonPath_;
    }
    const std::shared_ptr<QuelmoClusterRenderer>& renderer() const { return renderer_; }
    const std::vector<std::shared_ptr<maps::Marker>>& items() const { return items_; }

private:
    void setButtonImage(const uikit::UIImagePtr& image);
    std::shared_ptr<maps::Polygon> makeSearchPolygon() const;
    std::shared_ptr<maps::Polyline> makeSearchPolyline() const;
    bool isFavouritedAdvId(const std::optional<std::string>& advId) const;

    bool locateMeOnMapSilentTracking_ = false;
    std::shared_ptr<maps::ClusterManager> clusterManager_;
    std::weak_ptr<QMAResultMapViewControllerHelperDelegate> delegate_;
    std::shared_ptr<maps::Polygon> polygon_;
    std::shared_ptr<maps::Polyline> polyline_;
    QMAPolygonSearchButtonState polygonSearchButtonState_ = QMAPolygonSearchButtonState::none;
    std::weak_ptr<uikit::UIButton> polygonSearchButton_;
    std::shared_ptr<maps::Polygon> ellipsePolygon_;
    std::optional<std::string> selectedMarkerAdvId_;
    std::weak_ptr<maps::MapView> mapView_;
    std::shared_ptr<maps::NonHierarchicalDistanceBasedAlgorithm> distanceAlgorithm_;
    std::shared_ptr<QMAObjectPreviewViewController> previewViewController_;
    uikit::UIViewPtr mapViewOverlay_;
    maps::Path polygonPath_;
    std::shared_ptr<uikit::UIPanGestureRecognizer> penGestureRecognizer_;
    std::vector<corelocation::CLLocation> allCoordinatesOfPolygonPath_;
    std::shared_ptr<QuelmoClusterRenderer> renderer_;
    std::shared_ptr<quelmodal::ListingStoreObjc> listingStore_;
    std::vector<std::shared_ptr<maps::Marker>> items_;
    std::weak_ptr<uikit::NSLayoutConstraint> previewTopConstraint_;
};

}  // namespace quelmoapp
