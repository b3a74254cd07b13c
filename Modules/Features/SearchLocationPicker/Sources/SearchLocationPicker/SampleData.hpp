#pragma once
// The built-in popular locations of the picker.

#include <string_view>

namespace searchlocationpicker {

struct SampleData {
    /// A UTF-8 JSON text in the form of the geo service's answer: 14 results,
    /// 11 places and 3 cantons, each location in the four app languages.
    static const std::string_view popularLocations;
};

}  // namespace searchlocationpicker
