#pragma once
// Text helpers: changing the case of the first character only, and cutting a
// bracketed part out of a text. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmutils {

/// The first user-perceived character upper-cased with the locale-independent
/// full case mapping (it may grow: "ß" gives "SS"), the rest unchanged.
std::string capitalizedFirstLetter(std::string_view text);
/// The same with lower case.
std::string lowercasedFirstLetter(std::string_view text);

/// With exactly two characters (opening, closing; each one user-perceived
/// character): removes the stretch from the last occurrence of the opening one
/// through the last occurrence of the closing one when both occur and the
/// closing one comes later, then trims white space and line breaks at both
/// ends. Characters match by canonical equivalence. Other than two characters:
/// none.
std::optional<std::string> removeSubstring(std::string_view text, const std::vector<std::string>& between);

}  // namespace qmutils
