/*
 * Checks SHA-256 and HMAC-SHA-256 against known answers, comparing the hex text so that a mismatch
 * is readable. Tables of cases feed the byte and text overloads, and separate checks cover raw
 * digest bytes, empty input and the key's bit count. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/CryptoKit/CryptoKit.hpp"
#include "Platform/Foundation/Data.hpp"

using namespace cryptokit;

namespace {
// The parentheses pick the count-and-value constructor; braces would be read as a list of two
// elements.
std::vector<std::uint8_t> repeated(std::uint8_t byte, std::size_t count) {
    return std::vector<std::uint8_t>(count, byte);
}
}  // namespace

// FIPS 180-2, appendix B, plus the digest of no bytes.
TEST(Sha256, MatchesPublishedVectors) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // The 56-byte message needs a second 64-byte block, because one padding byte and the 8-byte
    // length no longer fit (56 + 1 + 8 = 65). The million-byte one runs through many blocks.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters go into a failure message, which keeps the million-byte
        // case readable.
        EXPECT_EQ(SHA256::hash(c.input).hexString(), c.digest) << c.input.substr(0, 20);
    }
    // Data hashes as its bytes.
    EXPECT_EQ(SHA256::hash(foundation::Data(std::string_view("abc"))), SHA256::hash(std::string_view("abc")));
    // The raw array holds the digest in the order of its hex text: "ba78..." starts with 0xba and
    // "...15ad" ends with 0xad.
    auto bytes = SHA256::hash(std::string_view("abc")).bytes;
    EXPECT_EQ(bytes.front(), 0xba);
    EXPECT_EQ(bytes.back(), 0xad);
}

// RFC 4231 test cases 1-4, 6 and 7 (case 5 checks a truncated output, which this API has not).
TEST(HmacSha256, MatchesRfc4231Vectors) {
    std::vector<std::uint8_t> counting;
    for (std::uint8_t i = 1; i <= 25; ++i) counting.push_back(i);
    struct Case {
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> data;
        const char* mac;
    };
    auto text = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // The 131-byte keys exceed SHA-256's 64-byte block, so HMAC hashes them before use; the
    // shorter keys are padded instead.
    const Case cases[] = {
        {repeated(0x0b, 20), text("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {text("Jefe"), text("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {repeated(0xaa, 20), repeated(0xdd, 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {counting, repeated(0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {repeated(0xaa, 131), text("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {repeated(0xaa, 131),
         text("This is a test using a larger than block-size key and a larger than block-size data. The key needs "
              "to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HMAC<SHA256>::authenticationCode(c.data, SymmetricKey(c.key)).hexString(), c.mac);
    }
}

// A default string_view has a null data pointer, so this call takes both substitute-pointer
// branches of authenticationCode.
TEST(HmacSha256, AcceptsEmptyKeyAndEmptyMessage) {
    // Reference value from an independent HMAC implementation (Python's hmac module).
    EXPECT_EQ(HMAC<SHA256>::authenticationCode(std::string_view(), SymmetricKey(std::string_view())).hexString(),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
    // 20 characters of 8 bits each make 160.
    SymmetricKey key(std::string_view("0123456789abcdefghij"));
    EXPECT_EQ(key.bitCount(), 160u);
}
