/*
 * Works on UTF-8 text by scalars, user-perceived characters and UTF-16 offsets, with ICU supplying
 * break rules, normalization and case mapping. Most functions first decode the text into scalars
 * that remember their byte span, so results can be cut from the original bytes. Comparison and
 * search fold both texts under the same options and compare the folded units; search then maps a
 * hit back to source bytes and accepts it only on character boundaries. The functions keep no
 * state between calls except a break iterator prototype guarded by a mutex.
 */
#include "Platform/Foundation/Text.hpp"

#include "Platform/Foundation/ICUTextInternal.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace foundation {

namespace {

// One decoded scalar and the half-open byte range, start to end, that it takes up in the source
// text.
struct Scalar {
    char32_t value;
    std::size_t start;
    std::size_t end;
};

std::vector<Scalar> decode(std::string_view text) {
    std::vector<Scalar> scalars;
    // A scalar takes at least one byte, so the byte count is an upper bound and the vector never
    // reallocates.
    scalars.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c = 0;
        // Moves i past the sequence. Malformed bytes yield U+FFFD but keep their real span, so the
        // spans still cover the whole text without gaps.
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        scalars.push_back({static_cast<char32_t>(c), static_cast<std::size_t>(start), static_cast<std::size_t>(i)});
    }
    return scalars;
}

// Grapheme boundaries as byte offsets, 0 and the length included. ICU break
// iterators are not thread-safe, so every call clones a shared prototype.
std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    static std::mutex mutex;
    // Built once on first use and kept for the life of the process. It stays null if ICU has no
    // break data.
    static icu::BreakIterator* prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        return icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status);
    }();
    std::unique_ptr<icu::BreakIterator> iterator;
    {
        // The lock covers only the cloning; iteration then runs on a private copy without blocking
        // other threads.
        std::lock_guard lock(mutex);
        if (prototype) iterator.reset(prototype->clone());
    }
    std::vector<std::size_t> boundaries{0};
    // Empty text has the single boundary 0, which callers read as no characters.
    if (text.empty()) return boundaries;
    UErrorCode status = U_ZERO_ERROR;
    // Opening the UTF-8 directly makes the iterator report byte offsets, so none have to be
    // converted from UTF-16.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (!iterator || U_FAILURE(status)) {
        // Without break data every scalar counts on its own.
        for (const auto& s : decode(text)) boundaries.push_back(s.end);
        utext_close(ut);
        return boundaries;
    }
    iterator->setText(ut, status);
    for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next()) {
        boundaries.push_back(static_cast<std::size_t>(b));
    }
    // The iterator still refers to the text, so it goes before the UText is closed.
    iterator.reset();
    utext_close(ut);
    return boundaries;
}

// A text folded for insensitive comparison, each folded scalar remembering
// the source scalar it came from.
struct Folded {
    // units and origin grow in step, while vanished runs parallel to source. One scalar may give
    // several units: U+00E9 decomposes to "e" and U+0301, both with the same origin.
    std::vector<Scalar> source;
    std::u32string units;
    std::vector<std::size_t> origin;  // index into source, per unit
    std::vector<bool> vanished;       // per source scalar: folded to nothing
};

Folded fold(std::string_view text, CompareOptions options) {
    Folded folded;
    folded.source = decode(text);
    folded.vanished.assign(folded.source.size(), false);
    const bool literal = hasOption(options, CompareOptions::literal);
    const bool caseless = hasOption(options, CompareOptions::caseInsensitive);
    const bool markless = hasOption(options, CompareOptions::diacriticInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    for (std::size_t index = 0; index < folded.source.size(); ++index) {
        auto c = static_cast<UChar32>(folded.source[index].value);
        // With neither folding nor decomposition wanted, each scalar is its own unit. Options such
        // as backwards or anchored do not matter here.
        if (literal && !caseless && !markless) {
            folded.units.push_back(static_cast<char32_t>(c));
            folded.origin.push_back(index);
            continue;
        }
        icu::UnicodeString piece(c);
        if (!literal && nfd) {
            UErrorCode s = U_ZERO_ERROR;
            piece = nfd->normalize(piece, s);
        }
        if (caseless) {
            // Case folding can yield text that is not decomposed, so NFD is applied again
            // afterwards. Folding may also lengthen the text: "ß" becomes "ss".
            piece.foldCase();
            if (!literal && nfd) {
                UErrorCode s = U_ZERO_ERROR;
                piece = nfd->normalize(piece, s);
            }
        }
        std::size_t before = folded.units.size();
        for (int32_t i = 0; i < piece.length();) {
            UChar32 unit = piece.char32At(i);
            // Steps by one or two UTF-16 units, so that a surrogate pair is read as one scalar.
            i += U16_LENGTH(unit);
            if (markless && u_charType(unit) == U_NON_SPACING_MARK) continue;
            folded.units.push_back(static_cast<char32_t>(unit));
            folded.origin.push_back(index);
        }
        // True when the scalar added no unit, as a separate U+0301 does when marks are ignored. A
        // precomposed "é" still leaves its "e" and has not vanished.
        folded.vanished[index] = folded.units.size() == before;
    }
    return folded;
}

ComparisonResult order(int value) {
    if (value < 0) return ComparisonResult::orderedAscending;
    if (value > 0) return ComparisonResult::orderedDescending;
    return ComparisonResult::orderedSame;
}

}  // namespace

std::vector<std::string> characters(std::string_view text) {
    auto boundaries = graphemeBoundaries(text);
    std::vector<std::string> result;
    result.reserve(boundaries.size());
    // Neighbouring boundaries enclose one character, so n boundaries give n - 1 pieces.
    for (std::size_t i = 1; i < boundaries.size(); ++i) {
        result.emplace_back(text.substr(boundaries[i - 1], boundaries[i] - boundaries[i - 1]));
    }
    return result;
}

// The boundary 0 is always present, so the subtraction cannot wrap; empty text gives 0.
std::size_t characterCount(std::string_view text) { return graphemeBoundaries(text).size() - 1; }

std::size_t utf16Length(std::string_view text) { return utf16Offset(text, text.size()); }

// Counts the units of every scalar that starts before byteOffset, so an offset inside a scalar
// counts it whole. In "a😀b" the emoji covers bytes 1 to 5, and offsets 3 and 5 both give 1 + 2 =
// 3.
std::size_t utf16Offset(std::string_view text, std::size_t byteOffset) {
    std::size_t units = 0;
    for (const auto& s : decode(text)) {
        if (s.start >= byteOffset) break;
        units += s.value > 0xFFFF ? 2 : 1;
    }
    return units;
}

// Goes the other way and rounds down: an offset between the two halves of a surrogate pair gives
// the start of that scalar. In "a😀b" offset 2 gives byte 1. An offset at or past the end gives the
// text's size.
std::size_t byteOffset(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0;
    for (const auto& s : decode(text)) {
        std::size_t width = s.value > 0xFFFF ? 2 : 1;
        if (units + width > utf16Offset) return s.start;
        units += width;
    }
    return text.size();
}

std::u32string unicodeScalars(std::string_view text) {
    std::u32string out;
    for (const auto& s : decode(text)) out.push_back(s.value);
    return out;
}

std::string fromUnicodeScalars(std::u32string_view scalars) {
    icu::UnicodeString text;
    for (char32_t c : scalars) {
        // Surrogates and values above U+10FFFF are not scalars and have no valid UTF-8 form, so
        // U+FFFD takes their place.
        bool valid = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        text.append(static_cast<UChar32>(valid ? c : 0xFFFD));
    }
    return utf8String(text);
}

std::string uppercased(std::string_view text) { return utf8String(icuString(text).toUpper(icu::Locale::getRoot())); }

// Returns the offset where the first bad sequence begins, not that of the byte that broke it, so
// everything before the result is valid UTF-8.
std::optional<std::size_t> firstInvalidUTF8Offset(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Plain ASCII, the most of most texts, is passed eight bytes at a time.
        std::uint64_t word;
        // Eight whole bytes must remain. memcpy makes the load legal at any alignment.
        if (i + sizeof word <= s.size()) {
            std::memcpy(&word, s.data() + i, sizeof word);
            // The mask picks the top bit of each byte, which ASCII never sets. If one is set, the
            // code below handles a single sequence and the loop then tries a full word again.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += sizeof word;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte tells the length. Stray continuation bytes and 0xF8 upwards get 0 and are
        // rejected, as is a sequence cut off by the end of the text.
        const std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > s.size()) return i;
        // Keeps the payload bits of the lead byte: 0x7F >> 2 is 0x1F for two bytes, then 0x0F for
        // three and 0x07 for four.
        std::uint32_t cp = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Indexed by length: the lowest code point that needs that many bytes. It rejects overlong
        // forms, such as C0 80, which decodes to 0 and is below 0x80.
        static constexpr std::uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += length;
    }
    return std::nullopt;
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte sequences lie outside A to Z, so non-ASCII characters pass through
        // unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string lowercased(std::string_view text) { return utf8String(icuString(text).toLower(icu::Locale::getRoot())); }

// Upper-cases the first character after a delimiter and lower-cases the rest up to the next one.
// Only the white space listed here separates words, so "o'neil well-known" becomes "O'neil
// Well-known".
std::string capitalized(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool atWordStart = true;
    for (const auto& character : characters(text)) {
        const auto scalars = unicodeScalars(character);
        // One scalar is enough to decide: CR LF forms a single character, and its first scalar is
        // already a delimiter.
        const char32_t first = scalars.empty() ? 0 : scalars.front();
        const bool delimiter = first == U' ' || first == U'\t' || first == U'\n' || first == U'\r' || first == 0x0B ||
                               first == 0x0C || first == 0x85 || first == 0xA0 || first == 0x2028 || first == 0x2029 ||
                               (first >= 0x2000 && first <= 0x200A) || first == 0x3000;
        if (delimiter) {
            out += character;
            atWordStart = true;
            continue;
        }
        out += atWordStart ? uppercased(character) : lowercased(character);
        atWordStart = false;
    }
    return out;
}

// The locale matters for some letters: in Turkish a small "i" becomes a dotted capital "İ", not
// "I".
std::string uppercased(std::string_view text, const Locale& locale) {
    return utf8String(icuString(text).toUpper(icu::Locale(locale.identifier().c_str())));
}

std::string lowercased(std::string_view text, const Locale& locale) {
    return utf8String(icuString(text).toLower(icu::Locale(locale.identifier().c_str())));
}

std::string precomposedStringWithCanonicalMapping(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // Without normalization data the text comes back as it was, so callers get no error to handle.
    if (U_FAILURE(status)) return std::string(text);
    auto result = nfc->normalize(icuString(text), status);
    return U_FAILURE(status) ? std::string(text) : utf8String(result);
}

std::string decomposedStringWithCanonicalMapping(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    auto result = nfd->normalize(icuString(text), status);
    return U_FAILURE(status) ? std::string(text) : utf8String(result);
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    // Equal bytes settle the matter without normalizing. Otherwise both sides are composed, so "e"
    // followed by U+0301 equals U+00E9.
    return a == b || precomposedStringWithCanonicalMapping(a) == precomposedStringWithCanonicalMapping(b);
}

ComparisonResult canonicalCompare(std::string_view a, std::string_view b) {
    // UTF-8 byte order is scalar order.
    return order(precomposedStringWithCanonicalMapping(a).compare(precomposedStringWithCanonicalMapping(b)));
}

ComparisonResult compare(std::string_view a, std::string_view b, CompareOptions options) {
    // Taken only when literal is the sole option. Combined with any other, the texts still go
    // through fold.
    if (options == CompareOptions::literal) return order(a.compare(b));
    auto left = fold(a, options);
    auto right = fold(b, options);
    return order(left.units.compare(right.units));
}

// Finds one text in another and returns a position and length in bytes of the searched text. Empty
// input on either side never matches.
std::optional<NSRange> range(std::string_view of, std::string_view in, CompareOptions options) {
    if (of.empty() || in.empty()) return std::nullopt;
    const auto needle = fold(of, options).units;
    // A search text made up only of marks folds to nothing when marks are ignored, and would
    // otherwise match everywhere.
    if (needle.empty()) return std::nullopt;
    const auto hay = fold(in, options);
    // Also keeps the subtraction for lastStart from wrapping.
    if (hay.units.size() < needle.size()) return std::nullopt;
    const bool markless = hasOption(options, CompareOptions::diacriticInsensitive);
    const bool backwards = hasOption(options, CompareOptions::backwards);
    const bool anchored = hasOption(options, CompareOptions::anchored);
    const auto boundaries = graphemeBoundaries(in);
    auto isBoundary = [&boundaries](std::size_t offset) {
        // The boundaries are in ascending order, as the binary search requires.
        return std::binary_search(boundaries.begin(), boundaries.end(), offset);
    };

    // A candidate at folded position s is a match when it starts and ends on
    // whole source scalars and those lie on character boundaries.
    auto matchAt = [&](std::size_t s) -> std::optional<NSRange> {
        const std::size_t e = s + needle.size();
        if (!std::equal(needle.begin(), needle.end(), hay.units.begin() + static_cast<std::ptrdiff_t>(s))) {
            return std::nullopt;
        }
        // Refuses a match that begins or ends inside one scalar's folding. Searching "s" in "ß"
        // without case sees the units "ss", both from scalar 0, and neither position passes.
        if (s > 0 && hay.origin[s - 1] == hay.origin[s]) return std::nullopt;
        if (e < hay.units.size() && hay.origin[e] == hay.origin[e - 1]) return std::nullopt;
        std::size_t first = hay.origin[s];
        std::size_t last = hay.origin[e - 1];
        // Marks dropped by the folding belong to the character before them.
        if (markless) {
            while (last + 1 < hay.source.size() && hay.vanished[last + 1]) ++last;
        }
        std::size_t start = hay.source[first].start;
        std::size_t end = hay.source[last].end;
        // Without ignoring marks, "e" is not found in "e" plus U+0301: the match would end at byte
        // 1, inside a character that runs to byte 3.
        if (!isBoundary(start) || !isBoundary(end)) return std::nullopt;
        // Anchored means touching the start of the text, or its end when searching backwards.
        if (anchored && !backwards && start != 0) return std::nullopt;
        if (anchored && backwards && end != in.size()) return std::nullopt;
        return NSRange{start, end - start};
    };

    const std::size_t lastStart = hay.units.size() - needle.size();
    if (backwards) {
        // Testing before decrementing visits lastStart down to 0 without the unsigned index
        // wrapping.
        for (std::size_t s = lastStart + 1; s-- > 0;) {
            if (auto match = matchAt(s)) return match;
        }
        return std::nullopt;
    }
    for (std::size_t s = 0; s <= lastStart; ++s) {
        if (auto match = matchAt(s)) return match;
        // Once a candidate comes from beyond the first scalar, no later one can start at byte 0,
        // so an anchored search may stop.
        if (anchored && hay.source[hay.origin[s]].start > 0) break;
    }
    return std::nullopt;
}

bool contains(std::string_view text, std::string_view other, CompareOptions options) {
    // The argument order turns round here: range takes the text to look for first.
    return range(other, text, options).has_value();
}

std::optional<NSRange> localizedStandardRange(std::string_view of, std::string_view in) {
    // literal is not set, so composed and decomposed spellings match as well.
    return range(of, in, CompareOptions::caseInsensitive | CompareOptions::diacriticInsensitive);
}

bool localizedStandardContains(std::string_view text, std::string_view other) {
    return localizedStandardRange(other, text).has_value();
}

std::string trimmingCharacters(std::string_view text, const CharacterSet& set) {
    auto scalars = decode(text);
    std::size_t first = 0;
    while (first < scalars.size() && set.contains(scalars[first].value)) ++first;
    // Nothing but trimmed characters, or an empty text, gives an empty result. Past this point a
    // kept scalar exists, so last stays above first.
    if (first == scalars.size()) return {};
    std::size_t last = scalars.size();
    while (last > first && set.contains(scalars[last - 1].value)) --last;
    // Cuts from the original bytes, so malformed sequences inside the kept part survive unchanged.
    return std::string(text.substr(scalars[first].start, scalars[last - 1].end - scalars[first].start));
}

std::vector<std::string> components(std::string_view text, const CharacterSet& separatedBy) {
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    for (const auto& s : decode(text)) {
        if (!separatedBy.contains(s.value)) continue;
        // Every separator ends a piece, even an empty one: ",a,,b" split at commas gives "", "a",
        // "" and "b".
        pieces.emplace_back(text.substr(pieceStart, s.start - pieceStart));
        pieceStart = s.end;
    }
    // The rest is added even when empty, so n separators give n + 1 pieces and empty text gives
    // one empty piece.
    pieces.emplace_back(text.substr(pieceStart));
    return pieces;
}

}  // namespace foundation
