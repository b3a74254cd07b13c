#pragma once
// The data layer's display texts (watchlist section titles, geo-area labels).
// They belong to the application's string tables; this library's resource
// bundle carries them too, in en, de, fr and it, for a main bundle without them.

#include <string>
#include <string_view>

namespace quelmodal {

/// The text of `key` in the main bundle's default table, else in QuelmoDAL.bundle's;
/// the key itself when neither has it.
std::string localizedString(std::string_view key);

}  // namespace quelmodal
