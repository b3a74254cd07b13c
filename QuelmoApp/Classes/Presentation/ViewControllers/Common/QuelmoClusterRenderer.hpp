#pragma once
// How the result map shows its groups of listings: below the city zoom every
// group, a single listing too, is a round counter bubble; from the city zoom
// on every listing is its own marker. The bubble grows in steps with the
// group. The renderer is its own delegate (whoever makes it sets that, as it
// cannot point at itself while it is made). Main thread only.

#include <cstddef>
#include <memory>
#include <string>

#include "Platform/SDKs/Maps/MapClustering.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace quelmoapp {

class QuelmoClusterRenderer : public maps::DefaultClusterRenderer, public maps::ClusterRendererDelegate {
public:
    /// The zoom from which single listings show; also the zoom of locate-me and of zooming to a listing.
    static constexpr float cityZoomLevel = 16;

    /// One step of the bubble table.
    struct BubbleStep {
        double side;
        uikit::UIColor backgroundColor;
        std::string label;
    };
    /// The step of a group of `count` listings (9, 49, 99 and 999 belong to the lower row).
    static BubbleStep bubbleStepForCount(std::size_t count);
    /// The bubble view for a group of `count` listings.
    static std::shared_ptr<uikit::UILabel> bubbleViewForCount(std::size_t count);

    QuelmoClusterRenderer(std::shared_ptr<maps::MapView> map, std::shared_ptr<maps::ClusterIconGenerator> iconGenerator)
        : maps::DefaultClusterRenderer(std::move(map), std::move(iconGenerator)) {}

    /// Below the city zoom, whatever the size of the group.
    bool shouldRenderAsCluster(const maps::Cluster& cluster, float zoom) const override;
    /// A marker of a plain group gets its bubble; markers of single listings stay as they are.
    void rendererWillRenderMarker(maps::ClusterRenderer& renderer, const std::shared_ptr<maps::Marker>& marker) override;
};

}  // namespace quelmoapp
