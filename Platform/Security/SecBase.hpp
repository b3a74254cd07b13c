#pragma once
// Result codes of the keychain functions, with the platform's values.

#include <cstdint>

namespace security {

using OSStatus = std::int32_t;

inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecIO = -36;  // the keychain file could not be read or written
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;

}  // namespace security
