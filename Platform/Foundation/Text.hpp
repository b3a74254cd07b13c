#pragma once
// Text operations on UTF-8 strings with the platform's Unicode semantics:
// user-perceived characters (extended grapheme clusters), UTF-16 lengths,
// full case mapping, canonical equivalence, case- and diacritic-insensitive
// comparison and search, and trimming. Invalid UTF-8 reads as U+FFFD.
//
// Ranges (NSRange) returned here are byte offsets into the UTF-8 text unless
// a function says UTF-16; utf16Offset/byteOffset convert between the two.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/Locale.hpp"

namespace foundation {

inline constexpr std::size_t NSNotFound = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;

    constexpr std::size_t upperBound() const { return location + length; }
    constexpr bool operator==(const NSRange&) const = default;
};

enum class ComparisonResult { orderedAscending = -1, orderedSame = 0, orderedDescending = 1 };

/// Options of comparison and search; combine with |.
enum class CompareOptions : unsigned {
    none = 0,
    caseInsensitive = 1,
    /// Compare bytes: no canonical equivalence.
    literal = 2,
    /// Search from the end: the last occurrence.
    backwards = 4,
    /// The match must start the text (or end it, with backwards).
    anchored = 8,
    diacriticInsensitive = 128,
};

constexpr CompareOptions operator|(CompareOptions a, CompareOptions b) {
    return static_cast<CompareOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(CompareOptions set, CompareOptions option) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

// Characters and lengths

/// The user-perceived characters (extended grapheme clusters) in order.
std::vector<std::string> characters(std::string_view text);
/// The number of user-perceived characters.
std::size_t characterCount(std::string_view text);
/// The length in UTF-16 code units, as the platform's NSString counts.
std::size_t utf16Length(std::string_view text);
/// The UTF-16 offset of a byte offset (clamped to the text; inside a scalar it counts that scalar's start).
std::size_t utf16Offset(std::string_view text, std::size_t byteOffset);
/// The byte offset of a UTF-16 offset (clamped; inside a surrogate pair it gives the pair's start).
std::size_t byteOffset(std::string_view text, std::size_t utf16Offset);
/// The Unicode scalars of the text.
std::u32string unicodeScalars(std::string_view text);
std::string fromUnicodeScalars(std::u32string_view scalars);

// Case

/// Full, locale-independent case mapping ("ß" upper-cases to "SS").
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
/// Case mapping with a language's rules (Turkish dotted i and the like).
std::string uppercased(std::string_view text, const Locale& locale);
std::string lowercased(std::string_view text, const Locale& locale);
/// The first character of every word upper case and the rest lower case, words being
/// delimited by white space and line breaks (NSString's capitalizedString).
std::string capitalized(std::string_view text);
/// Lower-cases A-Z only, leaving every other byte: for protocol tokens (schemes,
/// hosts, header and attribute names), whose case rules never depend on a language.
std::string asciiLowercased(std::string_view text);

/// The offset of the first byte that breaks UTF-8 (overlong forms, surrogates and
/// values above U+10FFFF included), or nullopt for valid UTF-8.
std::optional<std::size_t> firstInvalidUTF8Offset(std::string_view text);
inline bool isValidUTF8(std::string_view text) { return !firstInvalidUTF8Offset(text); }

// Normalisation and equivalence

/// NFC: canonical composition.
std::string precomposedStringWithCanonicalMapping(std::string_view text);
/// NFD: canonical decomposition.
std::string decomposedStringWithCanonicalMapping(std::string_view text);
/// True when the texts are canonically equivalent ("é" composed or as e + U+0301).
bool canonicallyEquivalent(std::string_view a, std::string_view b);
/// The standard string order: Unicode scalars of the NFC forms.
ComparisonResult canonicalCompare(std::string_view a, std::string_view b);

// Comparison and search (locale-independent folding)

ComparisonResult compare(std::string_view a, std::string_view b, CompareOptions options = CompareOptions::none);
/// The byte range of the first (or, with backwards, last) occurrence of `of` in `in`.
/// A match covers whole user-perceived characters; an empty needle is never found.
std::optional<NSRange> range(std::string_view of, std::string_view in, CompareOptions options = CompareOptions::none);
bool contains(std::string_view text, std::string_view other, CompareOptions options = CompareOptions::none);
/// The platform's "localized standard" search: case- and diacritic-insensitive
/// ("Zurich" finds "Zürich", "strasse" finds "Straße"). Byte range.
std::optional<NSRange> localizedStandardRange(std::string_view of, std::string_view in);
bool localizedStandardContains(std::string_view text, std::string_view other);

// Trimming

/// Removes leading and trailing scalars of the set.
std::string trimmingCharacters(std::string_view text, const CharacterSet& set);
/// Splits at every scalar of the set (empty pieces kept, as the platform does).
std::vector<std::string> components(std::string_view text, const CharacterSet& separatedBy);

}  // namespace foundation
