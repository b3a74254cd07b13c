/*
 * Builds the texts by which credentials are compared and logged. A received Basic field is never
 * decoded: for each candidate pair the expected field is encoded and compared with it as a whole.
 * The digest function works apart from this and yields a short hex text in place of its input. The
 * only state kept between calls is the digest algorithm's handle.
 */
#include "tools/listing-service/Credentials.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "tools/listing-service/Generated/ClientCredentials.hpp"

namespace listingservice {

namespace {

// Three bytes become four characters of six bits each: "a:b" is 0x613A62, which splits into 24,
// 19, 41 and 34 and gives "YTpi". The loop leaves `i` at the first byte of an incomplete group.
std::string base64OfCredential(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    // Without the step through unsigned char, a byte from 0x80 up could be sign-extended where
    // char is signed and spoil the bits shifted in beside it.
    auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        text += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63]};
    }
    // One byte left over gives two characters and two pads ("a" becomes "YQ=="), two bytes give
    // three and one ("a:" becomes "YTo="). With none left, neither branch runs.
    if (i + 1 == bytes.size()) {
        unsigned n = at(i) << 16;
        text += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        unsigned n = at(i) << 16 | at(i + 1) << 8;
        text += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], '='};
    }
    return text;
}

}  // namespace

std::array<CredentialPair, 2> tokenClientPairs() {
    return {CredentialPair{generated::tokenClientIdTest, generated::tokenClientSecretTest},
            CredentialPair{generated::tokenClientIdProd, generated::tokenClientSecretProd}};
}

std::array<CredentialPair, 2> legacyPairs() {
    return {CredentialPair{generated::legacyUserTest, generated::legacyPasswordTest},
            CredentialPair{generated::legacyUserProd, generated::legacyPasswordProd}};
}

std::string basicAuthorizationField(std::string_view user, std::string_view password) {
    std::string pair;
    pair.append(user).append(":").append(password);
    return "Basic " + base64OfCredential(pair);
}

std::optional<CredentialPair> matchingBasicPair(std::string_view field, const std::array<CredentialPair, 2>& pairs) {
    for (const auto& pair : pairs) {
        const std::string expected = basicAuthorizationField(pair.user, pair.password);
        // The sizes must be compared first, because CRYPTO_memcmp reads field.size() bytes from
        // both texts. The match is exact, so a field starting with "basic " in lower case fits no
        // pair.
        if (expected.size() == field.size() && CRYPTO_memcmp(expected.data(), field.data(), field.size()) == 0)
            return pair;
    }
    return std::nullopt;
}

std::string sha256Prefix(std::string_view text) {
    // Fetched once: the one-shot SHA256() looks the algorithm up in the
    // provider store at every call, and the request log digests every request.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    // If the fetch or the digest fails, the one-shot function fills the same buffer, so the caller
    // gets a digest either way.
    if (!sha256 || !EVP_Digest(text.data(), text.size(), digest, nullptr, sha256, nullptr)) {
        SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string prefix;
    // Eight bytes give 16 digits, high half first: 0xa7 is written as "a7".
    for (int i = 0; i < 8; ++i) {
        prefix.push_back(hex[digest[i] >> 4]);
        prefix.push_back(hex[digest[i] & 15]);
    }
    return prefix;
}

}  // namespace listingservice
