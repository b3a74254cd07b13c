#pragma once
// The resource bundle of QMUIUtils: looked up anew on every access, first the
// bundle of this library's code, then QMUIUtils_QMUIUtils.bundle inside it.

#include <memory>

#include "Platform/Foundation/Bundle.hpp"

namespace qmuiutils {

/// The package name the resource bundle is named after.
inline constexpr std::string_view moduleName = "QMUIUtils";

struct Bundle {
    /// The resource bundle; a missing one stops the program.
    static std::shared_ptr<foundation::Bundle> moduleBundle();
};

}  // namespace qmuiutils
