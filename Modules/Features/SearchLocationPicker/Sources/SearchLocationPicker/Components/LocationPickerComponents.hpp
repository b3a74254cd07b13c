#pragma once
// The small views the picker builds its chips and rows from. They hold plain
// values and closures and call nothing but their closures; a tap on a whole
// row belongs to the section around it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/ViewModel.hpp"
#include "Platform/Combine/Published.hpp"
#include "Platform/DeclarativeUI/State.hpp"
#include "Platform/DeclarativeUI/View.hpp"

namespace searchlocationpicker {

/// Whether the running system offers the newer field focus and bold highlights (iOS 15 or later).
bool systemVersionAtLeast15();

/// One chosen location as a removable chip: "name (Type)".
struct SelectedLocationView {
    GeoLocation location;
    std::function<void()> onClose;

    /// The chip's text: the display name, a blank, and the capitalised area type in brackets.
    static std::string chipText(const GeoLocation& location);
    declarativeui::AnyView body() const;
};

/// The content of the current-location row, by state.
struct CurrentLocationView {
    CurrentLocationState state;
    declarativeui::AnyView body() const;
};

/// A suggestion, popular-location or recent-search row.
struct ListItemView {
    enum class ItemType { history, location };

    std::string locationName;
    std::string locationType;
    std::string highlightedText;
    ItemType type = ItemType::location;

    /// The clock symbol for a recent search, the module's "locationPin" for a location.
    static declarativeui::AnyView imageFor(ItemType type);
    /// On iOS 15 or later the first occurrence of `highlightedText` in bold; before, plain.
    declarativeui::AnyView nameText() const;
    declarativeui::AnyView body() const;
};

namespace detail {
/// The container of a StateView: an optional state that starts empty.
template <class S>
class StateContainer final : public combine::ObservableObject {
public:
    combine::Published<std::optional<S>> state{this, std::nullopt};
};
}  // namespace detail

/// A view over a state it owns: reading the binding gives the stored state or,
/// while none is stored, `defaultState()`; writing stores the value.
template <class S>
struct StateView {
    declarativeui::StateObject<detail::StateContainer<S>> container{
        [] { return std::make_shared<detail::StateContainer<S>>(); }};
    std::function<S()> defaultState;
    std::function<declarativeui::AnyView(declarativeui::Binding<S>)> content;

    StateView(std::function<S()> defaultState, std::function<declarativeui::AnyView(declarativeui::Binding<S>)> content)
        : defaultState(std::move(defaultState)), content(std::move(content)) {}

    auto dynamicProperties() { return std::tie(container); }
    declarativeui::AnyView body() const {
        auto owned = container.get();
        auto fallback = defaultState;
        return content(declarativeui::Binding<S>(
            [owned, fallback] { return owned->state.get() ? *owned->state.get() : fallback(); },
            [owned](S value) { owned->state.set(std::move(value)); }));
    }
};

}  // namespace searchlocationpicker
