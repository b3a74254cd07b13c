#include "Platform/SDKs/Maps/MapClustering.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace maps {

void StaticCluster::removeItem(const ClusterItem* item) {
    std::erase_if(items_, [item](const std::shared_ptr<ClusterItem>& held) { return held.get() == item; });
}

void NonHierarchicalDistanceBasedAlgorithm::addItems(const std::vector<std::shared_ptr<ClusterItem>>& items) {
    for (const auto& item : items)
        if (item) items_.push_back(item);
}

void NonHierarchicalDistanceBasedAlgorithm::removeItem(const std::shared_ptr<ClusterItem>& item) {
    std::erase(items_, item);
}

std::vector<std::shared_ptr<Cluster>> NonHierarchicalDistanceBasedAlgorithm::clustersAtZoom(float zoom) const {
    // In zoom-0 world units: the square's half side and the items' points.
    const double half = clusterDistancePoints_ / std::pow(2.0, static_cast<double>(zoom)) / 2;
    std::vector<CGPoint> points;
    points.reserve(items_.size());
    for (const auto& item : items_) points.push_back(worldPointForCoordinate(item->position()));

    std::vector<std::shared_ptr<StaticCluster>> clusters;
    std::vector<long> owner(items_.size(), -1);
    std::vector<double> ownerDistance(items_.size(), 0);
    for (std::size_t seed = 0; seed < items_.size(); ++seed) {
        if (owner[seed] >= 0) continue;
        auto cluster = std::make_shared<StaticCluster>(items_[seed]->position());
        const long index = static_cast<long>(clusters.size());
        clusters.push_back(cluster);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const double dx = points[i].x - points[seed].x, dy = points[i].y - points[seed].y;
            if (std::abs(dx) > half || std::abs(dy) > half) continue;
            const double distance = dx * dx + dy * dy;
            if (owner[i] >= 0) {
                if (ownerDistance[i] <= distance) continue;
                clusters[static_cast<std::size_t>(owner[i])]->removeItem(items_[i].get());
            }
            owner[i] = index;
            ownerDistance[i] = distance;
            cluster->addItem(items_[i]);
        }
    }
    std::vector<std::shared_ptr<Cluster>> result;
    for (auto& cluster : clusters)
        if (cluster->count() > 0) result.push_back(std::move(cluster));
    return result;
}

DefaultClusterIconGenerator::DefaultClusterIconGenerator()
    : DefaultClusterIconGenerator({10, 20, 50, 100, 200, 500, 1000},
                                  {uikit::UIColor(0.13, 0.59, 0.95, 1), uikit::UIColor(0.13, 0.59, 0.95, 1),
                                   uikit::UIColor(0.30, 0.69, 0.31, 1), uikit::UIColor(1.0, 0.76, 0.03, 1),
                                   uikit::UIColor(1.0, 0.60, 0.0, 1), uikit::UIColor(1.0, 0.34, 0.13, 1),
                                   uikit::UIColor(0.96, 0.26, 0.21, 1), uikit::UIColor(0.61, 0.15, 0.69, 1)}) {}

DefaultClusterIconGenerator::DefaultClusterIconGenerator(std::vector<std::size_t> buckets,
                                                         std::vector<uikit::UIColor> backgroundColors)
    : buckets_(std::move(buckets)), colors_(std::move(backgroundColors)) {
    std::sort(buckets_.begin(), buckets_.end());
}

std::optional<std::size_t> DefaultClusterIconGenerator::bucketIndexForSize(std::size_t size) const {
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < buckets_.size(); ++i)
        if (size >= buckets_[i]) index = i;
    return index;
}

std::string DefaultClusterIconGenerator::labelForSize(std::size_t size) const {
    auto bucket = bucketIndexForSize(size);
    return bucket ? std::to_string(buckets_[*bucket]) + "+" : std::to_string(size);
}

uikit::UIColor DefaultClusterIconGenerator::colorForSize(std::size_t size) const {
    if (colors_.empty()) return uikit::UIColor::blueColor();
    auto bucket = bucketIndexForSize(size);
    // With one colour per bucket, sizes below the first take the first bucket's colour.
    std::size_t index = bucket ? *bucket + (colors_.size() > buckets_.size() ? 1 : 0) : 0;
    return colors_[std::min(index, colors_.size() - 1)];
}

uikit::UIImagePtr DefaultClusterIconGenerator::iconForSize(std::size_t size) {
    const std::string label = labelForSize(size);
    if (auto found = cache_.find(label); found != cache_.end()) return found->second;
    const CGFloat side = 30 + 4 * static_cast<CGFloat>(bucketIndexForSize(size).value_or(0) > 0 ? 1 : 0) +
                         2 * static_cast<CGFloat>(label.size());
    uikit::UIGraphicsBeginImageContextWithOptions({side, side}, false, 0);
    if (auto context = uikit::UIGraphicsGetCurrentContext()) {
        context->setFillColor(colorForSize(size).cgColor());
        context->fillEllipse(CGRect(0, 0, side, side));
        context->setFillColor({1, 1, 1, 0.35});
        context->fillEllipse(CGRect(3, 3, side - 6, side - 6));
        context->setFillColor(colorForSize(size).cgColor());
        context->fillEllipse(CGRect(5, 5, side - 10, side - 10));
        auto text = uikit::UILabel::create(CGRect(0, 0, side, side));
        text->setText(label);
        text->setTextColor(uikit::UIColor::whiteColor());
        text->setTextAlignment(uikit::NSTextAlignment::center);
        text->setFont(uikit::UIFont::boldSystemFontOfSize(12));
        text->draw(CGRect(0, 0, side, side));
    }
    auto image = uikit::UIGraphicsGetImageFromCurrentImageContext();
    uikit::UIGraphicsEndImageContext();
    cache_[label] = image;
    return image;
}

DefaultClusterRenderer::DefaultClusterRenderer(std::shared_ptr<MapView> map,
                                               std::shared_ptr<ClusterIconGenerator> iconGenerator)
    : map_(map), iconGenerator_(std::move(iconGenerator)) {}

bool DefaultClusterRenderer::shouldRenderAsCluster(const Cluster& cluster, float zoom) const {
    return cluster.count() >= minimumClusterSize_ && zoom < maximumClusterZoom_;
}

void DefaultClusterRenderer::clear() {
    foundation::dispatchPreconditionOnMain("DefaultClusterRenderer.clear");
    for (auto& marker : markers_) marker->setMap(nullptr);
    markers_.clear();
}

void DefaultClusterRenderer::renderClusters(const std::vector<std::shared_ptr<Cluster>>& clusters) {
    foundation::dispatchPreconditionOnMain("DefaultClusterRenderer.renderClusters");
    auto map = map_.lock();
    clear();
    if (!map) return;
    const float zoom = map->camera().zoom;
    auto delegate = delegate_.lock();
    auto place = [&](const std::shared_ptr<Marker>& marker) {
        if (delegate) delegate->rendererWillRenderMarker(*this, marker);
        marker->setMap(map);
        markers_.push_back(marker);
    };
    for (const auto& cluster : clusters) {
        if (shouldRenderAsCluster(*cluster, zoom)) {
            auto marker = Marker::markerWithPosition(cluster->position());
            marker->setUserData(foundation::Value::object(std::shared_ptr<Cluster>(cluster)));
            if (iconGenerator_) marker->setIcon(iconGenerator_->iconForSize(cluster->count()));
            marker->setZIndex(1);
            place(marker);
            continue;
        }
        for (const auto& item : cluster->items()) {
            auto marker = std::dynamic_pointer_cast<Marker>(item);
            if (!marker) {
                marker = Marker::markerWithPosition(item->position());
                marker->setUserData(foundation::Value::object(std::shared_ptr<ClusterItem>(item)));
            }
            place(marker);
        }
    }
}

std::shared_ptr<ClusterManager> ClusterManager::create(const std::shared_ptr<MapView>& map,
                                                       std::shared_ptr<ClusterAlgorithm> algorithm,
                                                       std::shared_ptr<ClusterRenderer> renderer) {
    auto manager = std::make_shared<ClusterManager>(map, std::move(algorithm), std::move(renderer));
    if (map) map->setDelegate(std::weak_ptr<MapViewDelegate>(manager));
    return manager;
}

ClusterManager::ClusterManager(std::shared_ptr<MapView> map, std::shared_ptr<ClusterAlgorithm> algorithm,
                               std::shared_ptr<ClusterRenderer> renderer)
    : map_(map), algorithm_(std::move(algorithm)), renderer_(std::move(renderer)) {
    foundation::dispatchPreconditionOnMain("ClusterManager.init");
}

void ClusterManager::addItem(std::shared_ptr<ClusterItem> item) {
    foundation::dispatchPreconditionOnMain("ClusterManager.addItem");
    algorithm_->addItems({std::move(item)});
}
void ClusterManager::addItems(const std::vector<std::shared_ptr<ClusterItem>>& items) {
    foundation::dispatchPreconditionOnMain("ClusterManager.addItems");
    algorithm_->addItems(items);
}
void ClusterManager::removeItem(const std::shared_ptr<ClusterItem>& item) {
    foundation::dispatchPreconditionOnMain("ClusterManager.removeItem");
    algorithm_->removeItem(item);
}

void ClusterManager::clearItems() {
    foundation::dispatchPreconditionOnMain("ClusterManager.clearItems");
    algorithm_->clearItems();
    cluster();
}

void ClusterManager::cluster() {
    foundation::dispatchPreconditionOnMain("ClusterManager.cluster");
    auto map = map_.lock();
    if (!map) return;
    clusteredZoom_ = std::floor(map->camera().zoom);
    renderer_->renderClusters(algorithm_->clustersAtZoom(map->camera().zoom));
}

bool ClusterManager::mapViewDidTapMarker(MapView& map, const std::shared_ptr<Marker>& marker) {
    auto delegate = mapDelegate_.lock();
    return delegate && delegate->mapViewDidTapMarker(map, marker);
}

void ClusterManager::mapViewDidTapAtCoordinate(MapView& map, Coordinate coordinate) {
    if (auto delegate = mapDelegate_.lock()) delegate->mapViewDidTapAtCoordinate(map, coordinate);
}

void ClusterManager::mapViewWillMove(MapView& map, bool gesture) {
    if (auto delegate = mapDelegate_.lock()) delegate->mapViewWillMove(map, gesture);
}

void ClusterManager::mapViewDidChangeCameraPosition(MapView& map, const CameraPosition& camera) {
    if (auto delegate = mapDelegate_.lock()) delegate->mapViewDidChangeCameraPosition(map, camera);
}

void ClusterManager::mapViewIdleAtCameraPosition(MapView& map, const CameraPosition& camera) {
    // Regroup when the camera rests at another whole zoom level.
    if (!clusteredZoom_ || *clusteredZoom_ != std::floor(camera.zoom)) cluster();
    if (auto delegate = mapDelegate_.lock()) delegate->mapViewIdleAtCameraPosition(map, camera);
}

uikit::UIViewPtr ClusterManager::mapViewMarkerInfoWindow(MapView& map, const std::shared_ptr<Marker>& marker) {
    auto delegate = mapDelegate_.lock();
    return delegate ? delegate->mapViewMarkerInfoWindow(map, marker) : nullptr;
}

}  // namespace maps
