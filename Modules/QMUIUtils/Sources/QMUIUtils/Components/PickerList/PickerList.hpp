#pragma once
// The option list of a picker sheet: one check-mark row per option, exactly
// the row equal to the selection on. Tapping another row selects it at once;
// tapping the row that is on changes nothing.

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/DeclarativeUI/View.hpp"

namespace qmuiutils {

/// A row: the label (title style when on, body style when off, black), a
/// spacer and a 22-point check mark or circle; tapping it flips the on-state.
struct PickerListToggleStyle {
    declarativeui::AnyView makeBody(const declarativeui::ToggleStyleConfiguration& configuration) const;
};

namespace detail {
/// One toggle per (identity, title key, on-state), styled as picker rows.
struct PickerListRow {
    std::string id;
    std::string titleKey;
    declarativeui::Binding<bool> isOn;
};
declarativeui::AnyView pickerListBody(std::vector<PickerListRow> rows);
}  // namespace detail

/// Option: equality-comparable and hashable.
template <class Option>
struct PickerList {
    std::vector<Option> options;
    declarativeui::Binding<Option> selection;
    std::function<std::string(const Option&)> optionTitleKey;

    PickerList(std::vector<Option> options, declarativeui::Binding<Option> selection,
               std::function<std::string(const Option&)> optionTitleKey)
        : options(std::move(options)), selection(std::move(selection)), optionTitleKey(std::move(optionTitleKey)) {}

    auto dynamicProperties() { return std::tie(selection); }

    declarativeui::AnyView body() const {
        std::vector<detail::PickerListRow> rows;
        for (const auto& option : options) {
            auto binding = selection;
            declarativeui::Binding<bool> isOn([binding, option] { return binding.get() == option; },
                                              [binding, option](bool on) {
                                                  if (on) binding.set(option);
                                              });
            rows.push_back({std::to_string(std::hash<Option>{}(option)), optionTitleKey(option), isOn});
        }
        return detail::pickerListBody(std::move(rows));
    }
};

}  // namespace qmuiutils
