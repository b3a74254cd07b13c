/*
 * Turns a text into its MD5 digest in hexadecimal, the form in which a newly made client reference
 * is stored.
 */
#include "TervoNativeSDK/Source/SharedComponents/NSString+TervoNative.hpp"

#include <array>

#include "Platform/CommonCrypto/CommonDigest.hpp"

namespace tervonativesdk {

std::optional<std::string> stringFromMD5(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::array<unsigned char, commoncrypto::CC_MD5_DIGEST_LENGTH> digest{};
    commoncrypto::CC_MD5(text.data(), static_cast<commoncrypto::CC_LONG>(text.size()), digest.data());
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(digest.size() * 2);
    // The high half goes first, so the byte 0xA7 becomes "a7"; 16 bytes fill the 32 characters
    // reserved above.
    for (unsigned char byte : digest) {
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0x0F]);
    }
    return out;
}

}  // namespace tervonativesdk
