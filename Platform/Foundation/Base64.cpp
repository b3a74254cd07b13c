/*
 * Converts bytes to Base64 text and back, in groups of three bytes and four characters packed
 * through one 24-bit integer. The decoder's lookup table is computed at compile time from the
 * encoder's alphabet, so the two directions cannot disagree.
 */
#include "Platform/Foundation/Base64.hpp"

#include <array>
#include <cstdint>

namespace foundation {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> decodingTable() {
    std::array<int8_t, 256> table{};
    // Zero is the valid value of 'A', so characters outside the alphabet need -1 as their mark.
    for (auto& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr auto table = decodingTable();

}  // namespace

std::string base64EncodedString(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended over its
        // neighbours. "Man" packs to 0x4D616E, whose six-bit parts 19, 22, 5 and 46 give "TWFu".
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                     static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += alphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decoded(std::string_view text, Base64DecodingOptions options) {
    std::string filtered;
    if (options == Base64DecodingOptions::ignoreUnknownCharacters) {
        for (char c : text) {
            // '=' is kept although it is not in the table, so the padding checks below still see
            // it.
            if (c == '=' || table[static_cast<unsigned char>(c)] >= 0) filtered += c;
        }
        // The view now points into filtered, which therefore has to live until decoding ends.
        text = filtered;
    }
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        uint32_t n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            int8_t v = table[static_cast<unsigned char>(c)];
            if (v < 0) {
                // "=" only as the padding of the final quantum.
                if (!(c == '=' && last && k >= 4 - padding)) return std::nullopt;
                // Padding contributes zero bits to keep the group at 24; the bytes it stands for
                // are left out below.
                v = 0;
            }
            n = n << 6 | static_cast<uint32_t>(v);
        }
        out += static_cast<char>(n >> 16 & 0xFF);
        // "TWE=" has padding 1, so this byte is written and the next is not, giving "Ma"; with
        // padding 2 only the first byte remains.
        if (!last || padding < 2) out += static_cast<char>(n >> 8 & 0xFF);
        if (!last || padding < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace foundation
