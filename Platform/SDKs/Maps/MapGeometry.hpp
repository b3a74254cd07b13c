#pragma once
// The geometry of the map: a Web-Mercator world of 256 × 2^zoom points, the
// camera (target, zoom, bearing and viewing angle, which stay 0 here),
// coordinate bounds, the projection of one camera onto a view's bounds, paths
// with their encoded text form (five decimals, latitude first) and the
// great-circle distance.

#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGGeometry.hpp"
#include "Platform/CoreLocation/CLLocation.hpp"

namespace maps {

using Coordinate = corelocation::CLLocationCoordinate2D;
using coregraphics::CGFloat;
using coregraphics::CGPoint;
using coregraphics::CGRect;
using coregraphics::CGSize;

/// Points of the whole world at zoom 0.
inline constexpr double worldPointsAtZoomZero = 256;
/// Web Mercator covers latitudes up to this.
inline constexpr double mercatorLatitudeLimit = 85.05112878;
/// The sphere of the great-circle distance, in metres.
inline constexpr double earthRadiusMetres = 6371009;

struct CameraPosition {
    Coordinate target{0, 0};
    float zoom = 0;
    double bearing = 0;
    double viewingAngle = 0;

    static CameraPosition camera(Coordinate target, float zoom) { return {target, zoom, 0, 0}; }
    bool operator==(const CameraPosition&) const = default;
};

/// The world point (at zoom 0, 0…256 on both axes, y growing southwards) of a coordinate.
CGPoint worldPointForCoordinate(Coordinate coordinate);
Coordinate coordinateForWorldPoint(CGPoint point);

struct VisibleRegion {
    Coordinate nearLeft, nearRight, farLeft, farRight;
};

class CoordinateBounds {
public:
    /// Invalid (empty) bounds.
    CoordinateBounds() = default;
    /// The smallest bounds holding both corners.
    CoordinateBounds(Coordinate a, Coordinate b);
    explicit CoordinateBounds(const VisibleRegion& region);

    bool isValid() const { return valid_; }
    Coordinate northEast() const { return northEast_; }
    Coordinate southWest() const { return southWest_; }
    CoordinateBounds includingCoordinate(Coordinate coordinate) const;
    bool containsCoordinate(Coordinate coordinate) const;

private:
    Coordinate northEast_{0, 0}, southWest_{0, 0};
    bool valid_ = false;
};

using EdgeInsets = coregraphics::UIEdgeInsets;

/// A camera seen in a view of the given size: points are in the view's bounds.
class Projection {
public:
    Projection(CameraPosition camera, CGSize viewSize) : camera_(camera), viewSize_(viewSize) {}

    CGPoint pointForCoordinate(Coordinate coordinate) const;
    Coordinate coordinateForPoint(CGPoint point) const;
    VisibleRegion visibleRegion() const;
    bool containsCoordinate(Coordinate coordinate) const;
    /// Points per zoom-0 world point.
    double scale() const;

private:
    CameraPosition camera_;
    CGSize viewSize_;
};

/// The camera that shows `bounds` as large as fits inside `viewSize` less
/// `insets`, zoom clamped to [minZoom, maxZoom]; none for invalid bounds or no room.
std::optional<CameraPosition> cameraFittingBounds(const CoordinateBounds& bounds, EdgeInsets insets, CGSize viewSize,
                                                  float minZoom, float maxZoom);

class Path {
public:
    Path() = default;
    explicit Path(std::vector<Coordinate> coordinates) : coordinates_(std::move(coordinates)) {}
    /// The path of an encoded text; none when the text is malformed.
    static std::optional<Path> pathFromEncodedPath(std::string_view encoded);

    std::size_t count() const { return coordinates_.size(); }
    Coordinate coordinateAtIndex(std::size_t index) const { return coordinates_.at(index); }
    const std::vector<Coordinate>& coordinates() const { return coordinates_; }
    std::string encodedPath() const;

    void addCoordinate(Coordinate coordinate) { coordinates_.push_back(coordinate); }
    void addLatitudeLongitude(double latitude, double longitude) { coordinates_.push_back({latitude, longitude}); }
    void removeAllCoordinates() { coordinates_.clear(); }

    bool operator==(const Path&) const = default;

private:
    std::vector<Coordinate> coordinates_;
};

/// The great-circle distance in metres.
double greatCircleDistance(Coordinate from, Coordinate to);

}  // namespace maps
