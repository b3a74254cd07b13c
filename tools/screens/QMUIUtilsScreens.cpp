// The declarative components of QMUIUtils in the catalogue: the picker field
// and the bottom sheet it opens, the picker list and the segmented picker,
// each as its design-time preview shows it, hosted the way screens host them.

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/FormFields/PickerField+Previews.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/SegmentedPicker/SegmentedPicker+Previews.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace utilsscreens {

// Each screen below starts here, so a preview is hosted in a fresh controller before any tap is
// made on it.
void showPreview(ScreenBuild& build, declarativeui::AnyView preview) {
    build.show(declarativeui::UIHostingController::create(std::move(preview)));
}

void pickerFieldClosed(ScreenBuild& build) { showPreview(build, qmuiutils::PickerField_Previews::previews()); }

// Goes one step further than the closed field and checks the result itself. If the tap reports
// false, it stops there, since without a tap a missing sheet would say nothing about the field.
void pickerFieldOpen(ScreenBuild& build) {
    showPreview(build, qmuiutils::PickerField_Previews::previews());
    if (!build.tapElement("Option")) return;
    // Leaves the sheet time to be presented before the root controller is asked for it.
    build.wait(0.5);
    // The sheet is looked for as a controller presented by the window's root, so an empty
    // presentedViewController counts as a failed screen.
    auto root = build.window()->rootViewController();
    if (!root || !root->presentedViewController()) build.fail("a tap on the field opens no bottom sheet");
}

void pickerListFirst(ScreenBuild& build) { showPreview(build, qmuiutils::BottomSheetPicker_Previews::previews()); }

// The tap's result isn't checked here; the text expected in the catalogue entry, "Selection: two",
// differs from the first screen's and so depends on the choice having changed.
void pickerListSecond(ScreenBuild& build) {
    showPreview(build, qmuiutils::BottomSheetPicker_Previews::previews());
    build.tapElement("Two");
}

void segmentedPickerFirst(ScreenBuild& build) { showPreview(build, qmuiutils::SegmentedPicker_Previews::previews()); }

// The pause after the tap lets the control settle on the new segment before the screen is taken as
// finished.
void segmentedPickerSecond(ScreenBuild& build) {
    showPreview(build, qmuiutils::SegmentedPicker_Previews::previews());
    build.tapElement("Two");
    build.wait(0.5);
}

}  // namespace utilsscreens

// Each entry pairs a group and a state name with the function that builds it, and lists text the
// finished screen has to show.
void addQMUIUtilsScreens(ScreenCatalogue& catalogue) {
    using namespace utilsscreens;
    catalogue.add("picker-field", "closed", "The picker field's preview: its title and the current choice.",
                  pickerFieldClosed, {.shows = {{"Option, One"}}});
    catalogue.add("picker-field", "open", "A tap on the field: the bottom sheet with the options.", pickerFieldOpen,
                  {.shows = {{"switch \"Two\""}}});
    catalogue.add("picker-list", "first", "The picker list's preview, the first option chosen.", pickerListFirst,
                  {.shows = {{"Selection: one"}}});
    catalogue.add("picker-list", "second", "The second option tapped.", pickerListSecond,
                  {.shows = {{"Selection: two"}}});
    catalogue.add("segmented-picker", "first", "The segmented picker's preview on light and on black.",
                  segmentedPickerFirst, {.shows = {{"Three"}}});
    catalogue.add("segmented-picker", "second", "\"Two\" tapped on the first picker.", segmentedPickerSecond,
                  {.shows = {{"Three"}}});
}

}  // namespace quelmoscreens
