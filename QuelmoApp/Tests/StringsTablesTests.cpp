// The application's string tables as the build copies them: each reads, names every key
// once (a second entry would silently replace the first text), and all four languages
// name the same keys, so no language shows a raw key where another shows a text.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Platform/Foundation/StringsTable.hpp"
#include "TestSupport/Harness.hpp"

namespace {

std::string tablePath(const std::string& language) {
    return quelmo::test::binaryDirectory() + "/QuelmoApp.resources/" + language + ".lproj/Localizable.strings";
}

/// The lines that open an entry: one entry a line is the tables' layout.
std::size_t entryLines(const std::string& path) {
    std::ifstream file(path);
    std::size_t count = 0;
    for (std::string line; std::getline(file, line);)
        if (line.rfind("\"", 0) == 0) ++count;
    return count;
}

TEST(ApplicationStringsTables, EachLanguageReadsNamesEveryKeyOnceAndAllNameTheSameKeys) {
    std::set<std::string> englishKeys;
    for (const std::string language : {"en", "de", "fr", "it"}) {
        SCOPED_TRACE(language);
        auto table = foundation::StringsTable::read(tablePath(language));
        ASSERT_TRUE(table.ok()) << table.error()->localizedDescription();
        EXPECT_EQ(table.value().size(), entryLines(tablePath(language))) << "a key is named twice";
        std::set<std::string> keys;
        for (const auto& [key, text] : table.value()) {
            keys.insert(key);
            EXPECT_FALSE(text.empty()) << key;
        }
        if (language == "en") {
            englishKeys = keys;
            continue;
        }
        std::set<std::string> missing, extra;
        std::set_difference(englishKeys.begin(), englishKeys.end(), keys.begin(), keys.end(),
                            std::inserter(missing, missing.end()));
        std::set_difference(keys.begin(), keys.end(), englishKeys.begin(), englishKeys.end(),
                            std::inserter(extra, extra.end()));
        EXPECT_TRUE(missing.empty()) << "missing: " << *missing.begin();
        EXPECT_TRUE(extra.empty()) << "not in English: " << *extra.begin();
    }
}

}  // namespace
