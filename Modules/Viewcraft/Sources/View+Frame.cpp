#include "Modules/Viewcraft/Sources/View+Frame.hpp"

namespace viewcraft {

declarativeui::AnyView frame(const declarativeui::AnyView& view, declarativeui::CGRect rect) {
    return view.frame(rect.size.width, rect.size.height, declarativeui::Alignment::center())
        .position(rect.midX(), rect.midY());
}

}  // namespace viewcraft
