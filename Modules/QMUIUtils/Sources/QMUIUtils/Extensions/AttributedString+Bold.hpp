#pragma once
// Setting the first occurrence of a text in the brand's bold face.

#include <string_view>

#include "Platform/Foundation/NSAttributedString.hpp"

namespace qmuiutils {

/// A copy of `string` whose first exact (case- and diacritic-sensitive)
/// occurrence of `text` carries "OpenSans-Bold" 16, scaled for the headline
/// style; every other attribute stays. Unchanged when `text` does not occur,
/// is empty, or the bold face is not registered.
foundation::NSAttributedString partiallyBolded(const foundation::NSAttributedString& string, std::string_view text);

}  // namespace qmuiutils
