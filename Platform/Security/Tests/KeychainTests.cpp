/*
 * Runs the keychain against real files. Most tests open a Keychain over a differently named folder
 * in the test home, so their items do not meet, and then read back through the same or another
 * object over that path. The permissions test instead goes through SecItemAdd and so writes the
 * default file. Within a test the steps build on each other: one result variable is reused, so a
 * lookup that should return nothing is checked against a value left by an earlier one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Security/Keychain.hpp"
#include "TestSupport/Harness.hpp"

using namespace security;
using foundation::Data;

namespace {

SecItemQuery item(std::string_view account, std::string_view service) {
    SecItemQuery query;
    query.secClass = SecClass::genericPassword;
    query.attrAccount = Data(account);
    query.attrService = std::string(service);
    return query;
}

// Takes the query by value, so the caller's stays unchanged. Given an empty query it yields a
// record with value data alone, which is what an update needs for its changes.
SecItemQuery withData(SecItemQuery query, std::string_view value) {
    query.valueData = Data(value);
    return query;
}

SecItemQuery readingData(SecItemQuery query) {
    query.matchLimit = SecMatchLimit::one;
    query.returnData = true;
    return query;
}

std::string keychainPath(const char* name) { return quelmo::test::testHome() + "/" + name + "/items.json"; }

// The mask drops the file type bits, leaving permissions that compare directly with 0600. If stat
// fails, the zeroed struct makes the result 0 after the failure is recorded.
unsigned modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

}  // namespace

TEST(Keychain, ItemsSurviveARelaunchOverTheSameFile) {
    auto path = keychainPath("relaunch");
    {
        // The scope ends this object before the next one opens the path, so only the file can
        // carry the item across.
        Keychain first(path);
        ASSERT_EQ(first.add(withData(item("AuthID_user", "app.bundle"), "token-1")), errSecSuccess);
    }
    Keychain second(path);
    std::optional<Data> found;
    ASSERT_EQ(second.copyMatching(readingData(item("AuthID_user", "app.bundle")), &found), errSecSuccess);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->toString(), "token-1");

    // The changes need no class; only the query that selects the items does.
    SecItemQuery change;
    change.valueData = Data(std::string_view("token-2"));
    ASSERT_EQ(second.update(item("AuthID_user", "app.bundle"), change), errSecSuccess);
    Keychain third(path);
    ASSERT_EQ(third.copyMatching(readingData(item("AuthID_user", "app.bundle")), &found), errSecSuccess);
    EXPECT_EQ(found->toString(), "token-2");

    ASSERT_EQ(third.remove(item("AuthID_user", "app.bundle")), errSecSuccess);
    // The variable still holds token-2 here, so the check after this one shows that a failed
    // lookup clears the result.
    EXPECT_EQ(Keychain(path).copyMatching(readingData(item("AuthID_user", "app.bundle")), &found), errSecItemNotFound);
    EXPECT_FALSE(found);
}

TEST(Keychain, FileIsReadableByTheUserAloneWhateverTheUmask) {
    // With a umask of 0 the system strips no permission bits, so the modes checked below are the
    // keychain's own doing.
    auto previous = ::umask(0);
    ASSERT_EQ(SecItemAdd(withData(item("a", "s"), "secret")), errSecSuccess);
    ::umask(previous);
    auto path = Keychain::defaultPath();
    EXPECT_EQ(path, quelmo::test::testHome() + "/Library/Keychains/items.json");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(std::filesystem::path(path).parent_path()), 0700u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Keychain, ReportsThePlatformStatusCodes) {
    Keychain keychain(keychainPath("codes"));
    std::optional<Data> found;
    // Only the class is missing from an otherwise full item, which leaves it as the sole cause of
    // the parameter errors.
    SecItemQuery noClass = item("a", "s");
    noClass.secClass.reset();

    EXPECT_EQ(keychain.add(noClass), errSecParam);
    EXPECT_EQ(keychain.copyMatching(noClass, &found), errSecParam);
    EXPECT_EQ(keychain.remove(noClass), errSecParam);
    // The rejected add above stored nothing, so the keychain is still empty for these three calls.
    EXPECT_EQ(keychain.copyMatching(readingData(item("a", "s")), &found), errSecItemNotFound);
    EXPECT_EQ(keychain.update(item("a", "s"), withData({}, "x")), errSecItemNotFound);
    EXPECT_EQ(keychain.remove(item("a", "s")), errSecItemNotFound);

    ASSERT_EQ(keychain.add(withData(item("a", "s"), "one")), errSecSuccess);
    EXPECT_EQ(keychain.add(withData(item("a", "s"), "two")), errSecDuplicateItem);
    // Account and service together address an item.
    EXPECT_EQ(keychain.add(withData(item("a", "other"), "three")), errSecSuccess);
    EXPECT_EQ(keychain.add(withData(item("b", "s"), "four")), errSecSuccess);
    // The items are now a/s, a/other and b/s. Changing the account of a/s to b would give b/s,
    // which is taken.
    SecItemQuery renaming;
    renaming.attrAccount = Data(std::string_view("b"));
    EXPECT_EQ(keychain.update(item("a", "s"), renaming), errSecDuplicateItem);

    ASSERT_EQ(keychain.copyMatching(readingData(item("a", "other")), &found), errSecSuccess);
    EXPECT_EQ(found->toString(), "three");
    // Still the first value: neither the refused duplicate nor the refused rename touched the
    // item.
    ASSERT_EQ(keychain.copyMatching(readingData(item("a", "s")), &found), errSecSuccess);
    EXPECT_EQ(found->toString(), "one");
    // A match without a request for data finds the item and returns nothing.
    EXPECT_EQ(keychain.copyMatching(item("b", "s"), &found), errSecSuccess);
    // The previous lookup left a value here, so this also shows that a match without returnData
    // resets the result.
    EXPECT_FALSE(found);
}

TEST(Keychain, AServiceThatIsNotUTF8IsAParameterError) {
    Keychain keychain(keychainPath("utf8"));
    ASSERT_EQ(keychain.add(withData(item("a", "s"), "kept")), errSecSuccess);
    std::optional<Data> found;
    // In turn: a byte that never occurs in UTF-8, an overlong form, a three-byte sequence missing
    // its last byte, and an encoded surrogate.
    for (std::string_view bad : {"\xFF", "\xC0\xAF", "cut\xE2\x82", "\xED\xA0\x80"}) {
        EXPECT_EQ(keychain.add(withData(item("b", bad), "x")), errSecParam);
        EXPECT_EQ(keychain.copyMatching(readingData(item("b", bad)), &found), errSecParam);
        EXPECT_EQ(keychain.update(item("b", bad), withData({}, "y")), errSecParam);
        // Here the query is valid and matches an item, so the error can only come from the new
        // service name.
        SecItemQuery renaming;
        renaming.attrService = std::string(bad);
        EXPECT_EQ(keychain.update(item("a", "s"), renaming), errSecParam);
        EXPECT_EQ(keychain.remove(item("b", bad)), errSecParam);
    }
    ASSERT_EQ(keychain.copyMatching(readingData(item("a", "s")), &found), errSecSuccess);
    EXPECT_EQ(found->toString(), "kept");
    // Valid text beyond ASCII is accepted, so the check concerns the encoding and not the range of
    // characters.
    EXPECT_EQ(keychain.add(withData(item("c", "Z\u00fcrich"), "ok")), errSecSuccess);
}

TEST(Keychain, CorruptFileIsSetAsideNotOverwritten) {
    auto path = keychainPath("corrupt");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the keychain reads it. The folder has to exist first, as opening a stream creates
    // none.
    std::ofstream(path) << "{\"items\": [ truncated";
    Keychain keychain(path);
    std::optional<Data> found;
    // A file that cannot be parsed counts as an empty keychain, not as an errSecIO failure.
    EXPECT_EQ(keychain.copyMatching(readingData(item("a", "s")), &found), errSecItemNotFound);
    EXPECT_EQ(keychain.add(withData(item("a", "s"), "fresh")), errSecSuccess);

    std::ifstream kept(path + ".corrupt");
    std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "{\"items\": [ truncated");
    ASSERT_EQ(Keychain(path).copyMatching(readingData(item("a", "s")), &found), errSecSuccess);
    EXPECT_EQ(found->toString(), "fresh");
}
