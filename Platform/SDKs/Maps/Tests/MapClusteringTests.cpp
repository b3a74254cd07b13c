#include <gtest/gtest.h>

#include <random>
#include <set>

#include "Platform/SDKs/Maps/MapClustering.hpp"
#include "Platform/SDKs/Maps/Tests/MapTestSupport.hpp"

namespace {

using namespace maps;
using maps::test::MapTest;

std::vector<std::shared_ptr<ClusterItem>> scatteredMarkers(std::size_t count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> latitude(46.7, 47.1), longitude(7.2, 7.8);
    std::vector<std::shared_ptr<ClusterItem>> items;
    for (std::size_t i = 0; i < count; ++i) items.push_back(Marker::markerWithPosition({latitude(random), longitude(random)}));
    return items;
}

TEST(ClusterAlgorithm, MembersLieWithinTheClusterDistanceAndZoomingInSplitsClusters) {
    NonHierarchicalDistanceBasedAlgorithm algorithm(150);
    const auto items = scatteredMarkers(500);
    algorithm.addItems(items);
    std::size_t previousClusters = 0;
    for (float zoom : {9.0f, 11.0f, 13.0f, 15.0f}) {
        const auto clusters = algorithm.clustersAtZoom(zoom);
        const Projection projection(CameraPosition::camera({46.9, 7.5}, zoom), {400, 600});
        std::set<const ClusterItem*> seen;
        for (const auto& cluster : clusters) {
            const CGPoint centre = projection.pointForCoordinate(cluster->position());
            for (const auto& item : cluster->items()) {
                const CGPoint at = projection.pointForCoordinate(item->position());
                EXPECT_LE(std::hypot(at.x - centre.x, at.y - centre.y), 150.0) << "zoom " << zoom;
                EXPECT_TRUE(seen.insert(item.get()).second) << "each item in one cluster";
            }
        }
        EXPECT_EQ(seen.size(), 500u);
        EXPECT_GT(clusters.size(), previousClusters) << "zoom " << zoom << " splits the clusters further";
        previousClusters = clusters.size();
    }
    algorithm.removeItem(items.front());
    std::size_t total = 0;
    for (const auto& cluster : algorithm.clustersAtZoom(9)) total += cluster->count();
    EXPECT_EQ(total, 499u);
}

TEST(ClusterIcons, BucketsGiveLabelsAndOneIconPerLabel) {
    DefaultClusterIconGenerator generator({10, 50, 100, 200, 1000},
                                          {uikit::UIColor(0, 0, 1, 1), uikit::UIColor(0, 0, 1, 1), uikit::UIColor(0, 0, 0.8, 1),
                                           uikit::UIColor(0, 0, 0.5, 1), uikit::UIColor(0, 0, 0.5, 1)});
    const std::pair<std::size_t, std::string> cases[] = {{1, "1"},     {9, "9"},     {10, "10+"},   {49, "10+"},
                                                         {50, "50+"},  {199, "100+"}, {200, "200+"}, {1000, "1000+"}};
    for (const auto& [size, label] : cases) EXPECT_EQ(generator.labelForSize(size), label) << size;
    EXPECT_FALSE(generator.bucketIndexForSize(9));
    EXPECT_EQ(generator.bucketIndexForSize(120), 2u);
}

class ZoomRenderer : public DefaultClusterRenderer {
public:
    using DefaultClusterRenderer::DefaultClusterRenderer;
    mutable std::vector<float> asked;
    bool shouldRenderAsCluster(const Cluster&, float zoom) const override {
        asked.push_back(zoom);
        return zoom < 16;
    }
};

class CountingRendererDelegate : public ClusterRendererDelegate {
public:
    int clusterMarkers = 0, itemMarkers = 0;
    void rendererWillRenderMarker(ClusterRenderer&, const std::shared_ptr<Marker>& marker) override {
        if (marker->userData().objectAs<Cluster>()) ++clusterMarkers; else ++itemMarkers;
    }
};

using ClusterRendering = MapTest;

TEST_F(ClusterRendering, TheRendererAsksPerZoomAndTheManagerRegroupsWhenTheZoomChanges) {
    auto generator = std::make_shared<DefaultClusterIconGenerator>();
    auto renderer = std::make_shared<ZoomRenderer>(map, generator);
    auto rendererDelegate = std::make_shared<CountingRendererDelegate>();
    renderer->setDelegate(rendererDelegate);
    auto manager = ClusterManager::create(map, std::make_shared<NonHierarchicalDistanceBasedAlgorithm>(150), renderer);
    manager->setMapDelegate(delegate);
    auto single = Marker::markerWithPosition({46.95, 7.45});
    manager->addItem(single);

    map->setCamera(CameraPosition::camera({46.95, 7.45}, 15.99f));
    clock->advance(0);
    ASSERT_EQ(renderer->markers().size(), 1u);
    EXPECT_EQ(rendererDelegate->clusterMarkers, 1) << "below the city zoom even one listing is a bubble";
    auto bubble = renderer->markers().front();
    ASSERT_TRUE(bubble->userData().objectAs<Cluster>());
    EXPECT_EQ(bubble->userData().objectAs<Cluster>()->count(), 1u);
    EXPECT_NE(bubble, single);
    EXPECT_EQ(delegate->calls.back(), "idle") << "the manager passes the map's callbacks on";

    map->setCamera(CameraPosition::camera({46.95, 7.45}, 16));
    clock->advance(0);
    ASSERT_EQ(renderer->markers().size(), 1u);
    EXPECT_EQ(renderer->markers().front(), single) << "from the city zoom on the item's own marker";
    EXPECT_EQ(single->map(), map);
    EXPECT_FALSE(bubble->map()) << "the bubble left the map";
    EXPECT_EQ(renderer->asked, (std::vector<float>{15.99f, 16.0f}));

    map->panBy(10, 0);
    clock->advance(0);
    EXPECT_EQ(renderer->asked.size(), 2u) << "a move at the same zoom does not regroup";
    manager->clearItems();
    EXPECT_TRUE(map->markers().empty());
}

}  // namespace
