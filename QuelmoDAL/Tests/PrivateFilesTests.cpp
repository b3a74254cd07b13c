#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/QMCCKeychainAccess.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideSource.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace entitytest;
namespace fs = std::filesystem;

// The permission bits in octal, as ls shows them; "missing" when nothing is there.
std::string modeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

// The copy of the unreadable store that the open moved aside.
std::string asideCopy(const std::string& documents) {
    for (const auto& entry : fs::directory_iterator(documents)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("ObjectData.unreadable-") && name.ends_with(".sqlite")) return entry.path().string();
    }
    return documents + "/<no copy moved aside>";
}

}  // namespace

// As a first launch of an update leaves the home: the documents folder and a damaged store
// of an older version open to others, then the store, the defaults, the overrides and the
// keychain written with the usual umask.
TEST(PrivateFiles, AFirstLaunchAndASaveLeaveEveryFolderOfTheUserAndEveryFileOfTheUserPrivate) {
    ::umask(022);
    const std::string home = quelmo::test::testHome();
    const std::string documents = home + "/Documents";
    fs::create_directories(documents);
    ASSERT_EQ(::chmod(documents.c_str(), 0755), 0);
    {
        std::ofstream damaged(documents + "/ObjectData.sqlite");
        damaged << "left by an older version, no database";
    }
    ASSERT_EQ(::chmod((documents + "/ObjectData.sqlite").c_str(), 0644), 0);

    auto store = openStore();
    ASSERT_TRUE(store);
    auto alert = insert<quelmodal::QMDESNSSubscription>(*store);
    alert->setName("Wohnung Lindmatt");
    alert->setRecipient("a1b2c3d4e5f6a1b2c3d4e5f6a1b2c3d4e5f6a1b2c3d4e5f6a1b2c3d4e5f6a1b2");
    store->saveData();
    ASSERT_FALSE(store->hasChanges());

    foundation::UserDefaults::standardUserDefaults()->setBool(true, "hasLaunchedBefore");
    foundation::UserDefaults::standardUserDefaults()->synchronize();
    auto shared = foundation::UserDefaults::create("group.quelmo.shared");
    shared->setObject(foundation::Value("a1b2c3d4"), "pushToken");
    auto& overrides = quelmodal::QMDRemoteConfigOverrideSource::sharedInstance();
    auto entry = quelmodal::QMDRemoteConfigOverrideEntry::initWithName("AB_search");
    entry->setStringValue("variant");
    overrides.addOverrideEntry(entry);
    overrides.writeEntries();
    quelmodal::QMCCKeychainAccess("quelmo.test").setPassword("secret", "user@example.org");

    const std::string library = home + "/Library";
    const std::string preferences = library + "/Preferences";
    const std::string group = home + "/Shared/AppGroup/group.quelmo.shared";
    const std::string storeFile = documents + "/ObjectData.sqlite";
    struct Row {
        std::string path;
        const char* mode;
    };
    const std::vector<Row> rows = {
        {documents, "0700"},
        {library, "0700"},
        {preferences, "0700"},
        {library + "/Keychains", "0700"},
        {home + "/Shared", "0700"},
        {group + "/Library/Preferences", "0700"},
        {storeFile, "0600"},
        {storeFile + "-wal", "0600"},
        {storeFile + "-shm", "0600"},
        {asideCopy(documents), "0600"},
        {foundation::UserDefaults::standardUserDefaults()->filePath(), "0600"},
        {shared->filePath(), "0600"},
        {shared->filePath() + ".lock", "0600"},
        {quelmodal::QMDRemoteConfigOverrideSource::overrideFileURL(), "0600"},
        {library + "/Keychains/items.json", "0600"},
    };
    for (const auto& row : rows) EXPECT_EQ(modeOf(row.path), row.mode) << row.path;
    EXPECT_EQ(fs::path(foundation::UserDefaults::standardUserDefaults()->filePath()).parent_path(), preferences);
}
