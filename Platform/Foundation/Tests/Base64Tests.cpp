/*
 * Checks Base64 encoding and decoding of both strings and Data, with strict decoding as the
 * default and ignoreUnknownCharacters as the lenient choice.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Base64.hpp"

using namespace foundation;

TEST(Base64, EncodesAndDecodesTheStandardAlphabet) {
    // The last case gives its length because a C string would end at its leading NUL; its text
    // holds both + and /.
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"client:s3cr\u00E9t", "Y2xpZW50OnMzY3LDqXQ="},
        {std::string("\x00\xFF\xFE\x3F", 4), "AP/+Pw=="},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64EncodedString(bytes), text);
        EXPECT_EQ(base64Decoded(text), bytes);
    }
    EXPECT_EQ(dataFromBase64("Zm9v"), Data(std::string_view("foo")));
    EXPECT_EQ(base64EncodedString(Data(std::string_view("foobar"))), "Zm9vYmFy");
}

TEST(Base64, MalformedTextGivesNothing) {
    for (const char* bad :
         {"Zg", "Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm9v\n", " Zm9v", "Zm-_", "Zm9v====", "=Zm9", "Zg=a"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64Decoded(bad).has_value());
        EXPECT_FALSE(dataFromBase64(bad).has_value());
    }
    EXPECT_EQ(base64Decoded("Zm9v\nYmFy\r\n", Base64DecodingOptions::ignoreUnknownCharacters), "foobar");
    // Skipping unknown characters does not excuse a bad length: the fifth character carries six
    // bits, too few for a byte.
    EXPECT_FALSE(base64Decoded("Zm9vY", Base64DecodingOptions::ignoreUnknownCharacters).has_value());
}
