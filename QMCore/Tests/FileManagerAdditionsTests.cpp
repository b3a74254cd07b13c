#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QMCore/Categories/FileManager+Additions.hpp"
#include "TestSupport/Harness.hpp"

namespace fs = std::filesystem;

namespace {

// A folder with files of known ages, a hidden file and a sub-folder.
class FileListing : public ::testing::Test {
protected:
    void SetUp() override {
        folder = quelmo::test::testHome() + "/listing";
        fs::create_directories(folder + "/sub.jpg");
        const auto now = fs::file_time_type::clock::now();
        write("a.jpg", now - std::chrono::hours(3));
        write("b.png", now - std::chrono::hours(1));
        write("jpg-notes.txt", now - std::chrono::hours(2));
        write("c.jpg", now - std::chrono::hours(2));
        write(".hidden.jpg", now);
        write("sub.jpg/inner.jpg", now);
    }

    void write(const std::string& name, fs::file_time_type modified) {
        std::ofstream(folder + "/" + name) << name;
        fs::last_write_time(folder + "/" + name, modified);
    }

    std::string folderURL() const { return foundation::URL::fileURLWithPath(folder, true).absoluteString(); }

    static std::vector<std::string> names(const std::vector<foundation::URL>& urls) {
        std::vector<std::string> result;
        for (const auto& url : urls) result.push_back(url.lastPathComponent());
        return result;
    }

    const foundation::FileManager& manager = foundation::FileManager::defaultManager();
    std::string folder;
};

}  // namespace

TEST_F(FileListing, PlainFilesOnlyInListingOrder) {
    auto files = qmcore::filesAtPath(manager, folderURL());
    EXPECT_EQ(names(files), (std::vector<std::string>{"a.jpg", "b.png", "c.jpg", "jpg-notes.txt"}));
    ASSERT_FALSE(files.empty());
    EXPECT_TRUE(files[0].isFileURL());
    EXPECT_EQ(files[0].path(), folder + "/a.jpg");
}

TEST_F(FileListing, NewestFirstKeepsListingOrderForEqualDates) {
    EXPECT_EQ(names(qmcore::filesAtPath(manager, folderURL(), true)),
              (std::vector<std::string>{"b.png", "c.jpg", "jpg-notes.txt", "a.jpg"}));
    EXPECT_EQ(names(qmcore::filesAtPath(manager, folderURL(), false)),
              names(qmcore::filesAtPath(manager, folderURL())));
}

TEST_F(FileListing, TypeFilterMatchesASubstringOfTheName) {
    EXPECT_EQ(names(qmcore::filesAtPath(manager, folderURL(), "jpg", false)),
              (std::vector<std::string>{"a.jpg", "c.jpg", "jpg-notes.txt"}));
    EXPECT_EQ(names(qmcore::filesAtPath(manager, folderURL(), "jpg", true)),
              (std::vector<std::string>{"c.jpg", "jpg-notes.txt", "a.jpg"}));
    EXPECT_TRUE(qmcore::filesAtPath(manager, folderURL(), "JPG", false).empty()) << "case-sensitive";
    EXPECT_EQ(names(qmcore::filesAtPath(manager, folderURL(), "", true)),
              names(qmcore::filesAtPath(manager, folderURL(), true)));
}

TEST_F(FileListing, TextsThatNameNoReadableFolderGiveNothing) {
    for (const std::string& text : {std::string(), folder, folderURL() + "missing/", std::string("not a url"),
                                    std::string("https://example.ch/listing/"), folderURL() + "a.jpg"}) {
        EXPECT_TRUE(qmcore::filesAtPath(manager, text).empty()) << text;
        EXPECT_TRUE(qmcore::filesAtPath(manager, text, true).empty()) << text;
        EXPECT_TRUE(qmcore::filesAtPath(manager, text, "jpg", true).empty()) << text;
    }
}
