#pragma once
// Design-time previews of the picker field and the picker list: sample
// options driven by a state view, with no behaviour of their own.

#include <array>
#include <string>

#include "Platform/DeclarativeUI/View.hpp"

namespace qmuiutils {

struct PickerField_Previews {
    enum class Options : int { one = 0, two = 1, three = 2 };
    static constexpr std::array<Options, 3> allCases = {Options::one, Options::two, Options::three};
    static declarativeui::AnyView previews();
};

struct BottomSheetPicker_Previews {
    enum class Options : int { one = 0, two = 1, three = 2 };
    static constexpr std::array<Options, 3> allCases = {Options::one, Options::two, Options::three};
    static declarativeui::AnyView previews();
};

}  // namespace qmuiutils
