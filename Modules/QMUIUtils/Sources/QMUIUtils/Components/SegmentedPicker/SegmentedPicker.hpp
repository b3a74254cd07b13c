#pragma once
// A choice of one of a few options laid side by side over a grey capsule
// track, with a white thumb under the selected one. A tap selects, the thumb
// can be dragged or flicked one step, and while the finger is down the option
// under it shows in the bold style. Every change of the choice gives a
// selection haptic and system sound 1157 (no sound inside a design-time preview).
//
// The row is divided into n equal segments of width w = W / n. With no
// options, or a row of no width, gestures change nothing.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Modules/Viewcraft/Sources/DragGestureValue.hpp"
#include "Platform/DeclarativeUI/View.hpp"

namespace qmuiutils {

namespace detail {

/// The segments of a row: its width and how many options share it.
struct SegmentedPickerSegments {
    declarativeui::CGFloat width = 0;
    std::size_t count = 0;
    /// Whether gestures can be mapped to segments at all.
    bool usable() const;
    declarativeui::CGFloat segmentWidth() const { return width / static_cast<declarativeui::CGFloat>(count); }
    /// The segment under x: truncated toward zero and clamped into 0 ..< count.
    std::size_t indexAt(declarativeui::CGFloat x) const;
};

/// -1, 0 or +1: a predicted translation of at least half a segment steps once that way.
long segmentedPickerFlickStep(declarativeui::CGFloat predictedTranslation, declarativeui::CGFloat segmentWidth);

/// The haptic and, outside previews, the sound of a changed selection.
void segmentedPickerSelectionFeedback();

/// The thumb's x for segment `index`, moved by `dragOffset`, kept within the track.
declarativeui::CGFloat segmentedPickerThumbX(std::size_t index, declarativeui::CGFloat dragOffset,
                                             declarativeui::CGSize size, std::size_t count);

declarativeui::AnyView segmentedPickerBody(std::vector<std::pair<std::string, declarativeui::AnyView>> labels,
                                           std::function<std::optional<declarativeui::CGRect>(declarativeui::CGSize)> thumb,
                                           std::function<void(const declarativeui::DragGestureValue&, declarativeui::CGRect)> changed,
                                           std::function<void(const declarativeui::DragGestureValue&, declarativeui::CGRect)> ended);

declarativeui::AnyView segmentedPickerLabel(const std::string& titleKey, bool highlighted);

}  // namespace detail

/// Option: equality-comparable and hashable (options identify their labels).
template <class Option>
struct SegmentedPicker {
    struct PickerState {
        struct DragState {
            enum class Kind { dragSelected, none, dragDeselected };
            Kind kind = Kind::none;
            /// The gesture's translation at its latest change (dragSelected only).
            declarativeui::CGSize translation;
            static DragState dragSelected(declarativeui::CGSize translation) { return {Kind::dragSelected, translation}; }
            static DragState none() { return {}; }
            static DragState dragDeselected() { return {Kind::dragDeselected, {}}; }
            bool operator==(const DragState&) const = default;
        };

        Option selection;
        std::optional<Option> pendingSelection;
        std::vector<Option> options;
        DragState drag;

        PickerState(Option selection, std::optional<Option> pendingSelection, std::vector<Option> options,
                    DragState drag = DragState::none())
            : selection(std::move(selection)),
              pendingSelection(std::move(pendingSelection)),
              options(std::move(options)),
              drag(drag) {}

        const Option& highlighted() const { return pendingSelection ? *pendingSelection : selection; }

        template <viewcraft::DragGestureValue Value>
        void onChanged(const Value& value, declarativeui::CGRect rect) {
            detail::SegmentedPickerSegments segments{rect.size.width, options.size()};
            if (!segments.usable()) return;
            const auto w = segments.segmentWidth();
            if (auto i = selectionIndex()) {
                const auto minX = w * static_cast<declarativeui::CGFloat>(*i);
                const auto maxX = minX + w;
                const auto start = value.startLocation().x;
                drag = minX <= start && start < maxX ? DragState::dragSelected(value.translation())
                                                     : DragState::dragDeselected();
            }
            pendingSelection = options[segments.indexAt(value.location().x)];
        }

        template <viewcraft::DragGestureValue Value>
        void onEnded(const Value& value, declarativeui::CGRect rect) {
            pendingSelection.reset();
            detail::SegmentedPickerSegments segments{rect.size.width, options.size()};
            if (segments.usable()) {
                const auto w = segments.segmentWidth();
                const bool movedLess = std::abs(value.translation().width) < w;
                if (drag.kind == DragState::Kind::dragSelected && movedLess) {
                    const long step = detail::segmentedPickerFlickStep(value.predictedEndTranslation().width, w);
                    if (auto i = selectionIndex()) {
                        const long last = static_cast<long>(options.size()) - 1;
                        selection = options[static_cast<std::size_t>(std::clamp(static_cast<long>(*i) + step, 0L, last))];
                    }
                } else if (drag.kind != DragState::Kind::none) {
                    selection = options[segments.indexAt(value.location().x)];
                }
            }
            drag = DragState::none();
        }

        /// The thumb's rectangle, or nothing when the selection is not among the options.
        std::optional<declarativeui::CGRect> selectionFrame(declarativeui::CGSize size) const {
            auto i = selectionIndex();
            if (!i) return std::nullopt;
            const auto n = options.size();
            const auto w = size.width / static_cast<declarativeui::CGFloat>(n);
            const auto offset = drag.kind == DragState::Kind::dragSelected ? drag.translation.width : 0;
            return declarativeui::CGRect{detail::segmentedPickerThumbX(*i, offset, size, n), 0, w, size.height};
        }

        bool operator==(const PickerState&) const = default;

    private:
        std::optional<std::size_t> selectionIndex() const {
            auto it = std::find(options.begin(), options.end(), selection);
            if (it == options.end()) return std::nullopt;
            return static_cast<std::size_t>(it - options.begin());
        }
    };

    declarativeui::Binding<Option> selection;
    std::function<std::string(const Option&)> optionTitleKey;
    declarativeui::State<PickerState> state;

    SegmentedPicker(std::vector<Option> options, declarativeui::Binding<Option> selection,
                    std::function<std::string(const Option&)> optionTitleKey)
        : selection(selection),
          optionTitleKey(std::move(optionTitleKey)),
          state(PickerState(selection.get(), std::nullopt, std::move(options))) {}

    auto dynamicProperties() { return std::tie(selection, state); }

    declarativeui::AnyView body() const {
        const PickerState current = state.get();
        auto stateBinding = state.binding();
        std::vector<std::pair<std::string, declarativeui::AnyView>> labels;
        for (const auto& option : current.options) {
            labels.emplace_back(std::to_string(std::hash<Option>{}(option)),
                                detail::segmentedPickerLabel(optionTitleKey(option), option == current.highlighted()));
        }
        auto thumb = [current](declarativeui::CGSize size) { return current.selectionFrame(size); };
        auto changed = [stateBinding](const declarativeui::DragGestureValue& value, declarativeui::CGRect rect) {
            auto next = stateBinding.get();
            next.onChanged(viewcraft::DragGestureValueAdapter(value), rect);
            stateBinding.set(std::move(next));
        };
        auto ended = [stateBinding](const declarativeui::DragGestureValue& value, declarativeui::CGRect rect) {
            auto next = stateBinding.get();
            next.onEnded(viewcraft::DragGestureValueAdapter(value), rect);
            stateBinding.set(std::move(next));
        };
        auto binding = selection;
        return detail::segmentedPickerBody(std::move(labels), thumb, changed, ended)
            .onChange(current.selection,
                      std::function<void(const Option&)>([binding](const Option& value) {
                          binding.set(value);
                          detail::segmentedPickerSelectionFeedback();
                      }))
            .onChange(binding.get(), std::function<void(const Option&)>([stateBinding](const Option& value) {
                          auto next = stateBinding.get();
                          next.selection = value;
                          stateBinding.set(std::move(next));
                      }));
    }
};

}  // namespace qmuiutils
