#pragma once
// The picker's resource bundle (SearchLocationPicker_SearchLocationPicker.bundle
// beside the program), looked up anew on every access.

#include <memory>
#include <string_view>

#include "Platform/Foundation/Bundle.hpp"

namespace searchlocationpicker {

inline constexpr std::string_view moduleName = "SearchLocationPicker";

struct Bundle {
    /// The resource bundle; a missing one stops the program.
    static std::shared_ptr<foundation::Bundle> moduleBundle();
};

}  // namespace searchlocationpicker
