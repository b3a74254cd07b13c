#include <gtest/gtest.h>

#include "Platform/Foundation/UserDefaults.hpp"
#include "TervoNativeSDK/Source/SharedComponents/NSString+TervoNative.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeClientReference.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"

using namespace tervonativesdk;

TEST(TervoNativeMD5, DigestsMatchTheRFC1321TestSuite) {
    const std::pair<const char*, const char*> vectors[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"Z\xC3\xBCrich", "103a821a3a6a0b923c9f74a39662bb51"},  // UTF-8 bytes
    };
    for (const auto& [text, digest] : vectors) EXPECT_EQ(stringFromMD5(text), digest) << text;
    EXPECT_FALSE(stringFromMD5("")) << "nothing for an empty text";
}

TEST(TervoNativeClientReference, MadeOnceKeptAndRenewedWhenRemoved) {
    const std::string first = TervoNativeClientReference::getRef();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(TervoNativeClientReference::getRef(), first);
    EXPECT_EQ(TervoNative::clientRef(), first);
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults()->stringForKey(TervoNativeClientReferenceKey), first);

    TervoNative::setClientRef(std::string("from-another-analytics"));
    EXPECT_EQ(TervoNativeClientReference::getRef(), "from-another-analytics");

    TervoNativeClientReference::setRef(std::nullopt);
    EXPECT_TRUE(foundation::UserDefaults::standardUserDefaults()->objectForKey(TervoNativeClientReferenceKey).isNull());
    const std::string renewed = TervoNativeClientReference::getRef();
    EXPECT_EQ(renewed.size(), 32u);
    EXPECT_NE(renewed, first);
}

TEST(TervoNativeClientReference, StoredValueThatIsNoTextOrEmptyIsReplaced) {
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    for (foundation::Value stored : {foundation::Value(12), foundation::Value(""), foundation::Value(true)}) {
        defaults->set(stored, TervoNativeClientReferenceKey);
        const std::string ref = TervoNativeClientReference::getRef();
        EXPECT_EQ(ref.size(), 32u) << stored.description();
        EXPECT_EQ(defaults->stringForKey(TervoNativeClientReferenceKey), ref);
    }
}
