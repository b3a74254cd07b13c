#include "Modules/Viewcraft/Sources/View+Frame.hpp"

#include <limits>

namespace viewcraft {

declarativeui::AnyView frame(const declarativeui::AnyView& view, declarativeui::CGRect rect) {
    using declarativeui::Alignment;
    using declarativeui::CGFloat;
    const CGFloat width = rect.size.width;
    const CGFloat height = rect.size.height;
    // A position: the framed view's centre at the rectangle's centre, inside a
    // frame that takes the whole offer and keeps its origin top-leading.
    const CGFloat unbounded = std::numeric_limits<CGFloat>::infinity();
    return view.frame(width, height, Alignment::center())
        .offset(rect.midX() - width / 2, rect.midY() - height / 2)
        .frame(std::nullopt, unbounded, std::nullopt, unbounded, Alignment::topLeading());
}

}  // namespace viewcraft
