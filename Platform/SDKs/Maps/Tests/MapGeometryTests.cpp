#include <gtest/gtest.h>

#include <cmath>

#include "Platform/SDKs/Maps/MapGeometry.hpp"

namespace {

using namespace maps;

constexpr double testPi = 3.14159265358979323846;

// Web Mercator written out for the tests: zoom-0 world points of 256 per side.
CGPoint handMercator(double latitude, double longitude) {
    const double phi = latitude * testPi / 180;
    return {(longitude + 180) / 360 * 256, (1 - std::log(std::tan(testPi / 4 + phi / 2)) / testPi) / 2 * 256};
}

TEST(MapProjection, CoordinatesRoundTripThroughPointsAtSeveralZooms) {
    const Coordinate places[] = {{46.95, 7.45}, {44.5, -29.1}, {-33.9, 151.2}, {0, 0}, {60.1, -179.5}};
    for (float zoom : {2.0f, 7.5f, 12.0f, 16.0f, 19.5f}) {
        const Projection projection(CameraPosition::camera({46.9, 7.4}, zoom), {390, 844});
        const CGPoint centre = projection.pointForCoordinate({46.9, 7.4});
        EXPECT_NEAR(centre.x, 195, 1e-9);
        EXPECT_NEAR(centre.y, 422, 1e-9);
        for (const auto& place : places) {
            const CGPoint point = projection.pointForCoordinate(place);
            const Coordinate back = projection.coordinateForPoint(point);
            EXPECT_NEAR(back.latitude, place.latitude, 1e-9) << zoom;
            EXPECT_NEAR(back.longitude, place.longitude, 1e-9) << zoom;
        }
        // One point right of the centre is 1/(256·2^zoom) of the world's width further east.
        const Coordinate east = projection.coordinateForPoint({196, 422});
        EXPECT_NEAR(east.longitude - 7.4, 360.0 / (256 * std::pow(2.0, zoom)), 1e-9);
        const CGPoint hand = handMercator(45.0, 10.0), ours = worldPointForCoordinate({45.0, 10.0});
        EXPECT_NEAR(hand.x, ours.x, 1e-9);
        EXPECT_NEAR(hand.y, ours.y, 1e-9);
    }
}

TEST(MapProjection, TheVisibleRegionIsTheViewsCorners) {
    const Projection projection(CameraPosition::camera({46.9, 7.4}, 12), {400, 600});
    const VisibleRegion region = projection.visibleRegion();
    const CGPoint farLeft = projection.pointForCoordinate(region.farLeft);
    const CGPoint nearRight = projection.pointForCoordinate(region.nearRight);
    EXPECT_NEAR(farLeft.x, 0, 1e-6);
    EXPECT_NEAR(farLeft.y, 0, 1e-6);
    EXPECT_NEAR(nearRight.x, 400, 1e-6);
    EXPECT_NEAR(nearRight.y, 600, 1e-6);
    const CoordinateBounds bounds(region);
    EXPECT_TRUE(bounds.containsCoordinate({46.9, 7.4}));
    EXPECT_GT(bounds.northEast().latitude, bounds.southWest().latitude);
}

TEST(MapCamera, FittingBoundsWithInsetsGivesTheHandComputedCamera) {
    const CoordinateBounds bounds({46.0, 7.0}, {46.5, 8.0});
    const EdgeInsets insets{100, 20, 40, 30};  // top, left, bottom, right
    auto camera = cameraFittingBounds(bounds, insets, {400, 600}, 2, 21);
    ASSERT_TRUE(camera);

    const CGPoint ne = handMercator(46.5, 8.0), sw = handMercator(46.0, 7.0);
    const double dx = ne.x - sw.x, dy = sw.y - ne.y;
    const double zoom = std::log2(std::min((400.0 - 20 - 30) / dx, (600.0 - 100 - 40) / dy));
    EXPECT_NEAR(camera->zoom, zoom, 1e-5);
    const double scale = std::pow(2.0, static_cast<double>(camera->zoom));
    // The bounds' centre sits at the centre of the inset rectangle: (20 + 350/2, 100 + 460/2).
    const double centreX = (ne.x + sw.x) / 2 - (20.0 - 30) / 2 / scale;
    const double centreY = (ne.y + sw.y) / 2 - (100.0 - 40) / 2 / scale;
    const CGPoint target = worldPointForCoordinate(camera->target);
    EXPECT_NEAR(target.x, centreX, 1e-9);
    EXPECT_NEAR(target.y, centreY, 1e-9);

    const Projection projection(*camera, {400, 600});
    const CGPoint pNE = projection.pointForCoordinate(bounds.northEast());
    const CGPoint pSW = projection.pointForCoordinate(bounds.southWest());
    EXPECT_NEAR(pSW.x, 20, 1e-3) << "the width is the tighter side: the bounds touch left and right";
    EXPECT_NEAR(pNE.x, 370, 1e-3);
    EXPECT_GE(pNE.y, 100 - 1e-6);
    EXPECT_LE(pSW.y, 560 + 1e-6);

    EXPECT_EQ(cameraFittingBounds(bounds, insets, {400, 600}, 2, 8)->zoom, 8) << "clamped to the range";
    EXPECT_FALSE(cameraFittingBounds(CoordinateBounds(), {}, {400, 600}, 2, 21));
    EXPECT_FALSE(cameraFittingBounds(bounds, EdgeInsets{0, 200, 0, 200}, {400, 600}, 2, 21)) << "no room";
    EXPECT_EQ(cameraFittingBounds(CoordinateBounds({46, 7}, {46, 7}), {}, {400, 600}, 2, 19.5f)->zoom, 19.5f)
        << "a point takes the closest zoom";
}

TEST(MapPath, EncodedFormRoundTripsAndRejectsMalformedText) {
    Path path;
    path.addLatitudeLongitude(38.5, -120.2);
    path.addLatitudeLongitude(40.7, -120.95);
    path.addLatitudeLongitude(43.252, -126.453);
    EXPECT_EQ(path.encodedPath(), "_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    auto decoded = Path::pathFromEncodedPath("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->count(), 3u);
    EXPECT_NEAR(decoded->coordinateAtIndex(2).latitude, 43.252, 1e-9);
    EXPECT_NEAR(decoded->coordinateAtIndex(2).longitude, -126.453, 1e-9);
    EXPECT_EQ(decoded->encodedPath(), path.encodedPath());
    EXPECT_TRUE(Path::pathFromEncodedPath("")->count() == 0);
    EXPECT_FALSE(Path::pathFromEncodedPath("_p~iF~ps|")) << "cut inside a value";
    EXPECT_FALSE(Path::pathFromEncodedPath("_p~iF")) << "a latitude without longitude";
    EXPECT_FALSE(Path::pathFromEncodedPath("_p~iF~ps U")) << "a byte out of range";
    EXPECT_FALSE(Path::pathFromEncodedPath(std::string(8, '~') + "?" + "?")) << "a value of more than 35 bits";
}

TEST(MapDistance, GreatCircleDistancesInMetres) {
    EXPECT_NEAR(greatCircleDistance({46, 7}, {47, 7}), earthRadiusMetres * testPi / 180, 1e-6);
    EXPECT_NEAR(greatCircleDistance({0, 0}, {0, 180}), earthRadiusMetres * testPi, 1e-6);
    EXPECT_EQ(greatCircleDistance({46.5, 6.6}, {46.5, 6.6}), 0);
    // 35 km east along a parallel is shorter in degrees than on the equator.
    EXPECT_NEAR(greatCircleDistance({47, 8}, {47, 8 + 35000 / (earthRadiusMetres * testPi / 180 * std::cos(47 * testPi / 180))}),
                35000, 10);
}

}  // namespace
