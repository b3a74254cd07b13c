#pragma once
// A form field that shows its title and the current choice and, when tapped,
// opens a bottom sheet with the option list under the field's title. Choosing
// writes the caller's selection at once and leaves the sheet open; the sheet
// closes through "Done", a tap on the dimmed area or a drag.

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/BottomSheet/BottomSheet.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/PickerList/PickerList.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SheetView.hpp"
#include "Platform/DeclarativeUI/View.hpp"

namespace qmuiutils {

namespace detail {
declarativeui::AnyView pickerFieldLabel(const std::string& titleKey, const std::string& choiceKey,
                                        declarativeui::Binding<bool> isActive);
}

/// Option: equality-comparable and hashable.
template <class Option>
struct PickerField {
    std::string titleKey;
    declarativeui::Binding<Option> selection;
    std::vector<Option> options;
    std::function<std::string(const Option&)> optionTitleKey;
    declarativeui::State<bool> isActive{false};

    PickerField(std::string titleKey, declarativeui::Binding<Option> selection, std::vector<Option> options,
                std::function<std::string(const Option&)> optionTitleKey)
        : titleKey(std::move(titleKey)),
          selection(std::move(selection)),
          options(std::move(options)),
          optionTitleKey(std::move(optionTitleKey)) {}

    auto dynamicProperties() { return std::tie(selection, isActive); }

    declarativeui::AnyView body() const {
        auto active = isActive.binding();
        auto field = detail::pickerFieldLabel(titleKey, optionTitleKey(selection.get()), active);
        auto title = titleKey;
        auto list = PickerList<Option>(options, selection, optionTitleKey);
        return bottomSheet(std::move(field), active, [title, active, list] {
            return declarativeui::AnyView(SheetView(title, active, [list] { return declarativeui::AnyView(list); }));
        });
    }
};

}  // namespace qmuiutils
