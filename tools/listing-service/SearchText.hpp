#pragma once
// The form in which names and typed texts are compared: case and accents
// folded, punctuation and runs of blanks made one blank, so "st. gal" finds
// "St. Gallen" and "chatel" finds "Châtel-Joux".

#include <string>
#include <string_view>

namespace listingservice {

/// The folded form of a UTF-8 text; invalid bytes are dropped.
std::string searchForm(std::string_view text);

/// How a folded name matches a folded query; lower is better.
enum class Match { exact = 0, prefix = 1, wordPrefix = 2, none = 3 };

/// Exact, a prefix of the whole name, or a prefix starting at one of its words.
Match matchName(std::string_view foldedName, std::string_view foldedQuery);

}  // namespace listingservice
