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

    constexpr bool contains(unsigned char c) const { return c < 128 && (bits_[c >> 6] >> (c & 63)) & 1u; }
    constexpr URLCharacterSet adding(std::string_view characters) const {
        URLCharacterSet s = *this;
        for (char ch : characters) {
            auto c = static_cast<unsigned char>(ch);
            if (c < 128) s.bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
        }
        return s;
    }
    constexpr URLCharacterSet removing(std::string_view characters) const {
        URLCharacterSet s = *this;
        for (char ch : characters) {
            auto c = static_cast<unsigned char>(ch);
            if (c < 128) s.bits_[c >> 6] &= ~(std::uint64_t{1} << (c & 63));
        }
        return s;
    }
    constexpr URLCharacterSet united(const URLCharacterSet& other) const {
        URLCharacterSet s = *this;
        s.bits_[0] |= other.bits_[0];
        s.bits_[1] |= other.bits_[1];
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
    std::array<std::uint64_t, 2> bits_{};
};

/// `text` with every byte outside `allowed` written as %XX (upper-case hex).
std::string addingPercentEncoding(std::string_view text, const URLCharacterSet& allowed);
/// `text` with every %XX decoded; none when an escape is malformed or the result is not UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);
/// Whether every byte is in `allowed` or part of a well-formed %XX escape.
bool isValidPercentEncoded(std::string_view text, const URLCharacterSet& allowed);

}  // namespace foundation
