#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Platform/SDKs/Maps/Tests/MapTestSupport.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"

namespace {

using namespace maps;
using maps::test::MapTest;

using MapCameraMoves = MapTest;
using MapTaps = MapTest;
using MapDrawing = MapTest;

TEST_F(MapCameraMoves, CodeMovesAreNoGesturesAndComeToRestOnTheNextTurn) {
    map->setCamera(CameraPosition::camera({46.5, 6.6}, 14));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willMove"}));
    ASSERT_EQ(delegate->changes.size(), 1u);
    EXPECT_EQ(map->camera().zoom, 14);
    clock->advance(0);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willMove", "idle"}));

    delegate->calls.clear();
    const Coordinate before = map->camera().target;
    map->panBy(100, 0);
    map->panBy(100, 0);
    clock->advance(0);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willMove gesture", "willMove gesture", "idle"}))
        << "one idle when the movement ends";
    EXPECT_LT(map->camera().target.longitude, before.longitude) << "dragging right shows what lies west";
    EXPECT_NEAR(map->projection().pointForCoordinate(before).x, 200 + 200, 1e-6);
}

TEST_F(MapCameraMoves, AnimatedUpdatesStepOnTheClockAndANewMoveSupersedesThem) {
    map->animateToZoom(16);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willMove"}));
    clock->advance(MapView::cameraAnimationDuration / 2);
    EXPECT_GT(map->camera().zoom, 12);
    EXPECT_LT(map->camera().zoom, 16);
    clock->advance(MapView::cameraAnimationDuration / 2);
    EXPECT_EQ(map->camera().zoom, 16);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willMove", "idle"}));

    delegate->calls.clear();
    map->animateToLocation({46.0, 7.0});
    clock->advance(MapView::cameraAnimationDuration / 3);
    map->setCamera(CameraPosition::camera({47, 8}, 10));
    clock->advance(MapView::cameraAnimationDuration);
    EXPECT_EQ(map->camera().target, (Coordinate{47, 8})) << "the animation gave way";
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willMove", "willMove", "idle"}));
}

TEST_F(MapCameraMoves, ZoomLimitsTargetBoundsAndFittedCamerasHold) {
    map->setMinZoom(19.5f, 12);
    EXPECT_EQ(map->minZoom(), 12);
    EXPECT_EQ(map->maxZoom(), 19.5f);
    map->moveCamera(CameraUpdate::zoomTo(25));
    EXPECT_EQ(map->camera().zoom, 19.5f);
    map->moveCamera(CameraUpdate::zoomTo(3));
    EXPECT_EQ(map->camera().zoom, 12);

    map->setCameraTargetBounds(CoordinateBounds({45.8, 5.9}, {47.8, 10.5}));
    map->setCamera(CameraPosition::camera({52, 13}, 13));
    EXPECT_EQ(map->camera().target, (Coordinate{47.8, 10.5}));

    map->setPadding({50, 50, 50, 50});
    const CoordinateBounds bounds({46.9, 7.4}, {46.96, 7.5});
    auto withPadding = map->cameraForBounds(bounds, {});
    auto byHand = cameraFittingBounds(bounds, {50, 50, 50, 50}, {400, 600}, 12, 19.5f);
    ASSERT_TRUE(withPadding && byHand);
    EXPECT_EQ(*withPadding, *byHand);
    map->moveCamera(CameraUpdate::fitBounds(bounds, {}));
    EXPECT_EQ(map->camera(), *byHand);
}

TEST_F(MapTaps, AMarkerTapAsksTheDelegateWhichMaySkipTheDefault) {
    auto marker = Marker::markerWithPosition(map->camera().target);
    marker->setTitle("home");
    marker->setMap(map);
    EXPECT_EQ(map->markers().size(), 1u);
    delegate->handlesMarkerTaps = true;
    map->tapAtPoint({200, 290});  // inside the pin above the position
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tapMarker home"}));
    EXPECT_FALSE(map->selectedMarker()) << "handled: no default selection";

    delegate->calls.clear();
    delegate->handlesMarkerTaps = false;
    map->tapAtPoint({200, 290});
    EXPECT_EQ(map->selectedMarker(), marker);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tapMarker home", "willMove"})) << "the default centres it";

    delegate->calls.clear();
    map->tapAtPoint({50, 500});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tapMap"}));
    ASSERT_TRUE(delegate->tapped);
    const Coordinate expected = map->projection().coordinateForPoint({50, 500});
    EXPECT_NEAR(delegate->tapped->latitude, expected.latitude, 1e-12);
    EXPECT_FALSE(map->selectedMarker());

    marker->setTappable(false);
    delegate->calls.clear();
    map->tapAtPoint({200, 290});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tapMap"}));
    marker->setMap(nullptr);
    EXPECT_TRUE(map->markers().empty());
    clock->advance(MapView::cameraAnimationDuration);
}

TEST_F(MapDrawing, MarkersAndShapesAreDrawnThroughTheProjection) {
    Path square;
    const Projection projection = map->projection();
    for (CGPoint corner : {CGPoint{40, 40}, CGPoint{140, 40}, CGPoint{140, 140}, CGPoint{40, 140}})
        square.addCoordinate(projection.coordinateForPoint(corner));
    auto polygon = Polygon::polygonWithPath(square);
    polygon->setFillColor(uikit::UIColor(0, 0, 1, 1));
    polygon->setStrokeWidth(0);
    polygon->setMap(map);
    Path line;
    line.addCoordinate(projection.coordinateForPoint({20, 400}));
    line.addCoordinate(projection.coordinateForPoint({380, 400}));
    auto polyline = Polyline::polylineWithPath(line);
    polyline->setStrokeColor(uikit::UIColor(0, 1, 0, 1));
    polyline->setStrokeWidth(6);
    polyline->setMap(map);
    auto marker = Marker::markerWithPosition(projection.coordinateForPoint({300, 200}));
    marker->setMap(map);

    uikit::UIGraphicsBeginImageContextWithOptions({400, 600}, true, 1);
    map->draw(map->bounds());
    auto image = uikit::UIGraphicsGetImageFromCurrentImageContext();
    uikit::UIGraphicsEndImageContext();
    ASSERT_TRUE(image);
    auto pixel = [&](std::size_t x, std::size_t y) {
        auto p = image->pixel(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(90, 90), (std::vector<int>{0, 0, 255})) << "inside the polygon";
    EXPECT_EQ(pixel(200, 400), (std::vector<int>{0, 255, 0})) << "on the polyline";
    EXPECT_GT(pixel(293, 177)[0], 180) << "the pin's red head above its position";
    EXPECT_LT(pixel(293, 177)[1], 100);
    const auto background = pixel(250, 520);
    EXPECT_GT(background[0], 200) << "the map's light ground";
    EXPECT_NE(pixel(90, 90), pixel(250, 520));
}

TEST_F(MapDrawing, AStyleColoursTheGroundAndTheGraticuleOfTheNormalMapOnly) {
    auto style = MapStyle::styleWithJSONString(R"([
        {"featureType": "water", "elementType": "geometry", "stylers": [{"color": "#0000ff"}]},
        {"elementType": "geometry", "stylers": [{"visibility": "on"}, {"color": "#1D2430"}]},
        {"elementType": "labels.text.fill", "stylers": [{"color": "#ffffff"}]},
        {"featureType": "road", "elementType": "geometry", "stylers": [{"color": "#38414e"}]},
        {"featureType": "poi", "elementType": "geometry", "stylers": [{"color": "not a colour"}]}])");
    ASSERT_TRUE(style.ok());
    ASSERT_TRUE(style.value()->geometryColor());
    EXPECT_EQ(*style.value()->geometryColor(), (coregraphics::CGColor{0x1d / 255.0, 0x24 / 255.0, 0x30 / 255.0, 1}));
    ASSERT_TRUE(style.value()->roadColor());
    EXPECT_EQ(*style.value()->roadColor(), (coregraphics::CGColor{0x38 / 255.0, 0x41 / 255.0, 0x4e / 255.0, 1}));

    auto groundOf = [&](MapViewType type) {
        map->setMapType(type);
        uikit::UIGraphicsBeginImageContextWithOptions({400, 600}, true, 1);
        map->draw(map->bounds());
        auto image = uikit::UIGraphicsGetImageFromCurrentImageContext();
        uikit::UIGraphicsEndImageContext();
        // The ground is the colour most of the map shows; graticule lines are thin.
        std::map<std::vector<int>, int> counts;
        for (std::size_t y = 5; y < 600; y += 10)
            for (std::size_t x = 5; x < 400; x += 10) {
                auto p = image->pixel(x, y);
                ++counts[{p[0], p[1], p[2]}];
            }
        std::vector<int> ground;
        int most = 0;
        for (const auto& [colour, count] : counts)
            if (count > most) std::tie(ground, most) = std::tie(colour, count);
        return ground;
    };
    const auto light = groundOf(MapViewType::normal);
    map->setMapStyle(style.value());
    EXPECT_EQ(groundOf(MapViewType::normal), (std::vector<int>{0x1d, 0x24, 0x30})) << "the style's ground";
    EXPECT_NE(groundOf(MapViewType::satellite), (std::vector<int>{0x1d, 0x24, 0x30})) << "imagery keeps its colours";
    map->setMapType(MapViewType::normal);
    map->setMapStyle(nullptr);
    EXPECT_EQ(groundOf(MapViewType::normal), light);
}

TEST(MapServices, TakesOneNonEmptyKeyOnce) {
    EXPECT_FALSE(MapServices::hasAPIKey());
    EXPECT_FALSE(MapServices::provideAPIKey(""));
    EXPECT_TRUE(MapServices::provideAPIKey("k-0123456789abcdefghijklmnopqrstuvwxyz"));
    EXPECT_FALSE(MapServices::provideAPIKey("another"));
    EXPECT_TRUE(MapServices::hasAPIKey());
}

TEST(MapStyle, AStyleIsAJSONArrayOfRules) {
    auto style = MapStyle::styleWithJSONString(R"([{"elementType": "geometry", "stylers": [{"color": "#242f3e"}]}])");
    ASSERT_TRUE(style.ok());
    EXPECT_EQ(style.value()->ruleCount(), 1u);
    EXPECT_FALSE(MapStyle::styleWithJSONString(R"({"elementType": "geometry"})").ok());
    EXPECT_FALSE(MapStyle::styleWithJSONString("[1]").ok());
    EXPECT_FALSE(MapStyle::styleWithJSONString("[{").ok());
    const auto path = std::filesystem::path(quelmo::test::testHome()) / "MapDarkStyle.json";
    std::ofstream(path) << R"([{"featureType": "water", "stylers": [{"color": "#000000"}]}])";
    auto fromFile = MapStyle::styleWithContentsOfFileURL(*foundation::URL::create("file://" + path.string()));
    ASSERT_TRUE(fromFile.ok()) << fromFile.error()->localizedDescription();
    EXPECT_FALSE(MapStyle::styleWithContentsOfFileURL(*foundation::URL::create("file:///no/such/style.json")).ok());
}

}  // namespace

namespace {

using namespace maps;
using maps::test::MapTest;

using MapAccessibility = MapTest;
using MapTouches = MapTest;

TEST_F(MapAccessibility, TheMapItsShownMarkersAndShapesAreElementsAndAMarkerIsTappedThroughTheMap) {
    const Projection projection = map->projection();
    auto pin = Marker::markerWithPosition(projection.coordinateForPoint({100, 200}));
    pin->setTitle("Flat in Belasco");
    pin->setMap(map);
    auto bubble = Marker::markerWithPosition(projection.coordinateForPoint({250, 400}));
    auto label = std::make_shared<uikit::UILabel>(CGRect(0, 0, 42, 42));
    label->setText("10+");
    bubble->setIconView(label);
    bubble->setGroundAnchor({0.5, 0.5});
    bubble->setMap(map);
    auto away = Marker::markerWithPosition(projection.coordinateForPoint({1000, 200}));
    away->setTitle("far away");
    away->setMap(map);
    Path square;
    for (CGPoint corner : {CGPoint{40, 40}, CGPoint{140, 40}, CGPoint{140, 140}})
        square.addCoordinate(projection.coordinateForPoint(corner));
    Polygon::polygonWithPath(square)->setMap(map);
    map->setSelectedMarker(pin);

    auto elements = uikit::UIScreenDriver(window).snapshot();
    std::vector<std::string> labels;
    for (const auto& e : elements) labels.push_back(e.label.value_or("?"));
    EXPECT_EQ(labels, (std::vector<std::string>{"Map", "Flat in Belasco", "10+", "Polygon"}))
        << "the map first, markers off the view left out, shapes last";
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_TRUE(elements[0].hasTrait(uikit::UIAccessibilityTraitAllowsDirectInteraction));
    EXPECT_TRUE(elements[1].hasTrait(uikit::UIAccessibilityTraitButton));
    EXPECT_TRUE(elements[1].hasTrait(uikit::UIAccessibilityTraitSelected));
    EXPECT_FALSE(elements[2].hasTrait(uikit::UIAccessibilityTraitSelected));
    EXPECT_FALSE(elements[3].hasTrait(uikit::UIAccessibilityTraitButton)) << "shapes are not interactive";
    EXPECT_NEAR(elements[2].frame.midX(), 250, 1e-6);
    EXPECT_NEAR(elements[2].frame.midY(), 400, 1e-6);
    EXPECT_NEAR(elements[3].frame.minX(), 38, 1e-6);
    EXPECT_NEAR(elements[3].frame.maxY(), 142, 1e-6);

    delegate->handlesMarkerTaps = true;
    label->setText("");
    bubble->setTitle("group");
    auto group = uikit::UIScreenDriver(window).elementWithLabel("group");
    ASSERT_TRUE(group) << "a bubble without text falls back to the marker's title";
    EXPECT_TRUE(uikit::UIScreenDriver(window).tap(*group));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tapMarker group"}));
}

TEST_F(MapAccessibility, AViewLaidOverTheMapIsListedAfterItsMarkersAndTakesTheTap) {
    auto pin = Marker::markerWithPosition(map->projection().coordinateForPoint({100, 200}));
    pin->setTitle("Flat in Belasco");
    pin->setMap(map);
    auto card = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    card->setTitle("Add to watchlist", uikit::UIControlStateNormal);
    card->setFrame(CGRect(20, 500, 200, 44));
    map->addSubview(card);

    auto elements = uikit::UIScreenDriver(window).snapshot();
    std::vector<std::string> labels;
    for (const auto& e : elements) labels.push_back(e.label.value_or("?"));
    EXPECT_EQ(labels, (std::vector<std::string>{"Map", "Flat in Belasco", "Add to watchlist"}));
    auto button = uikit::UIScreenDriver(window).elementWithLabel("Add to watchlist");
    ASSERT_TRUE(button);
    EXPECT_EQ(uikit::UIEventDriver(window).tapAtPoint({button->frame.midX(), button->frame.midY()}), card)
        << "the card, not the map, takes the touch";
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(MapTouches, AFingerTapsDragsWithoutRestingUntilItLiftsAndTwoPinch) {
    uikit::UIEventDriver touches(window);
    auto marker = Marker::markerWithPosition(map->camera().target);
    marker->setTitle("home");
    marker->setMap(map);
    delegate->handlesMarkerTaps = true;
    touches.tapAtPoint({200, 290});
    touches.tapAtPoint({60, 500});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tapMarker home", "tapMap"}));
    ASSERT_TRUE(delegate->tapped);
    EXPECT_NEAR(delegate->tapped->longitude, map->projection().coordinateForPoint({60, 500}).longitude, 1e-9);

    delegate->calls.clear();
    const Coordinate before = map->camera().target;
    touches.touchDown({{100, 300}});
    touches.touchMove({{105, 300}});
    EXPECT_TRUE(delegate->calls.empty()) << "within the slop the finger may still tap";
    for (CGFloat x : {150.0, 200.0, 250.0}) {
        touches.touchMove({{x, 300}});
        uikit::UIEventDriver::wait(0.05);
    }
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "idle"), 0) << "no rest while the finger is down";
    touches.touchUp();
    clock->advance(0);
    EXPECT_EQ(delegate->calls.back(), "idle");
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "idle"), 1);
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "tapMap"), 0) << "a drag is no tap";
    EXPECT_NEAR(map->projection().pointForCoordinate(before).x, 200 + 150, 1e-6) << "the world moved with the finger";

    const float zoom = map->camera().zoom;
    touches.pinch({200, 300}, 50, 200);
    clock->advance(0);
    EXPECT_NEAR(map->camera().zoom, zoom + 2, 1e-4) << "four times the distance is two zoom levels";
}

}  // namespace
