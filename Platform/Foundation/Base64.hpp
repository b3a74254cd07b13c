#pragma once
// Standard Base64 (RFC 4648, "+/" alphabet, "=" padding, no line breaks).
// Decoding is strict like the platform's: the length must be a multiple of
// four and padding may only end the text; anything else gives nullopt.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.hpp"

namespace foundation {

enum class Base64DecodingOptions { none, ignoreUnknownCharacters };

std::string base64EncodedString(std::string_view bytes);
inline std::string base64EncodedString(const Data& data) { return base64EncodedString(data.view()); }

/// The bytes of a Base64 text; nullopt for malformed text. With
/// ignoreUnknownCharacters, characters outside the alphabet (line breaks,
/// blanks) are skipped before the strict checks.
std::optional<std::string> base64Decoded(std::string_view text,
                                         Base64DecodingOptions options = Base64DecodingOptions::none);
inline std::optional<Data> dataFromBase64(std::string_view text,
                                          Base64DecodingOptions options = Base64DecodingOptions::none) {
    auto bytes = base64Decoded(text, options);
    if (!bytes) return std::nullopt;
    return Data(*bytes);
}

}  // namespace foundation
