// The screens of QMUIUtils in the catalogue: the picker field and the option
// list its bottom sheet shows, and the segmented picker, each as its preview
// presents it.

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/FormFields/PickerField+Previews.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SegmentedPicker/SegmentedPicker+Previews.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/DeclarativeUI/ViewGraph.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace utilsscreens {

std::shared_ptr<declarativeui::UIHostingController> showPreview(ScreenBuild& build, declarativeui::AnyView preview) {
    auto host = declarativeui::UIHostingController::create(std::move(preview));
    build.show(host);
    return host;
}

/// Taps the text of a hosted view as a finger does.
bool tapText(ScreenBuild& build, declarativeui::UIHostingController& host, std::string_view text) {
    auto graph = host.graph();
    graph->updateIfNeeded();
    auto node = graph->findText(text);
    if (!node || !graph->tap(node)) {
        build.fail("no text \"" + std::string(text) + "\" to tap");
        return false;
    }
    return build.settle();
}

void pickerFieldClosed(ScreenBuild& build) { showPreview(build, qmuiutils::PickerField_Previews::previews()); }

void pickerFieldSheet(ScreenBuild& build) {
    auto host = showPreview(build, qmuiutils::PickerField_Previews::previews());
    if (!tapText(build, *host, "Option")) return;
    auto sheet = std::dynamic_pointer_cast<declarativeui::UIHostingController>(host->presentedViewController());
    if (!sheet) {
        build.fail("the field did not open its sheet");
        return;
    }
    tapText(build, *sheet, "Two");
}

void pickerListPreview(ScreenBuild& build) { showPreview(build, qmuiutils::BottomSheetPicker_Previews::previews()); }

void segmentedPickerPreview(ScreenBuild& build) { showPreview(build, qmuiutils::SegmentedPicker_Previews::previews()); }

}  // namespace utilsscreens

void addQMUIUtilsScreens(ScreenCatalogue& catalogue) {
    using namespace utilsscreens;
    catalogue.add("picker-field", "closed", "The field shows its title and the current choice, One.",
                  pickerFieldClosed);
    catalogue.add("picker-field", "sheet-open",
                  "A tap on the field: its options in the bottom sheet, Two chosen, the sheet still open.",
                  pickerFieldSheet);
    catalogue.add("picker-list", "preview", "The option list with its selection above it, One chosen.",
                  pickerListPreview);
    catalogue.add("segmented-picker", "preview", "Three options, the first chosen, on light and on black.",
                  segmentedPickerPreview);
}

}  // namespace quelmoscreens
