/*
 * Computes SHA-256 digests and HMAC-SHA-256 codes through OpenSSL and turns bytes into hex text.
 * The text overloads view their characters as bytes and forward to the span overloads, which do
 * the work. Those let OpenSSL write straight into the result's fixed array, then end in a fatal
 * error if the call fails or reports another length, so callers have no error value to check.
 */
#include "Platform/CryptoKit/CryptoKit.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "Platform/Foundation/Exception.hpp"

namespace cryptokit {

namespace {
// Borrows the characters without copying, so the span is valid only as long as the text's storage.
std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
}  // namespace

std::string hexString(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        // High four bits first: 0xba gives 'b' (11), then 'a' (10).
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

SHA256Digest SHA256::hash(std::span<const std::uint8_t> data) {
    SHA256Digest digest;
    unsigned int length = 0;
    // Fails only when the library itself is broken; no input makes it fail.
    if (EVP_Digest(data.data(), data.size(), digest.bytes.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.bytes.size()) {
        foundation::fatalError("SHA-256 digest failed in the crypto library");
    }
    return digest;
}

SHA256Digest SHA256::hash(std::string_view data) { return hash(asBytes(data)); }

HMAC<SHA256>::MAC HMAC<SHA256>::authenticationCode(std::span<const std::uint8_t> data, const SymmetricKey& key) {
    MAC mac;
    unsigned int length = 0;
    static constexpr std::uint8_t emptyKey = 0;
    auto keyBytes = key.bytes();
    // OpenSSL reads no key bytes for an empty key but wants a valid pointer.
    const void* keyData = keyBytes.empty() ? &emptyKey : keyBytes.data();
    // An empty span may hold a null pointer, so an empty message gets a valid address too; its
    // size stays 0.
    static constexpr std::uint8_t emptyData = 0;
    const std::uint8_t* input = data.empty() ? &emptyData : data.data();
    if (::HMAC(EVP_sha256(), keyData, static_cast<int>(keyBytes.size()), input, data.size(), mac.bytes.data(),
               &length) == nullptr ||
        length != mac.bytes.size()) {
        foundation::fatalError("HMAC-SHA-256 failed in the crypto library");
    }
    return mac;
}

HMAC<SHA256>::MAC HMAC<SHA256>::authenticationCode(std::string_view data, const SymmetricKey& key) {
    return authenticationCode(asBytes(data), key);
}

}  // namespace cryptokit
