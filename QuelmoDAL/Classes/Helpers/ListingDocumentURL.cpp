#include "QuelmoDAL/Classes/Helpers/ListingDocumentURL.hpp"

#include "Platform/Foundation/PercentEncoding.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelmodal {

namespace {

constexpr auto allowed = foundation::URLCharacterSet::urlQueryAllowed();
static_assert(!allowed.contains('%'), "an escape's own sign is never taken as plain");

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The bytes outside the set, as the sixteen-byte test below finds them: below "!" (with every
// byte from 0x80 on, negative as a signed char), one of six signs, "[" to "^", or "{" to DEL
// but "~".
constexpr bool outsideByRanges(unsigned char byte) {
    const auto c = static_cast<signed char>(byte);
    return c < 0x21 || c == '"' || c == '#' || c == '%' || c == '<' || c == '>' || c == '`' || (c > 0x5A && c < 0x5F) ||
           (c > 0x7A && c != 0x7E);
}
constexpr bool rangesMatchTheSet() {
    for (int byte = 0; byte < 256; ++byte) {
        if (outsideByRanges(static_cast<unsigned char>(byte)) == allowed.contains(static_cast<unsigned char>(byte)))
            return false;
    }
    return true;
}
static_assert(rangesMatchTheSet(), "the sixteen-byte test finds exactly the bytes outside the set");

// The length of the run at the start that the escape leaves as it is, up to the first byte that may
// change ("%" is outside the set). Every address of a page is looked at whole before it is parsed:
// sixteen bytes are tested at a time.
std::size_t plainPrefixLength(std::string_view text) {
    std::size_t from = 0;
#if defined(__SSE2__)
    const auto equal = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    for (; from + 16 <= text.size(); from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        __m128i outside = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x21));
        outside = _mm_or_si128(outside, _mm_or_si128(equal(bytes, '"'), equal(bytes, '#')));
        outside = _mm_or_si128(outside, _mm_or_si128(equal(bytes, '%'), equal(bytes, '<')));
        outside = _mm_or_si128(outside, _mm_or_si128(equal(bytes, '>'), equal(bytes, '`')));
        outside = _mm_or_si128(outside, _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x5A)),
                                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x5F))));
        outside = _mm_or_si128(outside, _mm_andnot_si128(equal(bytes, 0x7E), _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x7A))));
        if (const int found = _mm_movemask_epi8(outside)) return from + static_cast<std::size_t>(__builtin_ctz(found));
    }
#endif
    return allowed.spanFrom(text, from);
}

}  // namespace

std::string percentEncodedForListingURL(std::string_view text) {
    constexpr char hex[] = "0123456789ABCDEF";
    // Most texts need no escape at all: the run up to the first byte that may is copied whole.
    const std::size_t plain = plainPrefixLength(text);
    std::string encoded;
    if (plain == text.size()) {
        encoded.assign(text);
        return encoded;
    }
    encoded.reserve(text.size() + 16);
    encoded.append(text.substr(0, plain));
    for (std::size_t i = plain; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            encoded.append(text.substr(i, 3));
            i += 2;
        } else if (allowed.contains(byte)) {
            encoded.push_back(static_cast<char>(byte));
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[byte >> 4]);
            encoded.push_back(hex[byte & 15]);
        }
    }
    return encoded;
}

std::optional<foundation::URL> listingDocumentURL(std::string_view text) {
    // A text needing no escape is parsed as it is, found so in the pass that checks its
    // structure, without an escaped copy first. An escaped text holds only bytes a query holds
    // or escapes, so only its structure is checked.
    bool escape = false;
    auto url = foundation::URL::createFromQueryText(text, escape);
    if (!escape) return url;
    return foundation::URL::createFromQueryEscaped(percentEncodedForListingURL(text));
}

std::optional<foundation::URL> listingDocumentURL(std::string_view text, foundation::URL::Batch& batch) {
    bool escape = false;
    auto url = batch.createFromQueryText(text, escape);
    if (!escape) return url;
    return foundation::URL::createFromQueryEscaped(percentEncodedForListingURL(text));
}

}  // namespace quelmodal
