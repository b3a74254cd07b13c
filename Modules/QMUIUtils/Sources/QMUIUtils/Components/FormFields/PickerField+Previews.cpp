/*
 * Builds two sample screens over three options, the picker field and the bare list, each inside a
 * StateView that starts at the first option and hands its content a binding, so a choice made in
 * the control comes back as the value shown.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/FormFields/PickerField+Previews.hpp"

#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/FormFields/PickerField.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/PickerList/PickerList.hpp"
#include "Modules/Viewcraft/Sources/StateView.hpp"

namespace qmuiutils {

namespace {

// The case's name, as the previews show it.
template <class Options>
std::string previewCaseName(Options option, bool capitalised) {
    // The two preview structs each declare their own Options enum, so this is a template; the enum
    // passed in must have the enumerators one, two and three.
    switch (option) {
        case Options::one:
            return capitalised ? "One" : "one";
        case Options::two:
            return capitalised ? "Two" : "two";
        case Options::three:
            return capitalised ? "Three" : "three";
    }
    // Reached only by a value outside the three enumerators, which gets an empty name.
    return {};
}

}  // namespace

declarativeui::AnyView PickerField_Previews::previews() {
    using Field = PickerField<Options>;
    return viewcraft::StateView<Options>(Options::one, [](declarativeui::Binding<Options> selection) {
        return declarativeui::AnyView(Field("Option", selection, {allCases.begin(), allCases.end()},
                                            [](const Options& option) { return previewCaseName(option, true); }));
    });
}

declarativeui::AnyView BottomSheetPicker_Previews::previews() {
    return viewcraft::StateView<Options>(Options::one, [](declarativeui::Binding<Options> selection) {
        auto list = PickerList<Options>({allCases.begin(), allCases.end()}, selection,
                                        [](const Options& option) { return previewCaseName(option, true); });
        // The text reads the same binding the list writes, so it shows what a tap stored.
        return declarativeui::VStack(
            declarativeui::ViewList{declarativeui::TextVerbatim("Selection: ") +
                                        declarativeui::TextVerbatim(previewCaseName(selection.get(), false)),
                                    list});
    });
}

}  // namespace qmuiutils
