#pragma once
// Button titles by localisation key, as interface files set them: the key is
// looked up in the main bundle's default strings table (a missing key shows
// the key itself) and the text becomes the title of the normal and the
// highlighted state. The key is not kept: reading gives the empty string.
// Main thread.

#include <string>
#include <string_view>

#include "Platform/UIKit/UIButton.hpp"

namespace qmuibase {

std::string stringId(const uikit::UIButton& button);
void setStringId(uikit::UIButton& button, std::string_view key);

/// As stringId, with the text as an attributed title without attributes.
std::string attributedStringId(const uikit::UIButton& button);
void setAttributedStringId(uikit::UIButton& button, std::string_view key);

}  // namespace qmuibase
