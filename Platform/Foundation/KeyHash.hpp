#pragma once
// The hash of the key indexes built while reading documents (the JSON reader's
// repeated-key check, the decoders' field look-ups, the field tables' key index).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace foundation::detail {

/// A key's length and first and last eight bytes (zero-filled when shorter): for a key
/// of up to 16 bytes they are the whole key.
struct KeyWords {
    std::uint64_t head = 0, tail = 0;
    std::size_t size = 0;

    KeyWords() = default;
    explicit KeyWords(std::string_view key) : size(key.size()) {
        const char* p = key.data();
        // Fixed-size loads only: a copy of a variable length is a library call, and its
        // bytes read back as one word stall the store forwarding.
        if (size >= 8) {
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + size - 8, 8);
        } else if (size >= 4) {
            std::uint32_t first, last;
            std::memcpy(&first, p, 4);
            std::memcpy(&last, p + size - 4, 4);
            head = first | (std::uint64_t{last} << ((size - 4) * 8));
        } else if (size > 0) {
            const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (i * 8); };
            head = byte(0) | byte(size / 2) | byte(size - 1);
        }
    }
    /// Keys are short names: their words tell them apart well enough for an index, at a
    /// fraction of a full hash's cost.
    std::size_t hash() const {
        std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ size) * 0xFF51AFD7ED558CCDull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    /// Whether key `a`, of words `x`, equals key `b`, of words `y`.
    friend bool sameKey(const KeyWords& x, std::string_view a, const KeyWords& y, std::string_view b) {
        return x.size == y.size && x.head == y.head && x.tail == y.tail &&
               (x.size <= 16 || std::memcmp(a.data() + 8, b.data() + 8, x.size - 16) == 0);
    }
};

inline std::size_t documentKeyHash(std::string_view key) { return KeyWords(key).hash(); }

}  // namespace foundation::detail
