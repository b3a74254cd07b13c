#pragma once
// Text digests.

#include <optional>
#include <string>
#include <string_view>

namespace tervonativesdk {

/// The MD5 digest (RFC 1321) of the text's UTF-8 bytes as 32 lower-case hexadecimal digits;
/// nothing for an empty text. An identifier, never a security measure.
std::optional<std::string> stringFromMD5(std::string_view text);

}  // namespace tervonativesdk
