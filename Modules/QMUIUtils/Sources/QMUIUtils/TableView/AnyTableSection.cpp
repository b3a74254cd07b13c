/*
 * Holds the parts of a table section that do not depend on the item type.
 * AnyTableSection<Item>::body() turns its items into keyed buttons and hands them over here to be
 * stacked under the header.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/TableView/AnyTableSection.hpp"

#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Color+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"

namespace qmuiutils::detail {

declarativeui::AnyView anyTableSectionHeader(const std::string& text) {
    return declarativeui::Text(text).font(Font::quelmo().footnote()).foregroundColor(Color::quelmoGrey90());
}

// The string in each pair is the row's identity. With no rows, the header still shows.
declarativeui::AnyView anyTableSectionBody(const std::string& title,
                                           std::vector<std::pair<std::string, declarativeui::AnyView>> rows) {
    // A section: the header, then the rows; no footer.
    return declarativeui::VStack(
        declarativeui::ViewList{AnyTableSectionHeaderView{title}, declarativeui::detail::forEachCore(std::move(rows))},
        declarativeui::HorizontalAlignment::leading);
}

}  // namespace qmuiutils::detail
