#pragma once
// The position of a row or an item: Foundation's plain value, so that a
// fetched-results controller's positions are a table's positions.

#include "Platform/Foundation/IndexPath.hpp"

namespace uikit {

using IndexPath = foundation::IndexPath;

}  // namespace uikit
