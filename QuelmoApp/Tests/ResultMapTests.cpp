/*
 * Exercises the result map from its pieces up to the whole controller: bubble steps and
 * clustering, camera and fitting helpers, marker icons, the preview card, outline drawing, and the
 * synchronizer that couples list and map. Most tests build a real map in a phone window, act on
 * the helper or controller, let the interface settle, and compare what a recording list or
 * recording map was told. The synchronizer, device idiom, locale and analytics sink are
 * process-wide, so fixtures set what they need before acting. Animations move only when a test
 * advances the phone's clock. Two fixtures start the local listing service, to compare a drawn
 * outline's hits with a count over the raw data and to follow late or failed answers to the card.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <any>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/SDKs/Maps/MapView.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/MapMarkers/QMDEItem+Marker.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAMapListSynchronizer.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAObjectPreviewViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAResultMapViewControllerHelper.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QuelmoClusterRenderer.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Tests/AnalyticsTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiDataMapper.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::QMAMapListSynchronizer;
using quelmoapp::QMAPolygonSearchButtonState;
using quelmoapp::QMAResultMapViewControllerHelper;
using quelmoapp::QuelmoClusterRenderer;
using Helper = QMAResultMapViewControllerHelper;

/// A map of the result map's size in the key window, its helper, and listings in the main store.
class ResultMapTest : public ::testing::Test {
protected:
    // English is set as locale and preferred language because tests compare shown texts such as
    // "Price on request". The map is then put below a started window, since touches, snapshots and
    // selection work on a map that is on screen. The ASSERT calls end the set-up early, and a test
    // body does not run after such a failure.
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        velmar = quelmoapptest::useRecordingVelmarSDK();
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        root = std::make_shared<uikit::UIViewController>();
        ASSERT_TRUE(phone.start({root, nullptr}));
        objects = quelmodal::QMDServiceFactory::objectService();
        ASSERT_TRUE(objects && objects->managedObjectContext());
        // The camera starts at zoom 12, below the zoom at which single markers show, so a test
        // that adds listings without moving the camera sees bubbles.
        map = maps::MapView::mapWithFrame(uikit::CGRect(0, 100, 390, 600),
                                          maps::CameraPosition::camera(Helper::coordinatesForZurich(), 12));
        root->view()->addSubview(map);
        helper = Helper::initWithMapView(map);
        ASSERT_TRUE(uikit::settle());
    }
    // Settling here lets pending work run while the window, map and helper still exist, and
    // reports a test that leaves the interface unsettled.
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    // Inserts the listing into the main context, where cards look listings up by ID; some callers
    // ignore the returned object and rely on that alone. The title follows from the ID ("a1" gives
    // "Flat a1"), which label checks depend on. Without `at` the location stays unset, which is
    // how tests make a listing that cannot be placed.
    std::shared_ptr<quelmodal::QMDEItem> listing(const std::string& id, std::optional<maps::Coordinate> at) {
        auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*objects->managedObjectContext());
        item->setAdvID(id);
        item->setTitle("Flat " + id);
        if (at) item->setGeoCLLocation(std::make_shared<corelocation::CLLocation>(at->latitude, at->longitude));
        return item;
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<uikit::UIViewController> root;
    // Records what goes to the SDK; the heart test counts its entries with the topic "event".
    std::shared_ptr<quelmoapptest::RecordingVelmarSDK> velmar;
    std::shared_ptr<quelmodal::QMDObjectService> objects;
    std::shared_ptr<maps::MapView> map;
    std::shared_ptr<Helper> helper;
};

// Reads the map as a person would find it: of all screen elements it keeps the parts of a map view
// with an index above 0, so the map's own element is left out. A part without a label shows up as
// "?" instead of vanishing, which keeps the count honest. The order is the snapshot's, so tests
// with several markers sort first.
std::vector<std::string> mapElementLabels(const std::shared_ptr<uikit::UIWindow>& window) {
    std::vector<std::string> labels;
    for (const auto& e : uikit::UIScreenDriver(window).snapshot())
        if (std::dynamic_pointer_cast<maps::MapView>(e.view) && e.part && *e.part > 0) labels.push_back(e.label.value_or("?"));
    return labels;
}

// Clustering.

TEST(ClusterBubbles, GroupsGrowInStepsWithTheLowerBoundsInclusive) {
    struct Case {
        std::size_t count;
        const char* label;
        double side;
    };
    // Each threshold is tried from both sides: 9 and 10, 49 and 50, 99 and 100, 999 and 1000. The
    // upper number of each pair already belongs to the larger step, so 10 listings read "10+" and
    // 9 still read "9". Below 10 the label is the exact count.
    const Case cases[] = {{1, "1", 38},      {9, "9", 38},       {10, "10+", 42},   {49, "10+", 42},    {50, "50+", 46},
                          {99, "50+", 46},   {100, "100+", 48},  {999, "100+", 48}, {1000, "1000+", 62}};
    for (const auto& c : cases) {
        const auto step = QuelmoClusterRenderer::bubbleStepForCount(c.count);
        EXPECT_EQ(step.label, c.label) << c.count;
        EXPECT_EQ(step.side, c.side) << c.count;
    }
    // Colour does not change with every step: 49 keeps the colour of 9 although label and size
    // differ, while 50 and 1000 each bring a new one.
    EXPECT_EQ(QuelmoClusterRenderer::bubbleStepForCount(49).backgroundColor,
              QuelmoClusterRenderer::bubbleStepForCount(9).backgroundColor);
    EXPECT_NE(QuelmoClusterRenderer::bubbleStepForCount(50).backgroundColor,
              QuelmoClusterRenderer::bubbleStepForCount(49).backgroundColor);
    EXPECT_NE(QuelmoClusterRenderer::bubbleStepForCount(1000).backgroundColor,
              QuelmoClusterRenderer::bubbleStepForCount(999).backgroundColor);
}

// Checks the switch at zoom 16 from just below it, 15.99, and exactly on it. The listing is added
// once; the second half only moves the camera, so the regrouping has to come from the camera
// change itself.
TEST_F(ResultMapTest, BelowTheCityZoomEvenOneListingIsABubbleFromItItsOwnMarker) {
    auto only = quelmoapp::marker(*listing("a1", Helper::coordinatesForZurich()));
    ASSERT_TRUE(only);
    map->setCamera(maps::CameraPosition::camera(Helper::coordinatesForZurich(), 15.99f));
    helper->addClusterManagerItems({only});
    ASSERT_TRUE(uikit::settle());
    // A group of one uses the smallest step: label "1" and a side of 38 points.
    EXPECT_EQ(mapElementLabels(phone.window()), (std::vector<std::string>{"1"}));
    ASSERT_EQ(map->markers().size(), 1u);
    ASSERT_TRUE(map->markers().front()->iconView());
    EXPECT_EQ(map->markers().front()->iconView()->bounds().width(), 38);

    map->setCamera(maps::CameraPosition::camera(Helper::coordinatesForZurich(), 16));
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(map->markers().size(), 1u);
    // Compared by pointer: the marker on the map must be the object handed in, because icons and
    // selection are later set on that same object.
    EXPECT_EQ(map->markers().front(), only) << "from the city zoom the listing's own marker shows";
    EXPECT_EQ(mapElementLabels(phone.window()), (std::vector<std::string>{"Flat a1"}));
}

TEST_F(ResultMapTest, ListingsWithin150PointsGroupAndAListingWithoutLocationGetsNoMarker) {
    // Coordinates are derived from screen points through the current projection, so the distances
    // below are in points at this camera. Moving the camera between here and the check would
    // change the grouping.
    const auto projection = map->projection();
    std::vector<std::shared_ptr<maps::Marker>> markers;
    // Twelve markers lie at x = 100 to 111, all within 11 points of each other, and become one
    // "10+" bubble. The "far" one at (300, 500) is more than 400 points away, well beyond the
    // grouping distance, and stays a group of one.
    for (int i = 0; i < 12; ++i)
        markers.push_back(quelmoapp::marker(*listing("n" + std::to_string(i), projection.coordinateForPoint({100.0 + i, 100}))));
    markers.push_back(quelmoapp::marker(*listing("far", projection.coordinateForPoint({300, 500}))));
    EXPECT_FALSE(quelmoapp::marker(*listing("nowhere", std::nullopt)));
    helper->addClusterManagerItems(markers);
    auto labels = mapElementLabels(phone.window());
    // The order of markers on the map is not part of the expectation, so the labels are sorted;
    // "1" comes before "10+".
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "10+"}));

    // The marker carries its listing's data along, which is how a tap leads back to an ID. The "?"
    // fallback tells a missing key from an empty value: no street was set, and the key must still
    // be there with an empty text.
    const auto& data = markers.front()->userData();
    EXPECT_EQ(Helper::advIdForUserData(data), "n0");
    EXPECT_EQ(data["kQMAMarkerTitleKey"].stringOr("?"), "Flat n0");
    EXPECT_EQ(data["kQMAMarkerStreetKey"].stringOr("?"), "");
}

// The country of the local data and the default cameras.

TEST_F(ResultMapTest, CountryBoundsHoldEveryPlaceAndTheCamerasLookAtTheLargestCantonsCapitals) {
    // The data is read from the source tree; without the variable the path is relative to the
    // working directory. An unreadable file fails the test at once.
    const char* source = std::getenv("QUELMO_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/tools/listing-service/data/places.json");
    ASSERT_TRUE(file) << "places.json";
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = foundation::JSONSerialization::jsonObject(text.str());
    ASSERT_TRUE(parsed.ok());
    const auto& places = parsed.value()["places"];
    const auto bounds = Helper::coordinateBoundsForSwitzerland();
    // The extremes start inverted, north at the South Pole and so on, so that the first place
    // replaces all four.
    double north = -90, south = 90, east = -180, west = 180;
    ASSERT_TRUE(places.asDictionary());
    for (const auto& entry : *places.asDictionary()) {
        const double lat = *entry.value["centre"][0].asDouble(), lng = *entry.value["centre"][1].asDouble();
        const double km = entry.value["extentKm"].asDouble().value_or(0);
        // Kilometres become degrees: one degree of latitude is taken as 111.32 km, and a degree of
        // longitude shrinks with the cosine of the latitude. An extent of 10 km at latitude 47
        // gives about 0.090 degrees north and south but 0.132 east and west. A place without an
        // extent counts as its centre point.
        const double dLat = km / 111.32, dLng = km / (111.32 * std::cos(lat * M_PI / 180));
        north = std::max(north, lat + dLat);
        south = std::min(south, lat - dLat);
        east = std::max(east, lng + dLng);
        west = std::min(west, lng - dLng);
    }
    // The bounds must equal the computed box, not merely contain it; 1e-6 degrees is about 11 cm
    // of latitude. A change to the places data therefore needs the bounds in the helper changed
    // with it.
    EXPECT_NEAR(bounds.northEast().latitude, north, 1e-6);
    EXPECT_NEAR(bounds.southWest().latitude, south, 1e-6);
    EXPECT_NEAR(bounds.northEast().longitude, east, 1e-6);
    EXPECT_NEAR(bounds.southWest().longitude, west, 1e-6);

    // The capital of the canton with the most places of each language.
    const auto& members = parsed.value()["members"];
    const auto& capitals = parsed.value()["capitals"];
    // Language to the member count and capital of the largest canton seen so far. A new entry
    // starts at count 0.
    std::map<std::string, std::pair<std::size_t, std::string>> largest;
    for (const auto& canton : *capitals.asDictionary()) {
        const auto* cities = members[canton.key].asArray();
        ASSERT_TRUE(cities);
        const std::string capital = canton.value.stringOr("");
        const std::string language = places[capital]["language"].stringOr("");
        // The comparison is strict, so between cantons of equal size the first one visited stays,
        // and a canton without members is not taken.
        if (cities->size() > largest[language].first) largest[language] = {cities->size(), capital};
    }
    // Pairs each language with the helper's fixed coordinate. The names of the helper functions
    // are not what counts here: each coordinate must be the centre of the capital found above.
    const std::pair<const char*, maps::Coordinate> cameras[] = {{"de", Helper::coordinatesForZurich()},
                                                               {"fr", Helper::coordinatesForLausanne()},
                                                               {"it", Helper::coordinatesForLocarno()}};
    for (const auto& [language, coordinate] : cameras) {
        const auto& centre = places[largest[language].second]["centre"];
        EXPECT_NEAR(coordinate.latitude, *centre[0].asDouble(), 1e-9) << language;
        EXPECT_NEAR(coordinate.longitude, *centre[1].asDouble(), 1e-9) << language;
        const auto camera = Helper::cameraForLanguage(language);
        EXPECT_EQ(camera.target, coordinate) << language;
        EXPECT_EQ(camera.zoom, 13) << language;
    }
    // A language without a camera of its own falls back to the German one.
    EXPECT_EQ(Helper::cameraForLanguage("en").target, Helper::coordinatesForZurich());
}

// The box must span exactly `a` and `b`: south-west (44.5, -29.0), north-east (45.0, -28.0). The
// listing at (47.3, 8.5) lies outside the country bounds and would stretch the box far to the east
// if it were counted. A null entry and one without location are skipped as well.
TEST_F(ResultMapTest, FittingLeavesOutListingsAbroadOrWithoutLocationAndWidensPointsOnBothSides) {
    const maps::Coordinate a{44.5, -29.0}, b{45.0, -28.0};
    auto bounds = Helper::mapRectFittingItems(
        {listing("a", a), listing("abroad", maps::Coordinate{47.3, 8.5}), listing("none", std::nullopt), nullptr,
         listing("b", b)});
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->northEast(), (maps::Coordinate{45.0, -28.0}));
    EXPECT_EQ(bounds->southWest(), (maps::Coordinate{44.5, -29.0}));
    // Nothing to fit gives no box at all, so a caller has to check the result before moving the
    // camera.
    EXPECT_FALSE(Helper::mapRectFittingItems({listing("none2", std::nullopt)}));
    EXPECT_FALSE(Helper::mapRectFittingItems({}));

    // One point alone would make a box without width, so the longitude is widened by 0.0029
    // degrees each way: -29.0 becomes -29.0029 to -28.9971. The negative longitude matters,
    // because widening by a factor instead of a sum would swap the sides. The northern edge stays
    // at 44.5.
    auto point = Helper::mapRectFittingCoordinates({corelocation::CLLocation(44.5, -29.0)});
    ASSERT_TRUE(point);
    EXPECT_NEAR(point->northEast().longitude, -29.0 + 0.0029, 1e-12) << "west of Greenwich the box still grows east";
    EXPECT_NEAR(point->southWest().longitude, -29.0 - 0.0029, 1e-12);
    EXPECT_EQ(point->northEast().latitude, 44.5);
    EXPECT_FALSE(Helper::mapRectFittingCoordinates({}));
}

// Follows one map through the ranges on a phone: a search of several locations lowers the minimum
// zoom from 12 to 7, and a map search raises it to 12 again.
TEST_F(ResultMapTest, ZoomRangesAndTheMapTypeSheet) {
    EXPECT_EQ(Helper::minimumZoomLevel(), 12);
    helper->adjustMapZoomRangeForMultipleLocationsSearch();
    EXPECT_EQ(map->minZoom(), 7);
    EXPECT_EQ(map->maxZoom(), 19.5f);
    helper->adjustMapZoomRangeForMapSearch();
    EXPECT_EQ(map->minZoom(), 12);

    // The type is set before the sheet is made, because the sheet disables the entry of the type
    // shown at that moment. There are three types and a cancel entry; calling the handler of the
    // third stands for tapping it and must change the map.
    map->setMapType(maps::MapViewType::satellite);
    auto sheet = helper->createMapLayerAlertController();
    ASSERT_EQ(sheet->actions().size(), 4u);
    EXPECT_TRUE(sheet->actions()[0]->isEnabled());
    EXPECT_FALSE(sheet->actions()[1]->isEnabled()) << "the type shown";
    EXPECT_EQ(sheet->actions()[3]->style(), uikit::UIAlertActionStyle::cancel);
    sheet->actions()[2]->handler()(*sheet->actions()[2]);
    EXPECT_EQ(map->mapType(), maps::MapViewType::hybrid);

    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    EXPECT_EQ(Helper::minimumZoomLevel(), 7);
    // The minimum of 9 differs from both the phone's 12 and the tablet's 7, so any adjustment made
    // on a tablet would show in the check that follows.
    map->setMinZoom(9, 19.5f);
    helper->adjustMapZoomRangeForMapSearch();
    EXPECT_EQ(map->minZoom(), 9) << "a tablet keeps its range";
}

// Selecting swaps the marker's icon for the selected variant of its colour, and selecting another
// puts the earlier marker's plain icon back. Red belongs to a listing on the watchlist, grey to
// the rest.
TEST_F(ResultMapTest, SelectionIconsFollowTheWatchlistAndAreComparedByIdentity) {
    auto favourite = listing("fav", Helper::coordinatesForZurich());
    // Set before the marker is made, so that the marker is built from a listing already on the
    // watchlist.
    favourite->setIsFavourited(true);
    auto plain = quelmoapp::marker(*listing("plain", Helper::coordinatesForLausanne()));
    auto liked = quelmoapp::marker(*favourite);
    plain->setIcon(Helper::markerIconGrey());
    liked->setIcon(Helper::markerIconRed());
    ASSERT_TRUE(Helper::markerIconGrey()) << "the asset exists";
    // Repeated calls must return the same image object; the icon checks below compare pointers,
    // and a freshly loaded image each time would make them fail.
    EXPECT_EQ(Helper::markerIconGrey(), Helper::markerIconGrey());
    // At zoom 16 listings show as their own markers instead of bubbles, so there is a marker to
    // select.
    map->setCamera(maps::CameraPosition::camera(Helper::coordinatesForZurich(), 16));
    helper->addClusterManagerItems({plain, liked});
    helper->showSelectedStateForMarker(liked);
    EXPECT_EQ(liked->icon(), Helper::markerIconRedSelected());
    EXPECT_EQ(map->selectedMarker(), liked);
    helper->showSelectedStateForMarker(plain);
    EXPECT_EQ(liked->icon(), Helper::markerIconRed()) << "the previous selection is cleared";
    EXPECT_EQ(plain->icon(), Helper::markerIconGreySelected());
    // A null marker means no selection and clears the one the map holds.
    helper->showSelectedStateForMarker(nullptr);
    EXPECT_FALSE(map->selectedMarker());
}

// The container is wider than high, which brings the landscape margins: 1024 / 6 is 170.67, cut to
// 170 on each side, leaving a card 684 points wide. A map of its own is made because the fixture's
// map is in portrait shape.
TEST_F(ResultMapTest, TheCardSitsAboveTheBottomWithLandscapeMarginsAndSlidesAway) {
    auto container = std::make_shared<uikit::UIView>(uikit::CGRect(0, 0, 1024, 700));
    root->view()->addSubview(container);
    auto wide = maps::MapView::mapWithFrame(container->bounds(),
                                            maps::CameraPosition::camera(Helper::coordinatesForZurich(), 12));
    container->addSubview(wide);
    auto wideHelper = Helper::initWithMapView(wide);
    // Only the stored listing matters; the card finds it by its ID.
    listing("wide1", Helper::coordinatesForZurich());
    int tracked = 0;
    wideHelper->setupPreviewViewWithAdvID("wide1", root, container, [&tracked] { ++tracked; }, nullptr);
    // The slide-in runs on the phone's clock, so the clock is moved past it before frames are
    // compared.
    phone.clock().advance(0.5);
    ASSERT_TRUE(uikit::settle());
    ASSERT_TRUE(wideHelper->isPreviewViewControllerPresented());
    auto card = wideHelper->previewViewController()->view();
    EXPECT_EQ(card->frame().minX(), 170) << "a sixth of a landscape map's width";
    EXPECT_EQ(card->frame().width(), 1024 - 2 * 170);
    // The card keeps off the window's bottom inset where there is one, and 16 points off the edge
    // otherwise; with no inset its lower edge is at 684.
    const auto gap = phone.window()->safeAreaInsets().bottom > 0 ? phone.window()->safeAreaInsets().bottom : 16.0;
    EXPECT_EQ(card->frame().maxY(), 700 - gap);
    EXPECT_EQ(tracked, 1);
    // Opening the card again while it is shown keeps the same view and only loads it anew, yet the
    // callback runs for each opening, so the count goes to 2.
    wideHelper->setupPreviewViewWithAdvID("wide1", root, container, [&tracked] { ++tracked; }, nullptr);
    EXPECT_EQ(wideHelper->previewViewController()->view(), card) << "a shown card is refilled";
    EXPECT_EQ(tracked, 2);

    // The card stops counting as presented as soon as removal starts, while its view needs the
    // slide-out to finish. `card` holds the view so that its superview can still be asked
    // afterwards.
    wideHelper->removeObjectPreviewViewController();
    EXPECT_FALSE(wideHelper->isPreviewViewControllerPresented());
    phone.clock().advance(0.25);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(card->superview()) << "gone once it slid out";
}

// The synchronizer.

class RecordingList final : public quelmoapp::QMASynchronizableList {
public:
    // Decides whether this list claims to support area searches; a test turns it off to see that
    // the synchronizer asks before it sends a region.
    bool areas = true;
    // One text per call in the order received, so comparing the vector checks arguments, order and
    // the absence of further calls together.
    std::vector<std::string> calls;
    // A null item is recorded as "none", so a cleared selection can be told from a call that was
    // not made.
    void scrollItemToTop(const quelmoapp::QMAListingPtr& item, const std::shared_ptr<foundation::NSObject>&) override {
        calls.push_back("scroll " + (item ? item->advID().value_or("") : std::string("none")));
    }
    bool isPolygonSearchSupported() const override { return true; }
    bool isMultipleLocationSearchActive() const override { return false; }
    bool implementsLoadResultsForAreaWithCoordinateBounds() const override { return areas; }
    void loadResultsForAreaWithCoordinateBounds(const maps::CoordinateBounds&,
                                                const std::shared_ptr<foundation::NSObject>&) override {
        calls.push_back("area");
    }
    bool implementsLoadResultsForPolygonPath() const override { return true; }
    void loadResultsForPolygonPath(const std::optional<std::string>& path,
                                   const std::shared_ptr<foundation::NSObject>&) override {
        calls.push_back("polygon " + path.value_or(""));
    }
};

// Stands in for the map side and writes down what the synchronizer sends. It has no helper: asked
// for one it returns null, and one handed to it is ignored.
class RecordingMap final : public quelmoapp::QMASynchronizableMap {
public:
    std::vector<std::string> calls;
    // Records the number of items, with " fit" added when the map is asked to move to them.
    void configureWithItems(const quelmoapp::QMAListings& items,
                            const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>&,
                            const std::shared_ptr<quelmodal::QMDESearchParameter>&, bool updateMapArea) override {
        calls.push_back("configure " + std::to_string(items.size()) + (updateMapArea ? " fit" : ""));
    }
    // The flags are spelled out only when set, so "select item selected" also states that no zoom
    // was asked for.
    void selectAnnotationForItem(const quelmoapp::QMAListingPtr& item, bool zoomIn, bool selected) override {
        calls.push_back(std::string("select ") + (item ? "item" : "none") + (zoomIn ? " zoom" : "") +
                        (selected ? " selected" : ""));
    }
    std::shared_ptr<QMAResultMapViewControllerHelper> helper() const override { return nullptr; }
    void setHelper(std::shared_ptr<QMAResultMapViewControllerHelper>) override {}
};

TEST_F(ResultMapTest, TheSynchronizerForwardsToTheSidesThatLiveAndNeverHoldsThem) {
    auto& sync = *QMAMapListSynchronizer::sharedInstance();
    // Made before this test has set a map; the call has to pass without a receiver.
    sync.resultListUpdatedWithConfiguration(nullptr, nullptr, {}, {}, true, nullptr);  // no map: nothing
    auto list = std::make_shared<RecordingList>();
    auto side = std::make_shared<RecordingMap>();
    sync.setList(list);
    sync.setMap(side);
    auto item = listing("s1", Helper::coordinatesForZurich());
    // The two lists differ in length on purpose: "configure 2 fit" proves that the first one, with
    // two items, reaches the map and not the second with one.
    sync.resultListUpdatedWithConfiguration(nullptr, nullptr, {item, item}, {item}, true, nullptr);
    sync.itemSelectedInList(item, false, nullptr);
    sync.itemSelectedInList(nullptr, false, nullptr);
    EXPECT_EQ(side->calls, (std::vector<std::string>{"configure 2 fit", "select item selected", "select none selected"}))
        << "a selection from the list always arrives selected";
    // Now the other direction: a selection in the map scrolls the list, and a moved region becomes
    // an area search. The region is sent twice, before and after `areas` is turned off, and only
    // the first may arrive.
    sync.itemSelectedInMap(item, nullptr);
    sync.mapRegionUpdatedWithCoordinateBounds(Helper::coordinateBoundsForSwitzerland(), nullptr);
    list->areas = false;
    sync.mapRegionUpdatedWithCoordinateBounds(Helper::coordinateBoundsForSwitzerland(), nullptr);
    sync.mapPolygonPathCreated("abc");
    EXPECT_EQ(list->calls, (std::vector<std::string>{"scroll s1", "area", "polygon abc"}))
        << "a list without area search receives no region";

    // The local pointer is the last owner expected. If the synchronizer held the list strongly, it
    // would outlive its screen; the weak pointer shows that it does not. The selection sent
    // afterwards must cope with the list being gone.
    std::weak_ptr<RecordingList> gone = list;
    list.reset();
    EXPECT_TRUE(gone.expired()) << "the synchronizer does not keep the list alive";
    sync.itemSelectedInMap(item, nullptr);
    EXPECT_FALSE(sync.list());
}

TEST_F(ResultMapTest, ADrawnOutlineWithoutAListIsDroppedOnAPhoneAndANotificationOnATablet) {
    auto& sync = *QMAMapListSynchronizer::sharedInstance();
    // An empty weak pointer uncouples any list, so the outline has no direct receiver.
    sync.setList(std::weak_ptr<quelmoapp::QMASynchronizableList>());
    std::vector<std::string> paths;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(quelmoapp::QMANotificationInitiatePolygonSearch), nullptr, nullptr,
        [&paths](const foundation::Notification& notification) {
            // The path travels as a string in the notification's user info; "?" would show a
            // missing key or another type.
            const auto* path = notification.userInfoValue<std::string>(
                std::string(quelmoapp::QMANotificationUserInfoKeyPolygonPath));
            paths.push_back(path ? *path : "?");
        });
    sync.mapPolygonPathCreated("phone");
    EXPECT_TRUE(paths.empty());
    // Same call, same missing list: only the idiom differs, and on a tablet the outline goes out
    // as a notification that others can pick up.
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    sync.mapPolygonPathCreated("tablet");
    EXPECT_EQ(paths, (std::vector<std::string>{"tablet"}));
}

// Polygon drawing.

/// The points of a rectangle's outline `widthKm` × `heightKm` from the south-west corner at `origin`.
std::vector<maps::Coordinate> rectangleOutline(maps::Coordinate origin, double widthKm, double heightKm, int points) {
    // Turns the sides into degrees with 111.195 km per degree. At latitude 44.6 a degree of
    // longitude is only about 79.2 km, so 36 km are about 0.455 degrees.
    const double dLat = heightKm / 111.195, dLng = widthKm / (111.195 * std::cos(origin.latitude * M_PI / 180));
    std::vector<maps::Coordinate> outline;
    for (int i = 0; i < points; ++i) {
        // `t` runs from 0 up to but not including 4: its whole part names the side, its fraction
        // the way along it. With 40 points, i = 13 gives t = 1.3, that is 30 percent up the
        // eastern side.
        const double t = 4.0 * i / points;
        const int side = static_cast<int>(t);
        const double f = t - side;
        // The walk is counter-clockwise: south side eastwards, east side northwards, north side
        // westwards, west side back down. The starting corner is not repeated at the end; closing
        // the outline is left to the code that receives it.
        switch (side) {
            case 0: outline.push_back({origin.latitude, origin.longitude + f * dLng}); break;
            case 1: outline.push_back({origin.latitude + f * dLat, origin.longitude + dLng}); break;
            case 2: outline.push_back({origin.latitude + dLat, origin.longitude + (1 - f) * dLng}); break;
            default: outline.push_back({origin.latitude + (1 - f) * dLat, origin.longitude}); break;
        }
    }
    return outline;
}

class PolygonDrawingTest : public ResultMapTest {
protected:
    // The order matters: the map and window of the base fixture come first, then the button and
    // list, then polygon search is enabled, and only then does one step of the button lead to the
    // drawing state. Each test therefore starts ready to draw, with a list that records the
    // search.
    void SetUp() override {
        ResultMapTest::SetUp();
        button = uikit::UIButton::buttonWithType(uikit::UIButtonType::custom);
        button->setFrame(uikit::CGRect(330, 120, 44, 44));
        root->view()->addSubview(button);
        list = std::make_shared<RecordingList>();
        QMAMapListSynchronizer::sharedInstance()->setList(list);
        helper->enablePolygonSearchWithContainerView(root->view(), button);
        helper->polygonSearchButtonMoveToNextState(button);
        ASSERT_EQ(helper->currentPolygonSearchButtonState(), QMAPolygonSearchButtonState::drawing);
        ASSERT_TRUE(uikit::settle());
    }

    /// Drags a finger along the outline over the drawing overlay.
    void draw(const std::vector<maps::Coordinate>& outline) {

        // Coordinates pass through two conversions: the projection gives points in the map, and
        // converting to a null view gives window points, which touches are expressed in. The
        // outline must lie within the visible map and must not be empty, as the first point is
        // pressed down.
        const auto projection = map->projection();
        uikit::UIEventDriver touches(phone.window());
        std::vector<uikit::CGPoint> points;
        for (const auto& c : outline) points.push_back(map->convertPointToView(projection.pointForCoordinate(c), nullptr));
        touches.touchDown({points.front()});
        for (std::size_t i = 1; i < points.size(); ++i) {
            // A short wait between moves spreads the touches over time like a real drag.
            uikit::UIEventDriver::wait(0.01);
            touches.touchMove({points[i]});
        }
        // Lifting the finger ends the gesture, and that is when the outline is thinned, checked
        // for size and searched or refused.
        touches.touchUp();
        ASSERT_TRUE(uikit::settle());
    }

    std::shared_ptr<uikit::UIButton> button;
    std::shared_ptr<RecordingList> list;
};

TEST_F(PolygonDrawingTest, ThinningKeepsAtMost29PointsAndClosesTheOutline) {
    struct Case {
        std::size_t drawn, kept;
    };
    // Traced: 10 points keep a step of 1 and give 10 plus the closing one. 60 points take every
    // second one, which would be 30, so the limit of 29 drops the last and the closing point makes
    // 30. 100 points take every fourth, 25 of them, plus one is 26.
    for (const auto& c : {Case{10, 11}, Case{60, 30}, Case{100, 26}}) {
        // Clears the points of the case before, which would otherwise be thinned together with the
        // new ones.
        helper->resetPolygonSearch();
        for (std::size_t i = 0; i < c.drawn; ++i) {
            // Not through the gesture: the collected points alone.
            const_cast<std::vector<corelocation::CLLocation>&>(helper->allCoordinatesOfPolygonPath())
                .emplace_back(44.5 + 0.001 * static_cast<double>(i), -29.0);
        }
        helper->normalizePolygonPath();
        const auto& kept = helper->allCoordinatesOfPolygonPath();
        ASSERT_EQ(kept.size(), c.kept) << c.drawn;
        // The drawn path and the collected coordinates have to agree after thinning, since the
        // path is what gets encoded for the search.
        EXPECT_EQ(helper->polygonPath().count(), c.kept) << c.drawn;
        EXPECT_EQ(kept.back().coordinate(), kept.front().coordinate()) << "closed";
        // Division by 30 rounded up: 60 gives 2, 61 would give 3. The last kept point before the
        // closing one then sits at index (kept - 2) * step, for 60 points 28 * 2 = 56.
        const std::size_t step = (c.drawn + 29) / 30;
        EXPECT_NEAR(kept[kept.size() - 2].coordinate().latitude, 44.5 + 0.001 * double((kept.size() - 2) * step), 1e-12)
            << c.drawn;
    }
}

TEST_F(PolygonDrawingTest, AnOutlineWithinThirtyFiveKilometresIsSearchedOnceALargerOneAlerts) {
    // Zoomed out and moved so that both outlines fit on the screen; a finger cannot draw beyond
    // the map's edge.
    map->setCamera(maps::CameraPosition::camera({44.75, -29.0}, 8.5f));
    ASSERT_TRUE(uikit::settle());
    // Only the width passes the limit, 36 km against 10 km of height, so one side that is too long
    // is enough to refuse the outline.
    draw(rectangleOutline({44.6, -29.2}, 36, 10, 40));
    EXPECT_TRUE(list->calls.empty()) << "a 36 km side is not searched";
    EXPECT_EQ(helper->currentPolygonSearchButtonState(), QMAPolygonSearchButtonState::drawing) << "draw again";
    auto alert = std::dynamic_pointer_cast<uikit::UIAlertController>(root->presentedViewController());
    ASSERT_TRUE(alert) << "the too-large alert";
    EXPECT_NE(alert->message().value_or("").find("35 km"), std::string::npos) << alert->message().value_or("");
    // The drawing is cleared by the confirmation, so the alert has to be answered before the next
    // outline is drawn.
    ASSERT_TRUE(alert->tapActionWithTitle("OK"));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(helper->polygonPath().count(), 0u) << "confirming clears the drawing";
    EXPECT_TRUE(helper->allCoordinatesOfPolygonPath().empty());

    // A square of 30 km has a diagonal of about 42 km and still passes: the limit applies to the
    // sides, not to the longest distance inside.
    draw(rectangleOutline({44.6, -29.2}, 30, 30, 40));
    ASSERT_EQ(list->calls.size(), 1u) << "one path per success";
    // What the list receives must be the helper's own encoded path, so the map shows the same
    // outline that is searched.
    EXPECT_EQ(list->calls.front(), "polygon " + helper->polygonPath().encodedPath());
    EXPECT_EQ(helper->currentPolygonSearchButtonState(), QMAPolygonSearchButtonState::drawn);
    EXPECT_EQ(button->imageForState(uikit::UIControlStateNormal), Helper::searchIconPolygonFinishedDrawing());
    // After success the overlay that caught the finger is hidden, which lets the map take touches
    // again, and the finished polygon is on the map.
    EXPECT_TRUE(helper->mapViewOverlay()->isHidden());
    EXPECT_TRUE(helper->polygon() && helper->polygon()->map() == map);
}

TEST_F(PolygonDrawingTest, ATapAloneMakesAnOutlineOfNoExtentThatPasses) {
    // A pan recognizer never begins without movement; the two events as a tap would give them.
    helper->drawPolygonWithState(uikit::UIGestureRecognizerState::began, {200, 300});
    // Each of the two events adds the same point, and closing adds it once more, which makes the
    // 3. Thinning leaves so few untouched.
    helper->drawPolygonWithState(uikit::UIGestureRecognizerState::ended, {200, 300});
    EXPECT_EQ(helper->polygonPath().count(), 3u) << "the point twice and the closing point";
    ASSERT_EQ(list->calls.size(), 1u) << "no extent passes the size check";
    EXPECT_EQ(helper->currentPolygonSearchButtonState(), QMAPolygonSearchButtonState::drawn);
}


TEST_F(ResultMapTest, RestoringAnOutlineIsIdempotentSkipsAreaSearchesAndDropsOneThatDoesNotDecode) {
    auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*objects->managedObjectContext());
    maps::Path path;
    // The path has 8 points and is not closed; restoring must take it over as it is, without
    // adding or thinning points.
    for (const auto& c : rectangleOutline({44.6, -29.2}, 10, 10, 8)) path.addCoordinate(c);
    parameter->setPolygonPath(path.encodedPath());
    parameter->setSearchType(3);
    helper->preparePolygonForSearchParameter(parameter);
    auto first = helper->polygon();
    ASSERT_TRUE(first);
    EXPECT_EQ(helper->polygonPath().count(), path.count());
    helper->preparePolygonForSearchParameter(parameter);
    // The pointer is compared: an equal outline must not be replaced by a new polygon, which would
    // make repeated restoring redraw the map.
    EXPECT_EQ(helper->polygon(), first) << "the same outline twice changes nothing";

    // An area search also stores a path, but with search type 2. It must neither be drawn as an
    // outline nor remove the one already shown.
    auto area = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*objects->managedObjectContext());
    area->setPolygonPath(maps::Path({{44, -29}, {45, -28}}).encodedPath());
    area->setSearchType(2);
    helper->preparePolygonForSearchParameter(area);
    EXPECT_EQ(helper->polygon(), first) << "an area search's rectangle is no outline";

    // Here the type is that of an outline but the path cannot be decoded. Unlike the area search
    // this removes the earlier polygon and returns the button to its first state, so no outline
    // stays that does not belong to the search.
    auto broken = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*objects->managedObjectContext());
    broken->setPolygonPath(std::string("_p~i"));
    broken->setSearchType(3);
    helper->preparePolygonForSearchParameter(broken);
    EXPECT_FALSE(helper->polygon());
    EXPECT_EQ(helper->currentPolygonSearchButtonState(), QMAPolygonSearchButtonState::none);
}

// The preview card.

TEST_F(ResultMapTest, TheCardShowsAStoredListingAtOnceAndItsPriceOrOnRequest) {
    auto stored = listing("card1", Helper::coordinatesForZurich());
    stored->setSellingPrice(1250000);
    stored->setCurrency("CHF");
    EXPECT_EQ(quelmoapp::previewPriceText(*stored), "CHF 1'250'000.\u2013");
    auto card = std::make_shared<quelmoapp::QMAObjectPreviewViewController>("card1", nullptr, nullptr, nullptr);
    int requests = 0;
    // Counts how often the card asks for a service and hands out none. It is set before the view
    // loads, because loading the view is what starts the lookup of the listing.
    card->setListingsServiceFactory([&requests] {
        ++requests;
        return std::shared_ptr<quelmodal::ListingsServiceProtocol>();
    });
    card->loadViewIfNeeded();
    EXPECT_EQ(requests, 0) << "a stored listing needs no request";
    EXPECT_FALSE(card->activityIndicator()->isAnimating());
    EXPECT_EQ(card->priceValueLabel()->text(), "CHF 1'250'000.\u2013");
    EXPECT_TRUE(card->valueAddedService()->isHidden());

    // A price of 0 means none is given: the price text is absent, not "CHF 0". The card shows the
    // change only after it is loaded again.
    stored->setSellingPrice(0);
    EXPECT_FALSE(quelmoapp::previewPriceText(*stored));
    card->loadItem("card1", nullptr, nullptr, nullptr);
    EXPECT_EQ(card->priceValueLabel()->text(), "Price on request");
}

// One tap on the heart has four effects that must stay in step: the stored flag, a notification, a
// reselection on the map, and analytics. The second tap must take back the flag and report the
// opposite.
TEST_F(ResultMapTest, TheHeartTwiceRestoresTheListingAndReportsBothWays) {
    auto sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    quelmoapp::AnalyticsEvent::setSink(sink);
    auto stored = listing("heart1", Helper::coordinatesForZurich());
    std::vector<std::string> statuses;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string("QMANotificationWatchlistEntryChanged"), nullptr, nullptr,
        [&statuses](const foundation::Notification& notification) {
            using Items = std::vector<std::map<std::string, std::string>>;
            const auto* items = notification.userInfoValue<Items>("items");
            // An ASSERT inside the lambda leaves only the lambda, not the test; the status is then
            // missing from the vector and the comparison further down fails too.
            ASSERT_TRUE(items && items->size() == 1);
            EXPECT_EQ(items->front().at("from"), "preview");
            statuses.push_back(items->front().at("status"));
        });
    auto side = std::make_shared<RecordingMap>();
    QMAMapListSynchronizer::sharedInstance()->setMap(side);
    auto card = std::make_shared<quelmoapp::QMAObjectPreviewViewController>("heart1", nullptr, nullptr, nullptr);
    card->loadViewIfNeeded();
    card->didTapFavButton(nullptr);
    EXPECT_TRUE(stored->isFavourited());
    card->didTapFavButton(nullptr);
    EXPECT_FALSE(stored->isFavourited());
    EXPECT_EQ(statuses, (std::vector<std::string>{"1", "0"}));
    // The map is told to select the listing again after each tap, which gives it the chance to
    // swap the marker's colour.
    EXPECT_EQ(side->calls, (std::vector<std::string>{"select item zoom selected", "select item zoom selected"}));
    ASSERT_EQ(sink->events().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Expected events are built from the same listing after both taps. Only the expected keys
        // are compared, so a sent event may carry further ones.
        auto expected = quelmoapp::test::eventTexts(i == 0 ? quelmoapp::QMAnalytics::ResultsList::listingFavourited(*stored)
                                                           : quelmoapp::QMAnalytics::ResultsList::listingUnfavourited(*stored));
        auto sent = quelmoapp::test::eventTexts(sink->events()[i]);
        for (const auto& [key, value] : expected) EXPECT_EQ(sent[key], value) << i << " " << key;
    }
    // Other topics are left out of the count; one entry of this topic belongs to each tap.
    EXPECT_EQ(std::count_if(velmar->events.begin(), velmar->events.end(),
                            [](const auto& e) { return e.topic == "event"; }),
              2);
}

}  // namespace

namespace {

/// Even-odd point in polygon over latitude and longitude, as a person would count crossings.
bool insideOutline(double lat, double lng, const std::vector<maps::Coordinate>& outline) {
    bool inside = false;
    // `j` trails `i` and starts at the last point, so the edge from the last to the first point is
    // included. A closing point that repeats the first does no harm: its edge has no height and is
    // not crossed. With an empty outline the loop does not run.
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const auto& a = outline[i];
        const auto& b = outline[j];
        // An edge counts if its ends lie on different sides of the latitude and it crosses east of
        // the point. For the edge (44, -29) to (46, -27) and latitude 45 the crossing is at -28,
        // so a point at -28.5 flips the result. Comparing with > on both ends counts a shared
        // corner once, and it keeps the division below from meeting equal latitudes.
        if ((a.latitude > lat) != (b.latitude > lat) &&
            lng < (b.longitude - a.longitude) * (lat - a.latitude) / (b.latitude - a.latitude) + a.longitude)
            inside = !inside;
    }
    return inside;
}

// Runs against the local service with real requests, but without a window, since the outline is
// fed to the helper directly.
class PolygonSearchOverLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        auto started = quelmo::test::ListingService::start(quelmo::test::ListingService::DataSet::full);
        // The text after << is evaluated only on failure, so the error is not touched when the
        // service has started.
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        service = started.value();
        objects = quelmodal::QMDServiceFactory::objectService();
        ASSERT_TRUE(objects && objects->managedObjectContext());
    }
    // Runs even when the set-up failed, so the service may be missing.
    void TearDown() override {
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }
    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<quelmodal::QMDObjectService> objects;
};

TEST_F(PolygonSearchOverLoopback, TheDrawnOutlineSelectsWhatABruteForceCountSelects) {
    // A star round the capital of the largest German-speaking canton, drawn with a finger.
    const maps::Coordinate centre = Helper::coordinatesForZurich();
    auto map = maps::MapView::mapWithFrame(uikit::CGRect(0, 0, 390, 600), maps::CameraPosition::camera(centre, 9.5f));
    auto helper = Helper::initWithMapView(map);
    auto list = std::make_shared<RecordingList>();
    QMAMapListSynchronizer::sharedInstance()->setList(list);
    // The first step of the button enters the drawing state; without a button on screen null is
    // passed.
    helper->polygonSearchButtonMoveToNextState(nullptr);
    const auto projection = map->projection();
    const int points = 90;
    // Both ends are included, so 91 points are fed in and the last, at a full turn, falls on the
    // first.
    for (int i = 0; i <= points; ++i) {
        const double angle = 2 * M_PI * i / points;
        // Three points at 14 km and three at 6 km alternate, giving 15 arms. The hollows make the
        // test stricter than a circle would: a search by bounding box or hull would return
        // listings between the arms. At 28 km across, the star stays under the limit of 35.
        const double km = (i % 6 < 3) ? 14 : 6;
        const maps::Coordinate at{centre.latitude + km / 111.195 * std::sin(angle),
                                  centre.longitude + km / (111.195 * std::cos(centre.latitude * M_PI / 180)) * std::cos(angle)};
        const auto state = i == 0 ? uikit::UIGestureRecognizerState::began
                                  : (i == points ? uikit::UIGestureRecognizerState::ended : uikit::UIGestureRecognizerState::changed);
        helper->drawPolygonWithState(state, projection.pointForCoordinate(at));
    }
    ASSERT_EQ(list->calls.size(), 1u) << "the outline is searched";
    // This is the outline after thinning, not the star as drawn: 91 points give a step of (91 +
    // 29) / 30 = 4, so only every fourth is kept. Both counts below start from this text.
    const std::string encoded = helper->polygonPath().encodedPath();
    ASSERT_EQ(list->calls.front(), "polygon " + encoded);

    // What the list would ask: a rent search of that outline.
    auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*objects->managedObjectContext());
    parameter->setOffertype("rent");
    parameter->setChoosetype("rentall");
    parameter->setPolygonPath(encoded);
    parameter->setSearchType(quelmodal::QMDESearchTypePolygon);
    auto client = quelmodal::SearchApiService::create(
        std::make_shared<quelmodal::SearchApiDataMapper>(objects->managedObjectContext()),
        qmnetwork::URLSessionQMSession::shared());
    // Empty until the answer comes, so the wait can tell "no answer yet" from an answer without
    // hits.
    std::optional<std::vector<std::string>> found;
    client->loadSearchResults(*parameter, 1000, quelmodal::SortDirection::desc, quelmodal::SortType::listingType,
                              [&found](quelmodal::SearchItems items, foundation::ErrorPtr error) {
                                  EXPECT_FALSE(error) << error->localizedDescription();
                                  std::vector<std::string> ids;
                                  for (const auto& item : items) ids.push_back(item->advID().value_or("?"));
                                  found = ids;
                              });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return found.has_value(); }, 60));

    // The outline as the service decodes it, counted against every rent listing of the data.
    const auto decoded = maps::Path::pathFromEncodedPath(encoded);
    ASSERT_TRUE(decoded);
    const char* source = std::getenv("QUELMO_SOURCE_DIR");
    std::istringstream data(quelmo::test::gunzippedFile(std::string(source ? source : ".") +
                                                        "/tools/listing-service/data/listings.tsv.gz"));
    std::vector<std::string> expected;
    for (std::string line; std::getline(data, line);) {
        // Each line holds the ID, then the JSON of the listing between the first and second tab.
        // In a line without tabs the second search starts at 0 and finds nothing either, so the
        // check below stops the test.
        const auto first = line.find('\t'), second = line.find('\t', first + 1);
        ASSERT_NE(second, std::string::npos);
        auto row = foundation::JSONSerialization::jsonObject(line.substr(first + 1, second - first - 1));
        ASSERT_TRUE(row.ok());
        const auto& r = row.value();
        // The count applies the search's own conditions: offered for rent and not deleted. Rows
        // without coordinates are passed over next, as they cannot lie in an outline.
        if (r["offerType"].stringOr("") != "RENT" || r["deleted"].asBool().value_or(false)) continue;
        const auto lat = r["lat"].asDouble(), lng = r["lon"].asDouble();
        if (!lat || !lng || !insideOutline(*lat, *lng, decoded->coordinates())) continue;
        expected.push_back(line.substr(0, first));
    }
    // The file and the answer come in different orders; sorting both makes the comparison one of
    // content, including duplicates.
    std::sort(expected.begin(), expected.end());
    std::sort(found->begin(), found->end());
    // Two empty results would be equal too, so this makes sure the comparison has something to
    // compare.
    EXPECT_GT(expected.size(), 10u) << "the outline holds listings";
    EXPECT_EQ(*found, expected);
}

}  // namespace

#include "QuelmoApp/Classes/Presentation/ViewControllers/iPad/QMAResultMapViewControllerPad.hpp"
#include "Platform/UIKit/UINavigationController.hpp"

namespace {

using quelmoapp::QMAResultMapViewControllerPad;

/// The result map in a navigation controller, coupled to a recording list, with listings around the capital.
class ResultMapControllerTest : public ::testing::Test {
protected:
    // The sink and list are in place before the controller exists, so nothing it sends while
    // loading is lost. The map is asked for only after the window has started with the controller
    // in it.
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        quelmoapptest::useRecordingVelmarSDK();
        sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
        quelmoapp::AnalyticsEvent::setSink(sink);
        objects = quelmodal::QMDServiceFactory::objectService();
        ASSERT_TRUE(objects && objects->managedObjectContext());
        list = std::make_shared<RecordingList>();
        QMAMapListSynchronizer::sharedInstance()->setList(list);
        controller = QMAResultMapViewControllerPad::instance();
        ASSERT_TRUE(controller);
        auto navigation = std::make_shared<uikit::UINavigationController>();
        navigation->setViewControllers({controller});
        ASSERT_TRUE(phone.start({navigation, nullptr}));
        map = controller->mapView();
        ASSERT_TRUE(map);
        const auto c = Helper::coordinatesForZurich();
        // Five listings run north-east from the capital in steps of 0.01 degrees, m0 exactly on
        // it. They are near enough to group at low zoom and can be told apart by their IDs.
        for (int i = 0; i < 5; ++i) {
            auto item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*objects->managedObjectContext());
            item->setAdvID("m" + std::to_string(i));
            item->setTitle("Flat m" + std::to_string(i));
            item->setGeoCLLocation(std::make_shared<corelocation::CLLocation>(c.latitude + 0.01 * i, c.longitude + 0.01 * i));
            items.push_back(item);
        }
        // The results go through the synchronizer, as they would from the list, not straight into
        // the controller; this also checks that the controller has coupled itself as the map side.
        QMAMapListSynchronizer::sharedInstance()->resultListUpdatedWithConfiguration(nullptr, nullptr, items, items, true,
                                                                                    nullptr);
        ASSERT_TRUE(uikit::settle());
        // Forgets what the set-up caused, so that tests count only their own calls.
        list->calls.clear();
    }
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    /// A camera stop at `camera`, after a gesture or not.
    void idle(maps::CameraPosition camera, bool gesture) {
        // The order is needed: the first call tells the controller whether a finger caused the
        // move, and the stop is judged by that. The camera is only passed in, the map itself does
        // not move.
        controller->mapViewWillMove(*map, gesture);
        controller->mapViewIdleAtCameraPosition(*map, camera);
    }
    long areaSearches() const { return std::count(list->calls.begin(), list->calls.end(), "area"); }
    // An ellipse the helper still holds but that is not on this map does not count as shown.
    bool ellipseShown() const {
        auto ellipse = controller->helper()->ellipsePolygon();
        return ellipse && ellipse->map() == map;
    }
    void dropEllipse() {
        // Taken off the map first, because once the helper has let go of it there is no way left
        // here to reach the overlay.
        if (auto ellipse = controller->helper()->ellipsePolygon()) ellipse->setMap(nullptr);
        controller->helper()->setEllipsePolygon(nullptr);
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink;
    std::shared_ptr<quelmodal::QMDObjectService> objects;
    std::shared_ptr<RecordingList> list;
    std::shared_ptr<QMAResultMapViewControllerPad> controller;
    std::shared_ptr<maps::MapView> map;
    quelmoapp::QMAListings items;
};

TEST_F(ResultMapControllerTest, TheCameraStopDecidesBetweenHintAndAreaSearch) {
    const auto c = Helper::coordinatesForZurich();
    struct Case {
        const char* what;
        maps::Coordinate target;
        float zoom;
        bool gesture;
        QMAPolygonSearchButtonState state;
        bool ellipse;
        long searches;
    };
    // The hint's limit is tried on both sides, 11.0 and 11.1. The last three rows each have a
    // gesture, which would otherwise search, and show what holds it back: a camera target near (0,
    // 0), an outline already drawn, or drawing in progress. With a drawn outline the zoom of 10
    // would also bring the hint.
    const Case cases[] = {
        {"zoom 11.0 draws the hint", c, 11.0f, false, QMAPolygonSearchButtonState::none, true, 0},
        {"zoom 11.1 does not", c, 11.1f, false, QMAPolygonSearchButtonState::none, false, 0},
        {"a pan searches the area", c, 13, true, QMAPolygonSearchButtonState::none, false, 1},
        {"an unplaced camera neither draws nor searches", {0.05, 0.05}, 10, true, QMAPolygonSearchButtonState::none,
         false, 0},
        {"a drawn outline only comes back", c, 10, true, QMAPolygonSearchButtonState::drawn, false, 0},
        {"while drawing nothing is searched", c, 13, true, QMAPolygonSearchButtonState::drawing, false, 0},
    };
    for (const auto& k : cases) {
        // All cases share one controller, so the ellipse, the calls and the button state of the
        // case before are removed or replaced first.
        dropEllipse();
        list->calls.clear();
        controller->helper()->setPolygonSearchButtonState(k.state);
        idle(maps::CameraPosition::camera(k.target, k.zoom), k.gesture);
        EXPECT_EQ(ellipseShown(), k.ellipse) << k.what;
        EXPECT_EQ(areaSearches(), k.searches) << k.what;
    }
}

TEST_F(ResultMapControllerTest, LocateMeSearchesTheNextStopOnceAndAnEllipseReplacesTheLast) {
    const auto camera = maps::CameraPosition::camera(Helper::coordinatesForZurich(), 10);
    // Marks the next camera stop as one to search, since the move that follows does not come from
    // a finger.
    controller->locateMeOnMap();
    idle(camera, false);
    EXPECT_EQ(areaSearches(), 1);
    idle(camera, false);
    EXPECT_EQ(areaSearches(), 1) << "the flag is cleared afterwards";
    // Both stops at zoom 10 call for a hint, and no outline has been drawn, so the polygons
    // counted can only be hints. Two would mean that the first was left behind.
    std::size_t ellipses = 0;
    for (const auto& overlay : map->overlays()) ellipses += std::dynamic_pointer_cast<maps::Polygon>(overlay) ? 1 : 0;
    EXPECT_EQ(ellipses, 1u) << "the earlier hint left before the new one was drawn";
    EXPECT_EQ(QMAResultMapViewControllerPad::ellipsePathForBounds(
                  maps::CoordinateBounds({45, -29}, {44, -30})).count(), 48u);
}

TEST_F(ResultMapControllerTest, TappingAClusterZoomsInByOneAndAListingOpensItsCardAndTellsTheList) {
    // Zoom 10 lies below the phone's usual minimum of 12, so the range is widened before the
    // camera is set.
    map->setMinZoom(7, 19.5f);
    map->setCamera(maps::CameraPosition::camera(Helper::coordinatesForZurich(), 10));
    ASSERT_TRUE(uikit::settle());
    ASSERT_FALSE(map->markers().empty());
    auto bubble = map->markers().front();
    // At this zoom the marker's data is a cluster, not a listing, and a tap acts on that
    // difference.
    ASSERT_TRUE(bubble->userData().objectAs<maps::Cluster>());
    EXPECT_TRUE(controller->mapViewDidTapMarker(*map, bubble));
    // Camera animations step on the clock.
    phone.clock().advance(maps::MapView::cameraAnimationDuration);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FLOAT_EQ(map->camera().zoom, 11);

    std::vector<std::string> selected;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(quelmoapp::QMANotificationItemSelectedOnMap), nullptr, nullptr,
        [&selected](const foundation::Notification& n) {
            const auto* id = n.userInfoValue<std::string>("advID");
            selected.push_back(id ? *id : "?");
        });
    // Above zoom 16 the listings have their own markers; at 17 a tap that moved to the city zoom
    // would be seen as zooming out.
    map->setCamera(maps::CameraPosition::camera(Helper::coordinatesForZurich(), 17));
    ASSERT_TRUE(uikit::settle());
    auto pin = controller->markerForAdvID("m0");
    ASSERT_TRUE(pin);
    EXPECT_TRUE(controller->mapViewDidTapMarker(*map, pin));
    phone.clock().advance(maps::MapView::cameraAnimationDuration);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FLOAT_EQ(map->camera().zoom, 17) << "a tap never zooms out";
    // Exactly one call: the tap scrolls the list to the listing, and none of the camera moves in
    // this test may have set off an area search.
    EXPECT_EQ(list->calls, (std::vector<std::string>{"scroll m0"}));
    EXPECT_EQ(selected, (std::vector<std::string>{"m0"}));
    ASSERT_TRUE(controller->helper()->isPreviewViewControllerPresented());
    EXPECT_EQ(controller->helper()->previewViewController()->advID(), "m0");
    EXPECT_EQ(pin->icon(), Helper::markerIconGreySelected());
    EXPECT_TRUE(uikit::UIScreenDriver(phone.window()).elementWithLabel("Flat m0 = ") ||
                uikit::UIScreenDriver(phone.window()).elementWithLabel("Flat m0"));

    // A tap beside all markers closes the card and gives the marker its unselected icon back.
    controller->mapViewDidTapAtCoordinate(*map, Helper::coordinatesForLausanne());
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(controller->helper()->isPreviewViewControllerPresented());
    EXPECT_EQ(pin->icon(), Helper::markerIconGrey());
}

TEST_F(ResultMapControllerTest, SelectingFromTheListAListingWithoutAMarkerLeavesNoCard) {
    // Stored but without a location and not among the results, so the map has no marker for it.
    auto stray = quelmodal::insertNewObject<quelmodal::QMDEItem>(*objects->managedObjectContext());
    stray->setAdvID("stray");
    QMAMapListSynchronizer::sharedInstance()->itemSelectedInList(stray, false, nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(controller->helper()->isPreviewViewControllerPresented());
    // Passes false for zooming in, yet the map must still go to the city zoom: below it the
    // listing would be hidden in a bubble and have no marker to select.
    QMAMapListSynchronizer::sharedInstance()->itemSelectedInList(items[1], false, nullptr);
    phone.clock().advance(maps::MapView::cameraAnimationDuration);
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(controller->helper()->isPreviewViewControllerPresented()) << "zoom-in NO still zooms and shows it";
    EXPECT_FLOAT_EQ(map->camera().zoom, QuelmoClusterRenderer::cityZoomLevel);
}

TEST_F(ResultMapControllerTest, TheResultPageEntriesCarryTheAreaTags) {
    auto parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*objects->managedObjectContext());
    // The middle area has no tag and must be left out without leaving an empty place between the
    // commas; the two others keep their order.
    parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
        std::make_shared<const quelmodal::QMDEGeoArea>("Lindmatt", "Lindmatt", "geo-canton-lindmatt",
                                                       quelmodal::GeoAreaType::canton),
        std::make_shared<const quelmodal::QMDEGeoArea>("Nowhere", "Nowhere", std::nullopt, quelmodal::GeoAreaType::place),
        std::make_shared<const quelmodal::QMDEGeoArea>("Lisora", "Lisora", "geo-city-lisora",
                                                       quelmodal::GeoAreaType::place)});
    // Hands over the search parameter the entries are made from, without moving the map.
    controller->configureWithItems(items, nullptr, parameter, false);
    // An entry that is already there is replaced ("old" becomes "srp"), and unrelated ones are
    // kept. For any other page, as in the second check, the entries come back unchanged.
    auto entries = controller->addAdditionalPageSpecificGtmTrackingParameters(
        quelmoapp::QMAGtmTrackingManagerUsage::resultList, {{"page_type", "old"}, {"kept", "1"}});
    EXPECT_EQ(entries, (quelmoapp::QMAGtmParameters{{"page_type", "srp"},
                                                    {"search_term_geo", "geo-canton-lindmatt,geo-city-lisora"},
                                                    {"kept", "1"}}));
    EXPECT_EQ(controller->addAdditionalPageSpecificGtmTrackingParameters(quelmoapp::QMAGtmTrackingManagerUsage::detailPage,
                                                                         {{"kept", "1"}}),
              (quelmoapp::QMAGtmParameters{{"kept", "1"}}));
}

}  // namespace

namespace {

/// The card in a window, over the local listing service.
class PreviewCardOverLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        service = started.value();
        objects = quelmodal::QMDServiceFactory::objectService();
        ASSERT_TRUE(objects && objects->managedObjectContext());
        // Started without a controller of its own; the cards are put straight into the window.
        ASSERT_TRUE(phone.start());
    }
    // Settles before stopping the service, so that work still under way can finish against it. The
    // service is missing if it failed to start.
    void TearDown() override {
        EXPECT_TRUE(uikit::settle());
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }
    // Asking for the view loads it, and that starts the lookup, so a fault in the service has to
    // be set before this call. The window receives only the view; the caller keeps the controller.
    std::shared_ptr<quelmoapp::QMAObjectPreviewViewController> showCard(const std::string& advId) {
        auto card = std::make_shared<quelmoapp::QMAObjectPreviewViewController>(advId, nullptr, nullptr, nullptr);
        card->view()->setFrame(uikit::CGRect(8, 600, 374, 112));
        phone.window()->addSubview(card->view());
        return card;
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<quelmodal::QMDObjectService> objects;
};

TEST_F(PreviewCardOverLoopback, AListingNotStoredComesFromTheServiceAndALateAnswerIsDropped) {
    auto card = showCard("3000000011");
    EXPECT_TRUE(card->activityIndicator()->isAnimating()) << "not stored: asked of the service";
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return card->item() != nullptr; }, 30));
    EXPECT_EQ(card->item()->advID(), "3000000011");
    EXPECT_FALSE(card->addressLabel()->text().value_or("").empty());
    EXPECT_FALSE(card->priceValueLabel()->text().value_or("").empty());

    quelmo::test::ListingServiceFault hold;
    // The answer is held back at the service until released, which lets the card move on to
    // another listing in between.
    hold.route = "listings/listings";
    hold.delayUntilReleased = true;
    ASSERT_TRUE(service->setFault(hold).ok());
    card->loadItem("3000000021", nullptr, nullptr, nullptr);
    // Waits until the request has reached the service. Without this the card could change before
    // anything was asked, and there would be no late answer to drop.
    ASSERT_TRUE(service->waitUntilHeld(1).ok());
    auto stored = quelmodal::insertNewObject<quelmodal::QMDEItem>(*objects->managedObjectContext());
    stored->setAdvID("stored-1");
    stored->setStreet("Seestrasse 1");
    // A stored listing appears at once, while the request for the earlier one is still open.
    card->loadItem("stored-1", nullptr, nullptr, nullptr);
    EXPECT_EQ(card->item(), stored);
    ASSERT_TRUE(service->release().ok());
    // The late answer is stored by the mapper once it arrives; the card keeps what it shows.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return quelmodal::ListingStore(objects->managedObjectContext()).listingWithID("3000000021") != nullptr; },
        30));
    // Only after the late listing is in the store is it certain that its answer has been handled;
    // checking the card sooner would pass without testing anything.
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(card->item(), stored);
    EXPECT_EQ(card->advID(), "stored-1");
}

TEST_F(PreviewCardOverLoopback, AFailedAnswerLeavesTheResetCard) {
    quelmo::test::ListingServiceFault broken;
    // Every request to this route is answered with status 500, so the card gets an error instead
    // of a listing.
    broken.route = "listings/listings";
    broken.status = 500;
    ASSERT_TRUE(service->setFault(broken).ok());
    auto card = showCard("3000000031");
    // The indicator stopping is the only sign that a failed request is over, as no item will
    // appear.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !card->activityIndicator()->isAnimating(); }, 30));
    // After the failure the card stays empty: no item, no address, and the placeholder image
    // instead of a picture.
    EXPECT_FALSE(card->item());
    EXPECT_EQ(card->addressLabel()->text().value_or(""), "");
    EXPECT_EQ(card->imageView()->image(), uikit::UIImage::named("NoImageSmall"));
}

}  // namespace
