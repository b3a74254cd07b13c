#pragma once
// Decoding a single value of the type the caller expects.

#include "Platform/Foundation/Coder.hpp"

namespace groundwork {

/// Exactly the container's own decode for T.
template <class T>
foundation::Result<T> decodeValue(foundation::SingleValueDecodingContainer& container) {
    return container.template decode<T>();
}

}  // namespace groundwork
