#include "Platform/CommonCrypto/CommonDigest.hpp"

// MD5's own functions are deprecated in favour of the digest interface, which sets up the
// library's configuration and providers at its first use; an MD5 needs none of that.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>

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

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    static constexpr unsigned char nothing = 0;
    return MD5(static_cast<const unsigned char*>(data ? data : &nothing), len, md);
}

unsigned char* CC_SHA256(const void* data, CC_LONG len, unsigned char* md) {
    return digest(EVP_sha256(), data, len, md);
}

}  // namespace commoncrypto
