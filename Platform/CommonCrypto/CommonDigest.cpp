#include "Platform/CommonCrypto/CommonDigest.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace commoncrypto {

namespace {
unsigned char* digest(const EVP_MD* type, const void* data, CC_LONG len, unsigned char* md) {
    static constexpr unsigned char nothing = 0;
    if (data == nullptr) data = &nothing;
    if (EVP_Digest(data, len, md, nullptr, type, nullptr) != 1) {
        // Only a broken crypto library gets here; there is no error channel in this shape.
        std::fputs("Fatal error: digest failed in the crypto library\n", stderr);
        std::abort();
    }
    return md;
}
}  // namespace

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) { return digest(EVP_md5(), data, len, md); }

unsigned char* CC_SHA256(const void* data, CC_LONG len, unsigned char* md) {
    return digest(EVP_sha256(), data, len, md);
}

}  // namespace commoncrypto
