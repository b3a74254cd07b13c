/*
 * Exercises a store that keeps one object in a single file in the documents folder. The tests go
 * through the store's own save, read and delete calls, and also put bytes straight at its path to
 * see how reading copes with content the store did not write. A failed read shows up as a null
 * value, so a caller cannot tell a missing file from an unreadable one by the result.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;
using foundation::Value;

namespace {

// Bypasses saveObject to plant raw content. A failed ASSERT only leaves this helper, so callers
// wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void writeFile(const TervoNativePersistentStore& store, const foundation::Data& data) {
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(store.url().path(), data));
}

}  // namespace

TEST(TervoNativePersistentStore, FileLiesInTheDocumentsFolderWithItsExtension) {
    const std::string documents = foundation::Sandbox::documentsDirectory();
    EXPECT_EQ(TervoNativePersistentStore("12345", "queue").url().path(), documents + "/12345.queue");
    EXPECT_EQ(TervoNativePersistentStore("name").url().path(), documents + "/name");
    EXPECT_EQ(TervoNativePersistentStore("name", "").url().path(), documents + "/name");
    EXPECT_EQ(TervoNativePersistentStore("name", "queue").filename(), "name");
}

TEST(TervoNativePersistentStore, MissingCorruptAndForeignFilesReadAsAbsent) {
    TervoNativePersistentStore store("ch.velmar.data-analytics.TervoNativeSDK.test");
    EXPECT_TRUE(store.readObject().isNull()) << "missing file";

    std::vector<std::uint8_t> noise(512);
    // A fixed formula instead of a random source gives the same bytes on every run: 7, 138, 18 and
    // so on.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 131 + 7) % 251);
    ASSERT_NO_FATAL_FAILURE(writeFile(store, foundation::Data(noise)));
    EXPECT_TRUE(store.readObject().isNull()) << "random bytes";

    // Well-formed archives of values that are no record of the SDK.
    for (const Value& foreign :
         {Value("a text"), Value(Value::Dictionary{{"identifier", "x"}}), Value(Value::Array{"a", "b"})}) {
        ASSERT_NO_FATAL_FAILURE(writeFile(store, foundation::NSKeyedArchiver::archivedData(foreign, true).value()));
        EXPECT_TRUE(store.readObject().isNull()) << foreign.description();
    }
}

TEST(TervoNativePersistentStore, AbsentObjectIsWrittenAndReadBackAsAbsent) {
    TervoNativePersistentStore store("nothing");
    // Saving a null value succeeds and still creates a file, so the null read below comes from the
    // file's content and not from its absence.
    ASSERT_TRUE(store.saveObject(Value()));
    EXPECT_TRUE(foundation::FileManager::defaultManager().fileExists(store.url().path()));
    EXPECT_TRUE(store.readObject().isNull());
}

TEST(TervoNativePersistentStore, RecordRoundTripsAndDeleteRemovesTheFile) {
    TervoNativePersistentStore store("record");
    auto session = TervoNativeSession::init();
    session->setUserIdentifier(std::string("user-7"));
    ASSERT_TRUE(store.saveObject(session));

    // The typed read yields null for a different class, hence the assertion before the fields are
    // compared.
    auto read = store.readObject().objectAs<TervoNativeSession>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->identifier(), session->identifier());
    EXPECT_EQ(read->userIdentifier(), "user-7");

    EXPECT_TRUE(store.deleteObjectWithError().ok());
    EXPECT_TRUE(store.readObject().isNull());
    EXPECT_FALSE(store.deleteObjectWithError().ok()) << "deleting a missing file reports the failure";
}
