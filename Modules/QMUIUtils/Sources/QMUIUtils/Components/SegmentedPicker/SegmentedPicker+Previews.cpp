#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SegmentedPicker/SegmentedPicker+Previews.hpp"

#include <string>
#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SegmentedPicker/SegmentedPicker.hpp"
#include "Modules/Viewcraft/Sources/StateView.hpp"

namespace qmuiutils {

namespace {

declarativeui::AnyView segmentedPickerPreviewSample() {
    return viewcraft::StateView<std::string>("Rent", [](declarativeui::Binding<std::string> selection) {
        return declarativeui::VStack(
            declarativeui::ViewList{declarativeui::TextVerbatim(selection.get()),
                                    SegmentedPicker<std::string>({"Rent", "Buy", "Both"}, selection,
                                                                 [](const std::string& option) { return option; })});
    });
}

}  // namespace

declarativeui::AnyView SegmentedPicker_Previews::previews() {
    // Both samples keep the default padding from the edges, the second on its black ground.
    return declarativeui::VStack(declarativeui::ViewList{
        segmentedPickerPreviewSample().padding(),
        segmentedPickerPreviewSample().padding().background(uikit::UIColor::blackColor()),
    });
}

}  // namespace qmuiutils
