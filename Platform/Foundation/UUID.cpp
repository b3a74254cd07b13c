/*
 * Makes, parses and prints 16-byte identifiers. A new one is filled from the kernel's random
 * source and then has its version and variant bits set, while an identifier read from text keeps
 * its bits as given. Printing and parsing put the dashes at the same four places, before bytes 4,
 * 6, 8 and 10, so a printed identifier parses back to the same bytes.
 */
#include "Platform/Foundation/UUID.hpp"

#include <sys/random.h>

#include <cerrno>

#include "Platform/Foundation/Exception.hpp"

namespace foundation {

namespace {
std::string uuidText(const std::array<std::uint8_t, 16>& bytes, const char* digits) {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}
}  // namespace

UUID::UUID() {
    // Identifiers must not be guessable (they name sessions), hence the kernel's secure source.
    // Asked directly: a library's generator would first seed itself, which costs the first
    // identifier, made while the application starts, milliseconds.
    std::size_t filled = 0;
    while (filled < uuid_.size()) {
        const auto got = ::getrandom(uuid_.data() + filled, uuid_.size() - filled, 0);
        // A signal can interrupt the call before any byte arrives, so it is simply repeated. A
        // short count advances `filled`, and the next turn asks for the rest.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) fatalError("the system's random source failed");
        filled += static_cast<std::size_t>(got);
    }
    uuid_[6] = static_cast<std::uint8_t>((uuid_[6] & 0x0f) | 0x40);  // version 4
    uuid_[8] = static_cast<std::uint8_t>((uuid_[8] & 0x3f) | 0x80);  // RFC 4122 variant
}

std::optional<UUID> UUID::create(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::array<std::uint8_t, 16> bytes{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[at++] != '-') return std::nullopt;
        }
        // The size check above keeps `at + 1` in range: 32 digits and 4 dashes use up exactly 36
        // characters.
        int high = digit(text[at]), low = digit(text[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
        at += 2;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const { return uuidText(uuid_, "0123456789ABCDEF"); }

std::string UUID::lowercaseString() const { return uuidText(uuid_, "0123456789abcdef"); }

}  // namespace foundation
