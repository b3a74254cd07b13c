#include "PLXconnect/Queue.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/Text.hpp"

namespace plxconnect {

const std::shared_ptr<foundation::DispatchQueue>& Queue::main() {
    static const auto* queue = new std::shared_ptr<foundation::DispatchQueue>(foundation::DispatchQueue::main());
    return *queue;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A hexadecimal scan as the platform's scanner does it: an optional "0x"
// prefix, then as many digits as there are; nothing read leaves 0.
std::uint64_t scanHex(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigit(text[2]) >= 0)
        text.remove_prefix(2);
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = hexDigit(c);
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

}  // namespace

namespace {

bool isASCIISpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isASCII(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The trimmed, upper-cased text. The log's own colours are plain ASCII: trimmed and upper-cased
// byte by byte, without building the full whitespace set, whose first use costs more than every
// entry's colour together. Any other byte at an end or inside takes the full Unicode road.
std::string normalizedHex(std::string_view hex) {
    while (!hex.empty() && isASCIISpace(hex.front())) hex.remove_prefix(1);
    while (!hex.empty() && isASCIISpace(hex.back())) hex.remove_suffix(1);
    const bool plain = std::all_of(hex.begin(), hex.end(), isASCII);
    if (!plain)
        return foundation::uppercased(
            foundation::trimmingCharacters(hex, foundation::CharacterSet::whitespacesAndNewlines()));
    std::string text(hex);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

uikit::UIColor Queue::colorFromHex(std::string_view hex) {
    std::string text = normalizedHex(hex);
    if (!text.empty() && text.front() == '#') text.erase(0, 1);
    if (foundation::characterCount(text) != 6) return uikit::UIColor::grayColor();
    std::uint64_t rgb = scanHex(text);
    return uikit::UIColor(static_cast<double>((rgb >> 16) & 0xFF) / 255.0,
                          static_cast<double>((rgb >> 8) & 0xFF) / 255.0, static_cast<double>(rgb & 0xFF) / 255.0, 1.0);
}

}  // namespace plxconnect
