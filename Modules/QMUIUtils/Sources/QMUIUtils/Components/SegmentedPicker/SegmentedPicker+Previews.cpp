#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SegmentedPicker/SegmentedPicker+Previews.hpp"

#include <string>
#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SegmentedPicker/SegmentedPicker.hpp"
#include "Modules/Viewcraft/Sources/StateView.hpp"

namespace qmuiutils {

namespace {

// Sample options named as the other previews name theirs, so the sample reads the same in every
// language; its caption in `captionColor`, legible on the sample's ground.
declarativeui::AnyView segmentedPickerPreviewSample(uikit::UIColor captionColor) {
    return viewcraft::StateView<std::string>("One", [captionColor](declarativeui::Binding<std::string> selection) {
        return declarativeui::VStack(declarativeui::ViewList{
            declarativeui::TextVerbatim(selection.get()).foregroundColor(captionColor),
            SegmentedPicker<std::string>({"One", "Two", "Three"}, selection,
                                         [](const std::string& option) { return option; })});
    });
}

}  // namespace

declarativeui::AnyView SegmentedPicker_Previews::previews() {
    // Both samples keep the default padding from the edges, the second on its black ground.
    return declarativeui::VStack(declarativeui::ViewList{
        segmentedPickerPreviewSample(uikit::UIColor::labelColor()).padding(),
        segmentedPickerPreviewSample(uikit::UIColor::whiteColor()).padding().background(uikit::UIColor::blackColor()),
    });
}

}  // namespace qmuiutils
