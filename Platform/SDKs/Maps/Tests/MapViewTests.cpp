#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/SDKs/Maps/Tests/MapTestSupport.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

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
