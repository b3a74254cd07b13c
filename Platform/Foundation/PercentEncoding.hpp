#pragma once
// Percent-encoding with the platform's per-component allowed sets. Encoding
// works on UTF-8 bytes: every byte outside the set (all non-ASCII bytes) becomes
// "%" and two upper-case hexadecimal digits.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

/// A set of ASCII characters allowed unescaped in some URL component.
class URLCharacterSet {
public:
    constexpr URLCharacterSet() = default;
    static constexpr URLCharacterSet of(std::string_view characters) { return URLCharacterSet().adding(characters); }

    // A flag per byte value: the look-up is one load, with no range check (bytes
    // beyond ASCII stay out).
    constexpr bool contains(unsigned char c) const { return member_[c]; }
    /// Where the run of the set's bytes that starts at `from` ends (the size when it runs out).
    constexpr std::size_t spanFrom(std::string_view text, std::size_t from) const {
        const std::size_t size = text.size();
        auto in = [this, text](std::size_t i) { return contains(static_cast<unsigned char>(text[i])); };
        while (from + 4 <= size && in(from) && in(from + 1) && in(from + 2) && in(from + 3)) from += 4;
        while (from < size && in(from)) ++from;
        return from;
    }
    constexpr URLCharacterSet adding(std::string_view characters) const {
        URLCharacterSet s = *this;
        for (char ch : characters) {
            auto c = static_cast<unsigned char>(ch);
            if (c < 128) s.member_[c] = true;
        }
        return s;
    }
    constexpr URLCharacterSet removing(std::string_view characters) const {
        URLCharacterSet s = *this;
        for (char ch : characters) s.member_[static_cast<unsigned char>(ch)] = false;
        return s;
    }
    constexpr URLCharacterSet united(const URLCharacterSet& other) const {
        URLCharacterSet s = *this;
        for (std::size_t c = 0; c < s.member_.size(); ++c) s.member_[c] = s.member_[c] || other.member_[c];
        return s;
    }

    /// ASCII letters and digits.
    static constexpr URLCharacterSet alphanumerics() {
        return of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    }
    /// RFC 3986 unreserved: letters, digits and - . _ ~
    static constexpr URLCharacterSet unreserved() { return alphanumerics().adding("-._~"); }
    static constexpr URLCharacterSet subDelims() { return of("!$&'()*+,;="); }
    static constexpr URLCharacterSet urlUserAllowed() { return unreserved().united(subDelims()); }
    static constexpr URLCharacterSet urlPasswordAllowed() { return unreserved().united(subDelims()); }
    static constexpr URLCharacterSet urlHostAllowed() { return unreserved().united(subDelims()).adding("[]:"); }
    static constexpr URLCharacterSet urlPathAllowed() { return unreserved().united(subDelims()).adding(":@/"); }
    static constexpr URLCharacterSet urlQueryAllowed() { return unreserved().united(subDelims()).adding(":@/?"); }
    static constexpr URLCharacterSet urlFragmentAllowed() { return unreserved().united(subDelims()).adding(":@/?"); }
    /// What a query item's name or value keeps unescaped: the query set without the
    /// item separators "&" and "=", and without "+", which servers read as a blank
    /// ("#" is outside the query set already).
    static constexpr URLCharacterSet urlQueryItemAllowed() { return urlQueryAllowed().removing("&=+"); }

    friend constexpr bool operator==(const URLCharacterSet&, const URLCharacterSet&) = default;

private:
    std::array<bool, 256> member_{};
};

/// `text` with every byte outside `allowed` written as %XX (upper-case hex).
std::string addingPercentEncoding(std::string_view text, const URLCharacterSet& allowed);
/// `text` with every %XX decoded; none when an escape is malformed or the result is not UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);
/// Whether every byte is in `allowed` or part of a well-formed %XX escape.
bool isValidPercentEncoded(std::string_view text, const URLCharacterSet& allowed);
/// Where the run from `from` of bytes in `allowed` and well-formed %XX escapes ends: at the
/// first byte that is neither (a "%" always starts an escape), or at the size.
std::size_t percentEncodedRunEnd(std::string_view text, std::size_t from, const URLCharacterSet& allowed);

}  // namespace foundation
