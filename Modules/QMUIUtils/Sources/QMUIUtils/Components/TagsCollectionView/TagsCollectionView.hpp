#pragma once
// Tags that wrap over rows like words in a paragraph, left to right and top to
// bottom, in a view that takes the height its rows need: it shows 100 points
// high until its rows were measured, then (one main-queue turn later) as high
// as they are, and follows later changes of the items or the width the same way.

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/DeclarativeUI/View.hpp"

namespace qmuiutils {

/// Where one tag goes: its leading and top guides, the negated distances of
/// its leading and top edges from the stack's leading and top edges.
struct TagPlacement {
    declarativeui::CGFloat leading = 0;
    declarativeui::CGFloat top = 0;
    bool operator==(const TagPlacement&) const = default;
};

/// Places tags of `sizes` (paddings included) into rows of `width`: a tag that
/// would end strictly beyond the width opens a new row, lower by its own
/// height. `isLast[i]` tells whether tag i's item equals the list's last item;
/// such a tag resets both running offsets.
std::vector<TagPlacement> placeTags(const std::vector<declarativeui::CGSize>& sizes, const std::vector<bool>& isLast,
                                    declarativeui::CGFloat width);

namespace detail {
/// The body over type-erased tags: (identity, tag view, whether its item is the last one).
struct TagEntry {
    std::string id;
    declarativeui::AnyView view;
    bool isLast = false;
};
declarativeui::AnyView tagsCollectionBody(std::vector<TagEntry> tags, declarativeui::CGFloat totalHeight,
                                          declarativeui::Binding<declarativeui::CGFloat> measuredHeight);
}  // namespace detail

/// Item: hashable and equality-comparable (items identify their tags).
template <class Item>
struct TagsCollectionView {
    declarativeui::State<declarativeui::CGFloat> totalHeight{100};
    std::vector<Item> items;
    std::function<declarativeui::AnyView(const Item&)> content;

    TagsCollectionView(std::vector<Item> items, std::function<declarativeui::AnyView(const Item&)> content)
        : items(std::move(items)), content(std::move(content)) {}

    auto dynamicProperties() { return std::tie(totalHeight); }

    declarativeui::AnyView body() const {
        std::vector<detail::TagEntry> tags;
        tags.reserve(items.size());
        for (const auto& item : items) {
            tags.push_back({std::to_string(std::hash<Item>{}(item)), content(item), item == items.back()});
        }
        return detail::tagsCollectionBody(std::move(tags), totalHeight.get(), totalHeight.binding());
    }
};

}  // namespace qmuiutils
