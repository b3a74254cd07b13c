#pragma once
// The hash of the key indexes built while reading documents (the JSON reader's
// repeated-key check, the decoders' field look-ups, the field tables' key index).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace foundation::detail {

/// Keys are short names: their length and first and last eight bytes tell them apart
/// well enough for an index, at a fraction of a full hash's cost.
inline std::size_t documentKeyHash(std::string_view key) {
    std::uint64_t head = 0, tail = 0;
    const std::size_t n = key.size();
    if (n >= 8) {
        std::memcpy(&head, key.data(), 8);
        std::memcpy(&tail, key.data() + n - 8, 8);
    } else if (n > 0) {
        std::memcpy(&head, key.data(), n);
    }
    std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ n) * 0xFF51AFD7ED558CCDull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace foundation::detail
