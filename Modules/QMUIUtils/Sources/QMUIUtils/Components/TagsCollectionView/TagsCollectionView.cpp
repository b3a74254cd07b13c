#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/TagsCollectionView/TagsCollectionView.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Dispatch.hpp"

namespace qmuiutils {

using declarativeui::AnyView;
using declarativeui::CGFloat;
using declarativeui::CGSize;

CGFloat TagLayoutCursor::leadingGuide(CGSize size, bool isLast, CGFloat width) {
    if (std::abs(x_ - size.width) > width) {
        x_ = 0;
        y_ -= size.height;
    }
    const CGFloat guide = x_;
    x_ = isLast ? 0 : x_ - size.width;
    return guide;
}

CGFloat TagLayoutCursor::topGuide(bool isLast) {
    const CGFloat guide = y_;
    if (isLast) y_ = 0;
    return guide;
}

std::vector<TagPlacement> placeTags(const std::vector<CGSize>& sizes, const std::vector<bool>& isLast, CGFloat width) {
    std::vector<TagPlacement> placements;
    placements.reserve(sizes.size());
    TagLayoutCursor cursor;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const bool last = i < isLast.size() && isLast[i];
        TagPlacement placement;
        placement.leading = cursor.leadingGuide(sizes[i], last, width);
        placement.top = cursor.topGuide(last);
        placements.push_back(placement);
    }
    return placements;
}

namespace detail {

AnyView tagsCollectionBody(std::vector<TagEntry> tags, CGFloat totalHeight,
                           declarativeui::Binding<CGFloat> measuredHeight) {
    using declarativeui::Alignment;
    using declarativeui::GeometryProxy;
    using declarativeui::HorizontalAlignment;
    using declarativeui::VerticalAlignment;
    auto rows = declarativeui::GeometryReader([tags = std::move(tags), measuredHeight](const GeometryProxy& proxy) {
        // One cursor per evaluation of the body, shared by the guides of all its tags.
        auto cursor = std::make_shared<TagLayoutCursor>();
        const CGFloat width = proxy.size.width;
        std::vector<std::pair<std::string, AnyView>> placed;
        for (const auto& tag : tags) {
            const bool last = tag.isLast;
            // Wrapped, so the tag keeps its own frame and the paddings and guides apply around it.
            auto view =
                declarativeui::ZStack(declarativeui::ViewList{tag.view})
                    .padding({0, 2, 0, 2})
                    .padding({4, 0, 4, 0})
                    .alignmentGuide(HorizontalAlignment::leading,
                                    [cursor, last, width](const declarativeui::ViewDimensions& d) {
                                        return cursor->leadingGuide({d.width, d.height}, last, width);
                                    })
                    .alignmentGuide(VerticalAlignment::top, [cursor, last](const declarativeui::ViewDimensions&) {
                        return cursor->topGuide(last);
                    });
            placed.emplace_back(tag.id, std::move(view));
        }
        // The background measures the stack and hands its height back through the
        // main queue, never during the layout pass itself.
        auto measure = declarativeui::GeometryReader([measuredHeight](const GeometryProxy& stack) {
            const CGFloat height = stack.size.height;
            foundation::DispatchQueue::main()->async([measuredHeight, height] { measuredHeight.set(height); });
            return declarativeui::Color(uikit::UIColor::clearColor());
        });
        return declarativeui::ZStack(declarativeui::ViewList{declarativeui::detail::forEachCore(std::move(placed))},
                                     Alignment::topLeading())
            .animation(declarativeui::Animation::easeIn(0.1))
            .background(measure);
    });
    return declarativeui::VStack(declarativeui::ViewList{
        declarativeui::VStack(declarativeui::ViewList{std::move(rows)}).frame(std::nullopt, totalHeight)});
}

}  // namespace detail

}  // namespace qmuiutils
