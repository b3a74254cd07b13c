#include "Modules/QMUIUtils/Sources/QMUIUtils/TableView/AnyTableSection.hpp"

#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Color+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"

namespace qmuiutils::detail {

declarativeui::AnyView anyTableSectionHeader(const std::string& text) {
    return declarativeui::Text(text).font(Font::quelmo().footnote()).foregroundColor(Color::quelmoGrey90());
}

declarativeui::AnyView anyTableSectionBody(const std::string& title,
                                           std::vector<std::pair<std::string, declarativeui::AnyView>> rows) {
    return declarativeui::Section(declarativeui::ViewList{declarativeui::detail::forEachCore(std::move(rows))},
                                  AnyTableSectionHeaderView{title}, declarativeui::EmptyView());
}

}  // namespace qmuiutils::detail
