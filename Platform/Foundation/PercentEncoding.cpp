/*
 * Converts between plain text and percent-encoded text, and checks text that is already encoded.
 * Encoding works byte by byte against a set of allowed characters. Decoding is strict: a malformed
 * escape or a result that is not UTF-8 gives no value. The validity check asks whether the longest
 * well-formed run from the start covers the whole text.
 */
#include "Platform/Foundation/PercentEncoding.hpp"

namespace foundation {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Collects each sequence's code point from its lead byte and continuation bytes: C3 A9 gives (3 <<
// 6) | 0x29 = 0xE9. A stray continuation byte or a sequence cut off by the end fails. The range
// test needs the full value: C0 80 has the right shape but yields 0, which belongs in one byte.
bool decodedTextIsValidUTF8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace

std::string addingPercentEncoding(std::string_view text, const URLCharacterSet& allowed) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so that bytes from 0x80 up give digit indexes 0 to 15 and not negative ones.
        // The byte 0xE9 becomes "%E9".
        auto c = static_cast<unsigned char>(ch);
        if (allowed.contains(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Two digits must follow: "%41" passes with i = 0 and size 3, "%4" does not.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    // Checked on the whole result, since one character may be spread over several escapes, as in
    // "%C3%A9".
    if (!decodedTextIsValidUTF8(out)) return std::nullopt;
    return out;
}

// Returns the index of the first byte that is neither allowed nor part of a complete escape, or
// the text's size. With letters allowed, "a%2Fb c" stops at 5, the space.
std::size_t percentEncodedRunEnd(std::string_view text, std::size_t from, const URLCharacterSet& allowed) {
    // The plain bytes are skipped a run at a time; only a "%" is looked at on its own,
    // as the start of an escape even in a set that holds it.
    if (allowed.contains('%')) return percentEncodedRunEnd(text, from, allowed.removing("%"));
    for (;;) {
        from = allowed.spanFrom(text, from);
        if (from + 2 >= text.size() || text[from] != '%' || hexValue(text[from + 1]) < 0 ||
            hexValue(text[from + 2]) < 0) {
            return from;
        }
        from += 3;
    }
}

// Empty text is valid. Only the form of escapes is checked: "%FF" passes here, though
// removingPercentEncoding rejects it as not UTF-8.
bool isValidPercentEncoded(std::string_view text, const URLCharacterSet& allowed) {
    return percentEncodedRunEnd(text, 0, allowed) == text.size();
}

}  // namespace foundation
