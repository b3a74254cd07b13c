#pragma once
// A list section with a styled header and one tappable row per item.

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/DeclarativeUI/View.hpp"

namespace qmuiutils {

namespace detail {
declarativeui::AnyView anyTableSectionHeader(const std::string& text);
declarativeui::AnyView anyTableSectionBody(const std::string& title,
                                           std::vector<std::pair<std::string, declarativeui::AnyView>> rows);
}  // namespace detail

/// The header of a section: the localized key, looked up in the main bundle,
/// in the footnote style and grey 90.
struct AnyTableSectionHeaderView {
    std::string text;
    declarativeui::AnyView body() const { return detail::anyTableSectionHeader(text); }
};

/// Item: identifiable (`id()` gives the identity of its row, as text or a number).
template <class Item>
struct AnyTableSection {
    using HeaderView = AnyTableSectionHeaderView;

    std::string title;
    std::vector<Item> items;
    std::function<declarativeui::AnyView(const Item&)> label;
    std::optional<std::function<void(const Item&)>> action;

    AnyTableSection(std::string title, std::vector<Item> items, std::function<declarativeui::AnyView(const Item&)> label,
                    std::optional<std::function<void(const Item&)>> action)
        : title(std::move(title)), items(std::move(items)), label(std::move(label)), action(std::move(action)) {}

    declarativeui::AnyView body() const {
        std::vector<std::pair<std::string, declarativeui::AnyView>> rows;
        for (const auto& item : items) {
            auto act = action;
            Item copy = item;
            auto identity = item.id();
            std::string key;
            if constexpr (std::is_convertible_v<decltype(identity), std::string>)
                key = identity;
            else
                key = std::to_string(identity);
            rows.emplace_back(std::move(key), declarativeui::Button(label(item), [act, copy] {
                                  if (act && *act) (*act)(copy);
                              }));
        }
        return detail::anyTableSectionBody(title, std::move(rows));
    }
};

}  // namespace qmuiutils
