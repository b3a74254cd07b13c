/*
 * Builds the tappable face of a picker field, title over current choice, whose button flips the
 * same flag that PickerField hands to its bottom sheet, so a tap opens the sheet.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/FormFields/PickerField.hpp"

#include <limits>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Color+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"

namespace qmuiutils::detail {

declarativeui::AnyView pickerFieldLabel(const std::string& titleKey, const std::string& choiceKey,
                                        declarativeui::Binding<bool> isActive) {
    auto& fonts = Font::quelmo();
    // An infinite limit lets the label take the full offered width instead of hugging its text.
    const auto unbounded = std::numeric_limits<declarativeui::CGFloat>::infinity();
    auto stack =
        declarativeui::VStack(
            declarativeui::ViewList{
                declarativeui::Text(titleKey).font(fonts.title3()),
                declarativeui::Text(choiceKey).font(fonts.subheadline()).foregroundColor(Color::quelmoGrey60()),
            },
            declarativeui::HorizontalAlignment::leading, 0)
            .frame(std::nullopt, unbounded, std::nullopt, std::nullopt, declarativeui::Alignment::leading())
            .padding();
    // The flag is read at tap time, not when the label is built.
    return declarativeui::Button(std::move(stack), [isActive] { isActive.set(!isActive.get()); }).buttonStylePlain();
}

}  // namespace qmuiutils::detail
