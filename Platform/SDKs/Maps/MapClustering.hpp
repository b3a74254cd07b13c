#pragma once
// Marker clustering on a map view: an algorithm groups items by distance in
// points at a zoom, an icon generator draws a bubble per size bucket, and a
// renderer puts a marker per cluster, or the items' own markers, on the map,
// asking shouldRenderAsCluster for each cluster at the map's zoom. The manager
// stands between the map and the application's map delegate, regrouping
// whenever the camera comes to rest at another zoom. Main thread only.

#include <cstddef>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/SDKs/Maps/MapView.hpp"

namespace maps {

class Cluster {
public:
    virtual ~Cluster() = default;
    virtual Coordinate position() const = 0;
    virtual std::size_t count() const = 0;
    virtual const std::vector<std::shared_ptr<ClusterItem>>& items() const = 0;
};

/// A cluster fixed at its position (its first item's).
class StaticCluster final : public Cluster {
public:
    explicit StaticCluster(Coordinate position) : position_(position) {}
    Coordinate position() const override { return position_; }
    std::size_t count() const override { return items_.size(); }
    const std::vector<std::shared_ptr<ClusterItem>>& items() const override { return items_; }
    void addItem(std::shared_ptr<ClusterItem> item) { items_.push_back(std::move(item)); }
    void removeItem(const ClusterItem* item);

private:
    Coordinate position_;
    std::vector<std::shared_ptr<ClusterItem>> items_;
};

class ClusterAlgorithm {
public:
    virtual ~ClusterAlgorithm() = default;
    virtual void addItems(const std::vector<std::shared_ptr<ClusterItem>>& items) = 0;
    virtual void removeItem(const std::shared_ptr<ClusterItem>& item) = 0;
    virtual void clearItems() = 0;
    virtual std::vector<std::shared_ptr<Cluster>> clustersAtZoom(float zoom) const = 0;
};

/// Each not yet grouped item, in the order added, gathers the items inside the
/// square of side `clusterDistancePoints` around it at that zoom; an item that
/// lies in several squares joins the nearest centre.
class NonHierarchicalDistanceBasedAlgorithm final : public ClusterAlgorithm {
public:
    explicit NonHierarchicalDistanceBasedAlgorithm(CGFloat clusterDistancePoints = 100)
        : clusterDistancePoints_(clusterDistancePoints) {}
    CGFloat clusterDistancePoints() const { return clusterDistancePoints_; }

    void addItems(const std::vector<std::shared_ptr<ClusterItem>>& items) override;
    void removeItem(const std::shared_ptr<ClusterItem>& item) override;
    void clearItems() override { items_.clear(); }
    std::vector<std::shared_ptr<Cluster>> clustersAtZoom(float zoom) const override;

private:
    CGFloat clusterDistancePoints_;
    std::vector<std::shared_ptr<ClusterItem>> items_;
};

class ClusterIconGenerator {
public:
    virtual ~ClusterIconGenerator() = default;
    virtual uikit::UIImagePtr iconForSize(std::size_t size) = 0;
};

/// Round bubbles: below the first bucket the count itself, from a bucket on
/// its value and "+" (10, 50, … give "10+", "50+"), in the bucket's colour.
class DefaultClusterIconGenerator final : public ClusterIconGenerator {
public:
    DefaultClusterIconGenerator();
    /// Buckets in ascending order, one colour each (the first for sizes below the first bucket).
    DefaultClusterIconGenerator(std::vector<std::size_t> buckets, std::vector<uikit::UIColor> backgroundColors);

    uikit::UIImagePtr iconForSize(std::size_t size) override;
    std::string labelForSize(std::size_t size) const;
    /// The bucket a size falls in, none below the first.
    std::optional<std::size_t> bucketIndexForSize(std::size_t size) const;
    uikit::UIColor colorForSize(std::size_t size) const;

private:
    std::vector<std::size_t> buckets_;
    std::vector<uikit::UIColor> colors_;
    std::map<std::string, uikit::UIImagePtr> cache_;
};

class ClusterRenderer;

class ClusterRendererDelegate {
public:
    virtual ~ClusterRendererDelegate() = default;
    /// Before a marker goes on the map; its user data is the cluster's object for a cluster marker.
    virtual void rendererWillRenderMarker(ClusterRenderer&, const std::shared_ptr<Marker>&) {}
};

class ClusterRenderer {
public:
    virtual ~ClusterRenderer() = default;
    virtual void renderClusters(const std::vector<std::shared_ptr<Cluster>>& clusters) = 0;
};

class DefaultClusterRenderer : public ClusterRenderer {
public:
    DefaultClusterRenderer(std::shared_ptr<MapView> map, std::shared_ptr<ClusterIconGenerator> iconGenerator);

    /// Clusters of at least `minimumClusterSize` items below `maximumClusterZoom`.
    virtual bool shouldRenderAsCluster(const Cluster& cluster, float zoom) const;
    void renderClusters(const std::vector<std::shared_ptr<Cluster>>& clusters) override;

    void setDelegate(std::weak_ptr<ClusterRendererDelegate> delegate) { delegate_ = std::move(delegate); }
    std::size_t minimumClusterSize() const { return minimumClusterSize_; }
    void setMinimumClusterSize(std::size_t size) { minimumClusterSize_ = size; }
    float maximumClusterZoom() const { return maximumClusterZoom_; }
    void setMaximumClusterZoom(float zoom) { maximumClusterZoom_ = zoom; }
    /// The markers the last rendering put on the map.
    const std::vector<std::shared_ptr<Marker>>& markers() const { return markers_; }
    /// Takes them off.
    void clear();

private:
    std::weak_ptr<MapView> map_;
    std::shared_ptr<ClusterIconGenerator> iconGenerator_;
    std::weak_ptr<ClusterRendererDelegate> delegate_;
    std::size_t minimumClusterSize_ = 4;
    float maximumClusterZoom_ = 20;
    std::vector<std::shared_ptr<Marker>> markers_;
};

class ClusterManager : public MapViewDelegate, public std::enable_shared_from_this<ClusterManager> {
public:
    /// Becomes the map's delegate; hold the manager for as long as the map clusters.
    static std::shared_ptr<ClusterManager> create(const std::shared_ptr<MapView>& map,
                                                  std::shared_ptr<ClusterAlgorithm> algorithm,
                                                  std::shared_ptr<ClusterRenderer> renderer);

    /// The application's map delegate, which gets every map callback through the manager.
    void setMapDelegate(std::weak_ptr<MapViewDelegate> delegate) { mapDelegate_ = std::move(delegate); }
    void addItem(std::shared_ptr<ClusterItem> item);
    void addItems(const std::vector<std::shared_ptr<ClusterItem>>& items);
    void removeItem(const std::shared_ptr<ClusterItem>& item);
    void clearItems();
    /// Groups and renders at the map's zoom now.
    void cluster();

    bool mapViewDidTapMarker(MapView& map, const std::shared_ptr<Marker>& marker) override;
    void mapViewDidTapAtCoordinate(MapView& map, Coordinate coordinate) override;
    void mapViewWillMove(MapView& map, bool gesture) override;
    void mapViewDidChangeCameraPosition(MapView& map, const CameraPosition& camera) override;
    void mapViewIdleAtCameraPosition(MapView& map, const CameraPosition& camera) override;
    uikit::UIViewPtr mapViewMarkerInfoWindow(MapView& map, const std::shared_ptr<Marker>& marker) override;

    ClusterManager(std::shared_ptr<MapView> map, std::shared_ptr<ClusterAlgorithm> algorithm,
                   std::shared_ptr<ClusterRenderer> renderer);

private:
    std::weak_ptr<MapView> map_;
    std::shared_ptr<ClusterAlgorithm> algorithm_;
    std::shared_ptr<ClusterRenderer> renderer_;
    std::weak_ptr<MapViewDelegate> mapDelegate_;
    std::optional<float> clusteredZoom_;
};

}  // namespace maps
