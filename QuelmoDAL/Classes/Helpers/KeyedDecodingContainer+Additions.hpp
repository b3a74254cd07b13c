#pragma once
// The shorthand reads of the listing document's decoders: the type to read is
// the type of the field the result goes into, so a decoder names each key once.
// They add nothing to the container's own reads: `decode` fails as the required
// read fails, `decodeIfPresent` gives none for an absent or null key and fails
// as the optional read fails.

#include <optional>
#include <string_view>

#include "Platform/Foundation/Coder.hpp"

namespace quelmodal {

template <class T>
foundation::Result<void> decode(foundation::KeyedDecodingContainer& container, T& into, std::string_view key) {
    return container.decode(into, key);
}

template <class T>
foundation::Result<void> decodeIfPresent(foundation::KeyedDecodingContainer& container, std::optional<T>& into,
                                         std::string_view key) {
    return container.decodeIfPresent(into, key);
}

}  // namespace quelmodal
