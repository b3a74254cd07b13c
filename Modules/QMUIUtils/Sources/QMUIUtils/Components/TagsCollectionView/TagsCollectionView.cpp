/*
 * Lays tags out in rows and reports the height they need. Inside a GeometryReader the body
 * measures each tag at its ideal size, placeTags turns the sizes and the available width into
 * negated offsets, and each tag is then shifted into place. The lowest edge goes to
 * measuredHeight, and the next body takes it back as totalHeight.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/TagsCollectionView/TagsCollectionView.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "Platform/Foundation/Dispatch.hpp"

namespace qmuiutils {

using declarativeui::AnyView;
using declarativeui::CGFloat;
using declarativeui::CGSize;

std::vector<TagPlacement> placeTags(const std::vector<CGSize>& sizes, const std::vector<bool>& isLast, CGFloat width) {
    std::vector<TagPlacement> placements;
    placements.reserve(sizes.size());
    CGFloat x = 0;
    CGFloat y = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto [w, h] = sizes[i];
        const bool last = i < isLast.size() && isLast[i];
        TagPlacement placement;
        // x is zero or negative, so the absolute value is where this tag's right edge would fall.
        // With width 100 and tags 40, 50 and 30 wide, the edges are 40, 90 and 120, so the third
        // tag wraps to x = 0.
        if (std::abs(x - w) > width) {
            x = 0;
            y -= h;
        }
        placement.leading = x;
        // The placement already holds this tag's own offset, so the change here affects just the
        // tags after it.
        x = last ? 0 : x - w;
        placement.top = y;
        if (last) y = 0;
        placements.push_back(placement);
    }
    return placements;
}

namespace detail {

namespace {

// A tag's size as it would lay out unconstrained: its ideal size.
CGSize idealTagSize(const AnyView& tag) {
    auto scratch = declarativeui::ViewGraph::create(tag, {0, 0});
    // Two empty proposals ask for the ideal size, so the graph's zero size does not squeeze the
    // tag.
    return scratch->sizeThatFits({std::nullopt, std::nullopt});
}

}  // namespace

AnyView tagsCollectionBody(std::vector<TagEntry> tags, CGFloat totalHeight,
                           declarativeui::Binding<CGFloat> measuredHeight) {
    using declarativeui::Alignment;
    using declarativeui::GeometryProxy;
    auto rows = declarativeui::GeometryReader([tags = std::move(tags), measuredHeight](const GeometryProxy& proxy) {
        std::vector<AnyView> padded;
        std::vector<CGSize> sizes;
        std::vector<bool> lastFlags;
        for (const auto& tag : tags) {
            // Wrapped, so the tag keeps its own frame and the paddings and guides apply around it.
            auto view = declarativeui::ZStack(declarativeui::ViewList{tag.view}).padding({0, 2, 0, 2}).padding({4, 0, 4, 0});
            // Measured with the paddings on, so the gaps between tags count towards the row width
            // and the total height.
            sizes.push_back(idealTagSize(view));
            lastFlags.push_back(tag.isLast);
            padded.push_back(std::move(view));
        }
        auto placements = placeTags(sizes, lastFlags, proxy.size.width);
        CGFloat bottom = 0;
        std::vector<std::pair<std::string, AnyView>> placed;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            // Negating top gives the distance down: a tag 20 high with top -20 ends at 40. Without
            // tags the reported height is 0.
            bottom = std::max(bottom, -placements[i].top + sizes[i].height);
            placed.emplace_back(tags[i].id, padded[i].offset(-placements[i].leading, -placements[i].top));
        }
        // The height goes back through the main queue, never during the layout pass itself.
        foundation::DispatchQueue::main()->async([measuredHeight, bottom] { measuredHeight.set(bottom); });
        return declarativeui::ZStack(declarativeui::ViewList{declarativeui::detail::forEachCore(std::move(placed))},
                                     Alignment::topLeading());
    });
    return declarativeui::VStack(declarativeui::ViewList{
        declarativeui::VStack(declarativeui::ViewList{std::move(rows)}).frame(std::nullopt, totalHeight)});
}

}  // namespace detail

}  // namespace qmuiutils
