/*
 * Drives the Cognito token store and the keychain accessor beneath it through a real keychain
 * file. Tokens go in and out through the store, while the raw file text is searched directly to
 * show what was written and what removal leaves behind. The last test works on the accessor alone:
 * its shared instance and the separation of items by service name. Searches for item text depend
 * on the file holding it as lower-case hex.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Security/Keychain.hpp"
#include "QuelmoDAL/Classes/Helpers/CognitoTokenStore.hpp"
#include "QuelmoDAL/Classes/QMCCKeychainAccess.hpp"

namespace {

using foundation::Data;
using quelmodal::CognitoTokenStore;
using quelmodal::QMCCKeychainAccess;

// A file that can't be read gives an empty string, in which no search finds anything. The count of
// exactly one below also shows that the file was read.
std::string keychainFileText() {
    auto text = foundation::FileManager::defaultManager().stringContentsOfFile(security::Keychain::defaultPath());
    return text ? text.value() : std::string();
}

// Two digits per byte, high half first: 'k' is 0x6b and gives "6b". Reading each byte as unsigned
// keeps the shift from giving a negative index.
std::string hexOf(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// Each search resumes one character after the last hit, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(CognitoTokenStore, PersistingTwiceKeepsOneItemAndRemovingLeavesNoTraceOfTheToken) {
    CognitoTokenStore store;
    EXPECT_EQ(store.token(), std::nullopt);
    store.persistToken("first-token-5f1c");
    // A second store object replaces the token, and the first one then reads the new value, so the
    // state lives in the keychain and not in the object.
    CognitoTokenStore().persistToken("second-token-9a2e");
    EXPECT_EQ(store.token(), "second-token-9a2e");

    const std::string account = hexOf("QMCCKeychainAccessIdentifierAuthID_QMDCognitoAuthenticationService");
    const std::string file = keychainFileText();
    EXPECT_EQ(occurrences(file, account), 1u);
    EXPECT_EQ(file.find(hexOf("first-token-5f1c")), std::string::npos);

    store.removeToken();
    EXPECT_EQ(CognitoTokenStore().token(), std::nullopt);
    const std::string after = keychainFileText();
    EXPECT_EQ(after.find(hexOf("second-token-9a2e")), std::string::npos);
    EXPECT_EQ(after.find("second-token-9a2e"), std::string::npos);
}

TEST(CognitoTokenStore, RemovingFromAnEmptyKeychainIsSilentAndAPasswordOfTheAccountIsAnotherItem) {
    CognitoTokenStore store;
    store.removeToken();
    EXPECT_EQ(store.token(), std::nullopt);

    auto keychain = QMCCKeychainAccess::sharedInstance();
    keychain->setPassword("a-password", CognitoTokenStore::keychainAccount);
    store.persistToken("the-token");
    EXPECT_EQ(keychain->passwordForAccount(CognitoTokenStore::keychainAccount), "a-password");
    store.removeToken();
    EXPECT_EQ(store.token(), std::nullopt);
    EXPECT_EQ(keychain->passwordForAccount(CognitoTokenStore::keychainAccount), "a-password");
}

TEST(QMCCKeychainAccess, SharedAccessorKeepsItsFirstServiceNameAndAccessorsSeeOnlyTheirService) {
    auto shared = QMCCKeychainAccess::sharedInstance();
    EXPECT_EQ(shared->serviceName(), foundation::Bundle::mainBundle()->bundleIdentifier().value_or(""));
    // The shared instance already exists here, so this name must have no effect on it.
    QMCCKeychainAccess::InitWithServiceName("com.example.other");
    EXPECT_EQ(QMCCKeychainAccess::sharedInstance().get(), shared.get());
    EXPECT_EQ(QMCCKeychainAccess::sharedInstance()->serviceName(), shared->serviceName());

    QMCCKeychainAccess other("com.example.other");
    other.setAuthID("other-service-token", "QMDCognitoAuthenticationService");
    EXPECT_EQ(shared->authIDForAccount("QMDCognitoAuthenticationService"), std::nullopt);
    EXPECT_EQ(other.authIDForAccount("QMDCognitoAuthenticationService"), "other-service-token");

    // Stored bytes that are no UTF-8 read as no text, though the data is there.
    other.setData(Data{0xC3, 0x28, 0xFF}, quelmodal::QMCCKeychainAccessIdentifierAuthID, "broken");
    // 0xC3 opens a two-byte sequence, but 0x28 can't continue one.
    EXPECT_EQ(other.authIDForAccount("broken"), std::nullopt);
    EXPECT_TRUE(other.dataForIdentifier(quelmodal::QMCCKeychainAccessIdentifierAuthID, "broken"));
    other.deleteAuthIDForAccount("broken");
    EXPECT_FALSE(other.dataForIdentifier(quelmodal::QMCCKeychainAccessIdentifierAuthID, "broken"));
}

}  // namespace
