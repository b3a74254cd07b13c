/*
 * Joins several callers in one object: UIKit drives the life cycle, the list coupling pushes
 * listings in, the map calls back on taps and camera moves, and the drawing helper reports a
 * finished outline. Listings, search parameter and form configuration can be stored one by one
 * through plain setters, or handed over together through configureWithItems. Helper, markers and
 * listing store are held by shared pointers, but the map only weakly, so anything reaching the map
 * through mapView() must cope with an empty pointer. The gesture flags, the pin lists and the
 * shown count can be read from outside but have no public setters.
 */
#pragma once
// The result map, on phones and tablets alike: a marker per listing, grouped
// while zoomed out, the preview card of the chosen one, the drawn outline and
// a hint ellipse around the results. It is the map side of the map-and-list
// coupling: the visible list hands it listings and selections, and it reports
// marker taps, the region to search and drawn outlines back. Drawing, cameras
// and the card live in its helper. It comes from the storyboard
// "ResultMapStoryboard_iPad", scene "ResultMapViewControllerPad". Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SDKs/Maps/MapView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAMapListSynchronizer.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAResultMapViewControllerHelper.hpp"

namespace quelmodal {
// A forward declaration is enough here because a shared_ptr member may point to an incomplete
// type; the source that creates the store needs the full definition.
class ListingStoreObjc;
}

namespace quelmoapp {

// Being inline, these constants have one definition across all sources that include the header,
// and the views point at literals that live as long as the program.
inline constexpr std::string_view QMAResultMapStoryboardName = "ResultMapStoryboard_iPad";
inline constexpr std::string_view QMAResultMapSceneIdentifier = "ResultMapViewControllerPad";
inline constexpr std::string_view QMANotificationItemSelectedOnMap = "QMANotificationItemSelectedOnMap";
inline constexpr std::string_view QMAStateKeyMapViewCameraTargetLatitude = "QMAStateKeyMapViewCameraTargetLatitude";
inline constexpr std::string_view QMAStateKeyMapViewCameraTargeLongitude = "QMAStateKeyMapViewCameraTargeLongitude";
inline constexpr std::string_view QMAStateKeyMapViewCameraZoom = "QMAStateKeyMapViewCameraZoom";

/// Registers the storyboard in the main bundle.
void registerResultMapStoryboard();

// Each base after the first is a separate contract with its own caller, so a changed signature in
// one of them breaks an override here and not the others.
class QMAResultMapViewControllerPad : public uikit::UIViewController,
                                      public QMASynchronizableMap,
                                      public maps::MapViewDelegate,
                                      public QMATrackablePage,
                                      public QMAResultMapViewControllerHelperDelegate {
public:
    /// Below this zoom the hint ellipse is drawn.
    static constexpr float kEllipseZoomLimit = 11.1f;
    static constexpr double kMapInset = 50;

    /// A controller from the storyboard.
    static std::shared_ptr<QMAResultMapViewControllerPad> instance();

    QMAResultMapViewControllerPad() = default;
    // Passes the coder to the base only. The members start from the same initialisers as with the
    // default constructor: no items, no helper, no map, all flags false.
    explicit QMAResultMapViewControllerPad(uikit::UICoder& coder) : uikit::UIViewController(coder) {}
    std::string className() const override { return "QMAResultMapViewControllerPad"; }

    // UIKit calls viewDidLoad once for a loaded view but the two appearance methods each time the
    // view comes back, so work placed in those must tolerate being repeated.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // The earlier traits are optional, so the comparison with them has to handle their absence.
    void traitCollectionDidChange(const std::optional<uikit::UITraitCollection>& previous) override;
    void viewWillTransitionToSize(uikit::CGSize size, uikit::UIViewControllerTransitionCoordinator& coordinator) override;
    // Encoding and decoding must agree on keys and value types; a value added to one side needs
    // its counterpart in the other.
    void encodeRestorableState(foundation::NSKeyedArchiver& coder) override;
    void decodeRestorableState(foundation::NSKeyedUnarchiver& coder) override;

    // The map side of the coupling.
    void configureWithItems(const QMAListings& items,
                            const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& configuration,
                            const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter,
                            bool updateMapArea) override;
    void selectAnnotationForItem(const QMAListingPtr& item, bool zoomIn, bool selected) override;
    std::shared_ptr<QMAResultMapViewControllerHelper> helper() const override { return helper_; }
    // Replaces the pointer and nothing else: the previous helper is released here if no one else
    // holds it. The member starts null, so early callers of helper() should test the result.
    void setHelper(std::shared_ptr<QMAResultMapViewControllerHelper> helper) override { helper_ = std::move(helper); }

    void enablePolygonSearch(const std::shared_ptr<uikit::UIButton>& sender);
    void disablePolygonSearch();
    void resetPolygonSearch();
    void locateMeOnMap();
    void showMapLayersSheetFromRect(uikit::CGRect rect, const uikit::UIViewPtr& view);
    void updateMapForVisibleRegion();
    void deselectCurrentMarker();
    void zoomToMarker(const std::shared_ptr<maps::Marker>& marker);
    QMAListingPtr itemForAdvID(const std::string& advID) const;
    std::shared_ptr<maps::Marker> markerForAdvID(const std::string& advID) const;
    void dismisItemDetailPage(const std::shared_ptr<foundation::NSObject>& sender);
    // Reports only the real flag; the faked one has its own accessor, and a caller interested in
    // either has to ask both.
    bool isManualGesture() const { return manualGesture_; }

    // The map's callbacks, through the clustering.
    bool mapViewDidTapMarker(maps::MapView& map, const std::shared_ptr<maps::Marker>& marker) override;
    void mapViewDidTapAtCoordinate(maps::MapView& map, maps::Coordinate coordinate) override;
    void mapViewWillMove(maps::MapView& map, bool gesture) override;
    void mapViewIdleAtCameraPosition(maps::MapView& map, const maps::CameraPosition& camera) override;
    // Supplies no info window content for any marker, whichever one is tapped.
    uikit::UIViewPtr mapViewMarkerInfoWindow(maps::MapView&, const std::shared_ptr<maps::Marker>&) override {
        return nullptr;
    }

    void resultMapViewHelperDidFinishDrawingPolygon(QMAResultMapViewControllerHelper& helper) override;
    // The parameters come in by value and go back as the result, so additions reach the caller
    // only through the returned set.
    QMAGtmParameters addAdditionalPageSpecificGtmTrackingParameters(QMAGtmTrackingManagerUsage usage,
                                                                    QMAGtmParameters params) override;

    /// The 48 points of the hint ellipse inside `bounds`.
    static maps::Path ellipsePathForBounds(const maps::CoordinateBounds& bounds);
    void drawEllipse(const maps::CameraPosition& camera);

    // Locks the weak reference. Keep the returned pointer for the whole use instead of calling
    // this repeatedly, since the map may be gone between two calls.
    std::shared_ptr<maps::MapView> mapView() const { return mapView_.lock(); }
    // Does not keep the map alive; some other owner, such as the view tree, has to.
    void setMapView(const std::shared_ptr<maps::MapView>& map) { mapView_ = map; }
    // No value and an empty list are different states: the first means that no listings were set,
    // the second that there are none to show.
    const std::optional<QMAListings>& items() const { return items_; }
    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter() const { return parameter_; }
    /// What the first appearance shows.
    void setItems(std::optional<QMAListings> items) { items_ = std::move(items); }
    // Like the setters beside it, this only stores the value and does not redraw the map.
    void setParameter(std::shared_ptr<quelmodal::QMDESearchParameter> parameter) { parameter_ = std::move(parameter); }
    void setConfiguration(std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> configuration) {
        configuration_ = std::move(configuration);
    }
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& configuration() const { return configuration_; }
    // A reference to the live member, not a copy, so do not hold it across calls that may rebuild
    // the pins.
    const std::vector<std::shared_ptr<maps::Marker>>& normalPins() const { return normalPins_; }
    const std::vector<std::shared_ptr<maps::Marker>>& watchlistedPins() const { return watchlistedPins_; }
    std::size_t numberShownItemsOnMap() const { return numberShownItemsOnMap_; }
    bool fakeManualGesture() const { return fakeManualGesture_; }

private:
    std::shared_ptr<QMAResultMapViewControllerPad> self() const;
    void setupMapView();
    void splitUpItems();
    void addItemsToMapView();
    void attachPolygon();
    void applyMapStyle();
    void pushDetailPageForListing(const QMAListingPtr& listing);

    bool initialMapSetupDone_ = false;
    bool manualGesture_ = false;
    bool fakeManualGesture_ = false;
    bool didInitialMapSearch_ = false;
    // Owned jointly with whoever else holds the helper. As the helper reports back to this
    // controller, a strong reference in that direction would form a cycle and keep both alive.
    std::shared_ptr<QMAResultMapViewControllerHelper> helper_;
    std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> configuration_;
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter_;
    std::optional<QMAListings> items_;
    std::weak_ptr<maps::MapView> mapView_;
    std::vector<std::shared_ptr<maps::Marker>> normalPins_;
    std::vector<std::shared_ptr<maps::Marker>> watchlistedPins_;
    // Stored separately rather than computed from the pin lists, so it must be updated together
    // with what the map shows.
    std::size_t numberShownItemsOnMap_ = 0;
    std::shared_ptr<quelmodal::ListingStoreObjc> listingStore_;
};

}  // namespace quelmoapp
