/*
 * Builds the view of a sheet as a header row stacked on the content with no gap. SheetView::body()
 * makes the content first and passes it in with the binding, which the button writes back to.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SheetView.hpp"

#include <limits>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"

namespace qmuiutils::detail {

declarativeui::AnyView sheetViewBody(const std::string& titleKey, declarativeui::Binding<bool> isShown,
                                     declarativeui::AnyView content) {
    using declarativeui::Alignment;
    const auto unbounded = std::numeric_limits<declarativeui::CGFloat>::infinity();
    // The title takes the width the button leaves, so the button sits at the trailing edge.
    auto title = declarativeui::Text(titleKey)
                     .font(Font::quelmo().caption())
                     .frame(std::nullopt, unbounded, std::nullopt, std::nullopt, Alignment::leading());
    // The lambda keeps its own copy of the binding, since a tap comes after this function has
    // returned. It negates the value read at that moment.
    auto done = declarativeui::Button("Done", [isShown] { isShown.set(!isShown.get()); });
    auto header = declarativeui::HStack(declarativeui::ViewList{title, done}).padding();
    return declarativeui::VStack(declarativeui::ViewList{header, std::move(content)},
                                 declarativeui::HorizontalAlignment::center, 0);
}

}  // namespace qmuiutils::detail
