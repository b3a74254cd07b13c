/*
 * Turns the rows that PickerList prepares into a column of toggles drawn as check-mark buttons. No
 * selection is stored here: a row's on-state is a binding that compares the picker's selection
 * with its option, and a tap writes through it. The style sees only that binding, so the rule of
 * one chosen option lives in PickerList's setter.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/PickerList/PickerList.hpp"

#include <limits>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Color+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"

namespace qmuiutils {

using declarativeui::AnyView;
using declarativeui::CGFloat;

AnyView PickerListToggleStyle::makeBody(const declarativeui::ToggleStyleConfiguration& configuration) const {
    const bool on = configuration.isOn.get();
    auto& fonts = Font::quelmo();
    // The symbol's font size follows the user's text size setting, while its frame stays at 22 by
    // 22 points.
    const auto symbolSize = uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::title1)->pointSize();
    auto symbol = declarativeui::ImageSystemName(on ? "checkmark.circle.fill" : "circle")
                      .resizable()
                      .font(uikit::UIFont::systemFontOfSize(symbolSize,
                                                            on ? uikit::UIFontWeight::bold : uikit::UIFontWeight::thin))
                      .foregroundColor(on ? Color::quelmoBlue60() : Color::quelmoGrey40())
                      .frame(CGFloat(22), CGFloat(22));
    // Black on the light sheet; the label colour keeps it readable on the dark one.
    auto label =
        configuration.label.font(on ? fonts.title3() : fonts.body()).foregroundColor(uikit::UIColor::labelColor());
    auto isOn = configuration.isOn;
    // A tap sends the opposite state. With option two selected, tapping three sends true and three
    // is written; tapping two sends false, which PickerList's setter ignores, so a choice can't be
    // cleared.
    return declarativeui::Button(
        declarativeui::HStack(declarativeui::ViewList{label, declarativeui::Spacer(), symbol}).padding(),
        [isOn] { isOn.set(!isOn.get()); });
}

namespace detail {

AnyView pickerListBody(std::vector<PickerListRow> rows) {
    std::vector<std::pair<std::string, AnyView>> views;
    for (auto& row : rows) {
        auto toggle = declarativeui::Toggle(declarativeui::Text(row.titleKey), row.isOn)
                          .toggleStyle([](const declarativeui::ToggleStyleConfiguration& configuration) {
                              return PickerListToggleStyle().makeBody(configuration);
                          });
        // The id, made from the option's hash, identifies the row in the list. At 48 points a row
        // and no spacing, three options stand 144 points high.
        views.emplace_back(row.id, toggle.frame(std::nullopt, CGFloat(48)));
    }
    const auto unbounded = std::numeric_limits<CGFloat>::infinity();
    return declarativeui::VStack(declarativeui::ViewList{declarativeui::detail::forEachCore(std::move(views))},
                                 declarativeui::HorizontalAlignment::leading, 0)
        .frame(std::nullopt, unbounded, std::nullopt, std::nullopt, declarativeui::Alignment::center());
}

}  // namespace detail

}  // namespace qmuiutils
