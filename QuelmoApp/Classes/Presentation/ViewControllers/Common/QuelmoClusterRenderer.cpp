/*
 * Turns the size of a map cluster into a round counter bubble and puts it on the cluster's marker
 * just before that marker is rendered. The zoom alone decides whether a group is drawn as a
 * cluster; the marker hook then takes side, colour and text from one step table and builds a label
 * from them. The colours are shared by all bubbles, while each label is made afresh.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QuelmoClusterRenderer.hpp"

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/UIKit/UIFont.hpp"

namespace quelmoapp {

namespace {

/// The tokens are looked up once: a page of results draws hundreds of bubbles.
struct ClusterBubbleColours {
    uikit::UIColor small = qmuiutils::quelmoBlue50();
    uikit::UIColor medium = qmuiutils::quelmoBlue70();
    uikit::UIColor large = qmuiutils::quelmoBlue90();
    uikit::UIColor text = qmuiutils::quelmoWhite();
};

const ClusterBubbleColours& clusterBubbleColours() {
    static const auto* colours = new ClusterBubbleColours();
    return *colours;
}

}  // namespace

QuelmoClusterRenderer::BubbleStep QuelmoClusterRenderer::bubbleStepForCount(std::size_t count) {
    const auto& colours = clusterBubbleColours();
    // The rows are tested upwards, so each needs only its upper bound: 9 shows its exact count, 10
    // shows 10+ and 50 shows 50+.
    if (count <= 9) return {38, colours.small, std::to_string(count)};
    if (count <= 49) return {42, colours.small, "10+"};
    if (count <= 99) return {46, colours.medium, "50+"};
    if (count <= 999) return {48, colours.medium, "100+"};
    return {62, colours.large, "1000+"};
}

std::shared_ptr<uikit::UILabel> QuelmoClusterRenderer::bubbleViewForCount(std::size_t count) {
    const BubbleStep step = bubbleStepForCount(count);
    auto label = std::make_shared<uikit::UILabel>(uikit::CGRect(0, 0, step.side, step.side));
    // The text follows the reader's text size; the bubble keeps its size.
    label->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::body));
    label->setText(step.label);
    label->setTextColor(clusterBubbleColours().text);
    label->setTextAlignment(uikit::NSTextAlignment::center);
    label->setBackgroundColor(step.backgroundColor);
    // Half the side turns the square into a circle: a side of 38 gives a radius of 19.
    label->layer()->setCornerRadius(step.side / 2);
    label->setClipsToBounds(true);
    return label;
}

bool QuelmoClusterRenderer::shouldRenderAsCluster(const maps::Cluster&, float zoom) const {
    return zoom < cityZoomLevel;
}

void QuelmoClusterRenderer::rendererWillRenderMarker(maps::ClusterRenderer&, const std::shared_ptr<maps::Marker>& marker) {
    auto cluster = marker->userData().objectAs<maps::Cluster>();
    // Anything but a StaticCluster keeps the marker's own look.
    if (!cluster || !dynamic_cast<const maps::StaticCluster*>(cluster.get())) return;
    marker->setIconView(bubbleViewForCount(cluster->count()));
    marker->setGroundAnchor({0.5, 0.5});
}

}  // namespace quelmoapp
