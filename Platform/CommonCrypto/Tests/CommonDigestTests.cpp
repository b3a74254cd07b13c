/*
 * Hashes known messages and compares the digests, written as lowercase hexadecimal, with published
 * test vectors. The helpers size their buffers by the digest length constants and also check the
 * returned pointer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Platform/CommonCrypto/CommonDigest.hpp"

using namespace commoncrypto;

namespace {
// Takes the array by reference so that its length is deduced; a plain pointer would lose the
// number of bytes to print.
template <std::size_t N>
std::string hex(const unsigned char (&md)[N]) {
    std::string text;
    // Room for two digits and the terminating zero; a byte of 10 becomes "0a", keeping its leading
    // zero.
    char pair[3];
    for (auto byte : md) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::string md5(const std::string& input) {
    unsigned char md[CC_MD5_DIGEST_LENGTH];
    // The function must return the caller's own buffer, so the pointers are compared here, not the
    // contents.
    EXPECT_EQ(CC_MD5(input.data(), static_cast<CC_LONG>(input.size()), md), md);
    return hex(md);
}
}  // namespace

// RFC 1321, appendix A.5.
TEST(Md5, MatchesRfc1321Suite) {
    struct Case {
        const char* input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(md5(c.input), c.digest) << c.input;
}

TEST(Sha256Digest, MatchesFips180Vector) {
    unsigned char md[CC_SHA256_DIGEST_LENGTH];
    CC_SHA256("abc", 3, md);
    EXPECT_EQ(hex(md), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A null pointer with length zero counts as the empty message: the implementation substitutes
    // a valid address before hashing.
    CC_SHA256(nullptr, 0, md);
    EXPECT_EQ(hex(md), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}
