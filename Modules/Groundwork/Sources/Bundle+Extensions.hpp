#pragma once
// The resource bundle of a package, shipped inside the bundle of its code.

#include <memory>
#include <string_view>

#include "Platform/Foundation/Bundle.hpp"

namespace groundwork {

/// The bundle "<name>_<name>.bundle" inside `bundle` (for QMServices:
/// QMServices_QMServices.bundle). Looked up anew on every call. A missing or
/// unreadable resource bundle is a packaging fault: the program stops.
std::shared_ptr<foundation::Bundle> packageResources(const foundation::Bundle& bundle, std::string_view packageName);

}  // namespace groundwork
