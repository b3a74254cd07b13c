#pragma once
// The one-shot digest functions: each hashes `len` bytes at `data` into the
// caller's buffer `md`, which must hold the digest length, and returns `md`.

#include <cstddef>
#include <cstdint>

namespace commoncrypto {

using CC_LONG = std::uint32_t;

inline constexpr std::size_t CC_MD5_DIGEST_LENGTH = 16;
inline constexpr std::size_t CC_SHA256_DIGEST_LENGTH = 32;

/// MD5 (RFC 1321). Kept for identifiers the services expect, never for security.
unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);
unsigned char* CC_SHA256(const void* data, CC_LONG len, unsigned char* md);

}  // namespace commoncrypto
