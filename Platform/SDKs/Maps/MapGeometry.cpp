/*
 * Converts between coordinates, Web-Mercator world points and view points, and builds bounds,
 * fitted cameras and encoded paths on top. World points at zoom 0 are the common ground:
 * Projection takes a coordinate to its world point, subtracts that of the camera's target, scales
 * by 2^zoom and moves the origin to the view's centre, and the way back undoes these steps in
 * reverse. cameraFittingBounds works in the same world points to find a zoom and target. Paths are
 * coded as differences between neighbouring coordinates in whole 1e-5 degrees, so a path can only
 * be read from its start.
 */
#include "Platform/SDKs/Maps/MapGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace maps {

namespace {

constexpr double mapPi = 3.14159265358979323846;

// At the poles the Mercator y runs off to infinity, so latitudes are held at the limit, where the
// world is a square.
double clampedMercatorLatitude(double latitude) {
    return std::clamp(latitude, -mercatorLatitudeLimit, mercatorLatitudeLimit);
}

// Appends one signed value in the encoded-path form.
void appendEncodedPathValue(std::string& text, long long value) {
    // The sign moves into the lowest bit so that small negative values stay short: 1 becomes 2,
    // and -1 becomes 1.
    unsigned long long bits = static_cast<unsigned long long>(value) << 1;
    if (value < 0) bits = ~bits;
    // Five bits go out at a time, lowest first, with 0x20 marking that more follow; adding 63
    // makes each a printable character. The value 100 becomes 200, which gives 8 with the mark (40
    // + 63, "g") and then 6 (69, "E").
    while (bits >= 0x20) {
        text.push_back(static_cast<char>((0x20 | (bits & 0x1f)) + 63));
        bits >>= 5;
    }
    text.push_back(static_cast<char>(bits + 63));
}

// Reads one signed value; none when the text ends inside it, holds a byte out
// of range, or runs past seven groups (35 bits: far beyond any degree value,
// and small enough that sums over a path cannot overflow).
std::optional<long long> readEncodedPathValue(std::string_view text, std::size_t& index) {
    unsigned long long result = 0;
    int shift = 0;
    while (true) {
        if (index >= text.size() || shift >= 35) return std::nullopt;
        const int byte = static_cast<unsigned char>(text[index++]) - 63;
        if (byte < 0 || byte > 63) return std::nullopt;
        result |= static_cast<unsigned long long>(byte & 0x1f) << shift;
        shift += 5;
        if (byte < 0x20) break;
    }
    // Undoes the sign folding: an odd result is negative, so 1 reads as ~0, which is -1.
    const long long value = (result & 1) ? ~static_cast<long long>(result >> 1) : static_cast<long long>(result >> 1);
    return value;
}

}  // namespace

// Coordinate 0, 0 lands at 128, 128. Longitude is neither clamped nor wrapped, so one past 180
// gets an x beyond 256.
CGPoint worldPointForCoordinate(Coordinate coordinate) {
    const double latitude = clampedMercatorLatitude(coordinate.latitude) * mapPi / 180;
    const double x = (coordinate.longitude + 180) / 360 * worldPointsAtZoomZero;
    const double y = (1 - std::log(std::tan(latitude) + 1 / std::cos(latitude)) / mapPi) / 2 * worldPointsAtZoomZero;
    return {x, y};
}

// The inverse of worldPointForCoordinate for latitudes within the limit. A y outside 0…256 still
// gives a latitude, between the limit and the pole.
Coordinate coordinateForWorldPoint(CGPoint point) {
    const double longitude = point.x / worldPointsAtZoomZero * 360 - 180;
    const double n = mapPi * (1 - 2 * point.y / worldPointsAtZoomZero);
    const double latitude = std::atan(std::sinh(n)) * 180 / mapPi;
    return {latitude, longitude};
}

// The corners may come in either order and on either diagonal, since each axis is sorted by
// itself. Longitudes are compared as plain numbers.
CoordinateBounds::CoordinateBounds(Coordinate a, Coordinate b)
    : northEast_{std::max(a.latitude, b.latitude), std::max(a.longitude, b.longitude)},
      southWest_{std::min(a.latitude, b.latitude), std::min(a.longitude, b.longitude)},
      valid_(true) {}

CoordinateBounds::CoordinateBounds(const VisibleRegion& region)
    : CoordinateBounds(CoordinateBounds(region.nearLeft, region.farRight)
                           .includingCoordinate(region.nearRight)
                           .includingCoordinate(region.farLeft)) {}

CoordinateBounds CoordinateBounds::includingCoordinate(Coordinate coordinate) const {
    // Empty bounds hold zeros as corners, so they must not be merged: the coordinate 0, 0 would be
    // drawn in. They become the bounds of that one point instead.
    if (!valid_) return CoordinateBounds(coordinate, coordinate);
    return CoordinateBounds(CoordinateBounds(northEast_, coordinate).northEast(),
                            CoordinateBounds(southWest_, coordinate).southWest());
}

bool CoordinateBounds::containsCoordinate(Coordinate coordinate) const {
    return valid_ && coordinate.latitude >= southWest_.latitude && coordinate.latitude <= northEast_.latitude &&
           coordinate.longitude >= southWest_.longitude && coordinate.longitude <= northEast_.longitude;
}

double Projection::scale() const { return std::pow(2.0, static_cast<double>(camera_.zoom)); }

// The camera's target always falls on the view's centre. At zoom 1 a coordinate one world point
// east of it shows 2 points to the right, at x 162 in a view 320 wide.
CGPoint Projection::pointForCoordinate(Coordinate coordinate) const {
    const CGPoint world = worldPointForCoordinate(coordinate);
    const CGPoint centre = worldPointForCoordinate(camera_.target);
    const double s = scale();
    return {(world.x - centre.x) * s + viewSize_.width / 2, (world.y - centre.y) * s + viewSize_.height / 2};
}

Coordinate Projection::coordinateForPoint(CGPoint point) const {
    const CGPoint centre = worldPointForCoordinate(camera_.target);
    const double s = scale();
    return coordinateForWorldPoint(
        {centre.x + (point.x - viewSize_.width / 2) / s, centre.y + (point.y - viewSize_.height / 2) / s});
}

// Near is the bottom edge of the view and far the top one, in the field order of VisibleRegion.
VisibleRegion Projection::visibleRegion() const {
    return {coordinateForPoint({0, viewSize_.height}), coordinateForPoint({viewSize_.width, viewSize_.height}),
            coordinateForPoint({0, 0}), coordinateForPoint({viewSize_.width, 0})};
}

bool Projection::containsCoordinate(Coordinate coordinate) const {
    const CGPoint point = pointForCoordinate(coordinate);
    return point.x >= 0 && point.y >= 0 && point.x <= viewSize_.width && point.y <= viewSize_.height;
}

std::optional<CameraPosition> cameraFittingBounds(const CoordinateBounds& bounds, EdgeInsets insets, CGSize viewSize,
                                                  float minZoom, float maxZoom) {
    if (!bounds.isValid()) return std::nullopt;
    const double width = viewSize.width - insets.left - insets.right;
    const double height = viewSize.height - insets.top - insets.bottom;
    if (width <= 0 || height <= 0) return std::nullopt;
    const CGPoint ne = worldPointForCoordinate(bounds.northEast());
    const CGPoint sw = worldPointForCoordinate(bounds.southWest());
    // World y grows southwards, so the height is south minus north to come out positive.
    const double dx = ne.x - sw.x, dy = sw.y - ne.y;
    double zoom = maxZoom;
    if (dx > 0 || dy > 0) {
        // The tighter axis decides. 512 points of width for 64 world points is a factor of 8,
        // which is zoom 3. An axis without extent gives infinity and leaves the choice to the
        // other; with neither, the single point is shown at maxZoom.
        const double fit = std::min(dx > 0 ? width / dx : INFINITY, dy > 0 ? height / dy : INFINITY);
        zoom = std::log2(fit);
    }
    const float clamped = std::clamp(static_cast<float>(zoom), minZoom, maxZoom);
    const double s = std::pow(2.0, static_cast<double>(clamped));
    // The bounds' centre lands at the centre of the inset rectangle.
    const CGPoint middle{(ne.x + sw.x) / 2, (ne.y + sw.y) / 2};
    // Uses the scale after clamping, since the insets are in view points. With 100 more on the
    // left than on the right the target moves 50 points west, which puts the middle 50 points
    // right of the view's centre.
    const double shiftX = (insets.left - insets.right) / 2 / s, shiftY = (insets.top - insets.bottom) / 2 / s;
    return CameraPosition::camera(coordinateForWorldPoint({middle.x - shiftX, middle.y - shiftY}), clamped);
}

std::optional<Path> Path::pathFromEncodedPath(std::string_view encoded) {
    Path path;
    std::size_t index = 0;
    // Sums stay whole numbers and are scaled once per coordinate, so no rounding error builds up
    // along the path. An empty text gives an empty path, not none.
    long long latitude = 0, longitude = 0;
    while (index < encoded.size()) {
        auto dLatitude = readEncodedPathValue(encoded, index);
        if (!dLatitude) return std::nullopt;
        auto dLongitude = readEncodedPathValue(encoded, index);
        if (!dLongitude) return std::nullopt;
        latitude += *dLatitude;
        longitude += *dLongitude;
        path.addLatitudeLongitude(static_cast<double>(latitude) * 1e-5, static_cast<double>(longitude) * 1e-5);
    }
    return path;
}

std::string Path::encodedPath() const {
    std::string text;
    long long previousLatitude = 0, previousLongitude = 0;
    for (const auto& coordinate : coordinates_) {
        // Rounds each coordinate before taking the difference, so errors do not add up: 1.4 and
        // 2.8 units become 1 and 3, written as 1 and 2, and the reader gets back to 3.
        const long long latitude = std::llround(coordinate.latitude * 1e5);
        const long long longitude = std::llround(coordinate.longitude * 1e5);
        appendEncodedPathValue(text, latitude - previousLatitude);
        appendEncodedPathValue(text, longitude - previousLongitude);
        previousLatitude = latitude;
        previousLongitude = longitude;
    }
    return text;
}

double greatCircleDistance(Coordinate from, Coordinate to) {
    const double radians = mapPi / 180;
    const double dLatitude = (to.latitude - from.latitude) * radians;
    const double dLongitude = (to.longitude - from.longitude) * radians;
    // The haversine formula, which stays accurate for points close together. Rounding can lift the
    // root just above 1 for opposite points, where asin would give NaN, hence the min. One degree
    // of latitude comes to about 111,195 metres.
    const double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
                     std::cos(from.latitude * radians) * std::cos(to.latitude * radians) * std::sin(dLongitude / 2) *
                         std::sin(dLongitude / 2);
    return 2 * earthRadiusMetres * std::asin(std::min(1.0, std::sqrt(a)));
}

}  // namespace maps
