#pragma once
// Design-time previews of the segmented picker: three sample options driven
// by a state view under a text that shows the selection, and the same picker
// on a black background.

#include "Platform/DeclarativeUI/View.hpp"

namespace qmuiutils {

struct SegmentedPicker_Previews {
    static declarativeui::AnyView previews();
};

}  // namespace qmuiutils
