#include "QMCore/Classes/QMCNetwork/QMCCHash.hpp"

#include <algorithm>

#include "Platform/CommonCrypto/CommonDigest.hpp"

namespace qmcore {

std::string QMCCHash::hashSHA256_RAW(std::string_view text) {
    unsigned char digest[commoncrypto::CC_SHA256_DIGEST_LENGTH];
    commoncrypto::CC_SHA256(text.data(), static_cast<commoncrypto::CC_LONG>(text.size()), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string QMCCHash::hexFromHash(std::string_view hash, std::size_t digestLength) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    auto length = std::min(digestLength, hash.size());
    hex.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(hash[i]);
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

std::string QMCCHash::hashSHA256(std::string_view text) {
    return hexFromHash(hashSHA256_RAW(text), commoncrypto::CC_SHA256_DIGEST_LENGTH);
}

}  // namespace qmcore
