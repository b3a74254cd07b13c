#pragma once
// The lookup behind every UIKit colour token.

#include <string_view>

#include "Platform/UIKit/UIColor.hpp"

namespace qmuiutils {

/// The asset "Quelmo<suffix>" of the resource bundle; a missing asset stops the program.
uikit::UIColor quelmoColorAsset(std::string_view suffix);

}  // namespace qmuiutils
