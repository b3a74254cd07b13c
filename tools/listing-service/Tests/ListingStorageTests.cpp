// How the listing data is kept: hits stored as pieces of their entries give back the
// file's texts exactly, and files that are not sound are refused with a reason.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "tools/listing-service/ListingData.hpp"

namespace listingservice::test {
namespace {

// Checks the listing loader against texts obtained without it. The first test loads the two data
// sets from the built bundle, unpacks the same files with gzipLines and columnsOf, and compares
// each line with the record found by its id. The fixture tests write a small gzip file into a
// directory of their own, built from listingLine, and load that, so they can choose the exact
// bytes and also try files that must be refused. A record's hit is read both as stored and with a
// root filled in.
std::string dataDirectory() { return quelmo::test::binaryDirectory() + "/ListingService.bundle"; }

// The lines of a gzip file, read whole with zlib alone.
std::vector<std::string> gzipLines(const std::string& path) {
    // Empty lines are dropped, and a last line without a newline still counts: "a\n\nb" gives "a"
    // and "b". Setting end to the text's size makes the next start lie past the end, which stops
    // the loop.
    const auto text = quelmo::test::gunzippedFile(path);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Cuts at each tab and keeps empty columns, so n tabs give n + 1 columns and an empty line gives
// one empty column. A newline at the end of the line stays in the last column.
std::vector<std::string> columnsOf(const std::string& line) {
    std::vector<std::string> columns;
    for (std::size_t at = 0;;) {
        auto tab = line.find('\t', at);
        columns.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return columns;
        at = tab + 1;
    }
}

TEST(ListingStorage, EveryHitAndEntryReadsBackAsTheFileHasIt) {
    const struct {
        ListingDataSet set;
        const char* file;
    } cases[] = {{ListingDataSet::small, "/listings-small.tsv.gz"}, {ListingDataSet::full, "/listings.tsv.gz"}};
    // A root longer and one shorter than the placeholder it replaces.
    const std::string roots[] = {"http://127.0.0.1:65535", "h"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto data = ListingData::load(dataDirectory(), c.set, error);
        ASSERT_TRUE(data) << error;
        const auto lines = gzipLines(dataDirectory() + c.file);
        // With equal counts and each line's id found below, the loader has neither dropped a
        // listing nor made one up.
        ASSERT_EQ(lines.size(), data->size());
        std::size_t mismatches = 0;
        for (const auto& line : lines) {
            const auto columns = columnsOf(line);
            ASSERT_EQ(columns.size(), 4u);
            const auto* record = data->find(columns[0]);
            ASSERT_NE(record, nullptr) << columns[0];
            // All comparisons of one listing are gathered in one flag, so a listing counts as one
            // mismatch however many of them fail.
            bool same = data->hit(*record) == columns[2] && record->entry == columns[3];
            for (const auto& root : roots) {
                // Begun anew for each root because appendHit adds to what the text already holds.
                // The sizes computed ahead must equal the lengths really produced, both when the
                // root makes the text grow and when it makes it shrink.
                std::string rooted;
                data->appendHit(rooted, *record, root);
                same = same && rooted == withRoot(columns[2], root) &&
                       ListingData::hitSize(*record, root) == rooted.size() &&
                       rootedSize(record->entry, root) == withRoot(record->entry, root).size();
            }
            // Counts each mismatch but describes the first three, so a broken loader does not
            // flood the log; the check after the loop gives the full number.
            if (!same && ++mismatches <= 3) ADD_FAILURE() << "listing " << columns[0] << " reads back otherwise";
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(data->find("no-such-listing"), nullptr);
    }
}

// Gives each test an empty place to write to and read from. writeSmallSet and load must agree on
// the directory and on the file name that belongs to the small set.
class ListingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        directory = quelmo::test::testHome() + "/listing-files";
        std::filesystem::create_directories(directory);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    // A failed ASSERT here leaves this function but not the test that called it, which is why
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE. An empty text is allowed: gzwrite then
    // returns 0, which equals its size.
    void writeSmallSet(const std::string& text, bool cutShort = false) {
        const auto path = directory + "/listings-small.tsv.gz";
        gzFile file = gzopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
        // Closing writes out what zlib still holds and the gzip trailer, so it has to come before
        // the file is measured and halved.
        gzclose(file);
        if (cutShort) std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    }
    std::optional<ListingData> load(std::string& error) {
        return ListingData::load(directory, ListingDataSet::small, error);
    }
    std::string directory;
};

// Builds one line in the file's column order: id, index, hit, entry. The texts go into the JSON
// unescaped, so they must not hold quotes, backslashes, tabs or newlines.
std::string listingLine(const std::string& id, const std::string& description) {
    const std::string index = R"({"offerType":"RENT","place":"Lindmatt","zip":"1000","tier":"BASIC","categories":["FLAT"],"createdAt":1})";
    const std::string entry = R"({"id":")" + id + R"(","listing":{"id":")" + id + R"(","description":")" + description +
                              R"(","logo":"{root}/image/upload/logos/agency-001.png"}})";
    // The hit shares long stretches with the entry but has logo and description the other way
    // round and ends with a member the entry lacks, so it cannot be stored as one slice of the
    // entry.
    const std::string hit = R"({"id":")" + id + R"(","listing":{"logo":"{root}/image/upload/logos/agency-001.png","description":")" +
                            description + R"("},"extra":"only in the hit"})";
    return id + "\t" + index + "\t" + hit + "\t" + entry + "\n";
}

TEST_F(ListingFiles, RefusesFilesThatAreNotSoundWithAReason) {
    const struct {
        const char* name;
        std::string text;
        bool cutShort;
        const char* reason;
    } cases[] = {
        {"cut short", listingLine("1", std::string(400'000, 'x')), true, "not a sound gzip file"},
        {"three columns", "1\t{}\t{}\n", false, "line 1 has fewer than four columns"},
        {"no index", "1\t[]\t{}\t{}\n", false, "line 1: the index is not a JSON object"},
        {"an id twice", listingLine("7", "a") + listingLine("7", "b"), false, "names listing 7 twice"},
        {"empty", "", false, "holds no listing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(writeSmallSet(c.text, c.cutShort));
        std::string error;
        // A refusal shows in two ways: no data is returned, and the reason lands in error. The
        // reason is searched for as a part of the message, so the words around it may change.
        EXPECT_FALSE(load(error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(ListingFiles, ReadsLinesLongerThanOneReadAndHitsWithTextOfTheirOwn) {
    // Longer than the loader's read block, so the line is put together from several reads.
    const std::string longText(700'000, 'w');
    // The short listing after the long one shows that reading goes on at the right byte once the
    // long line is complete.
    ASSERT_NO_FATAL_FAILURE(writeSmallSet(listingLine("1", longText) + listingLine("2", "short")));
    std::string error;
    auto data = load(error);
    ASSERT_TRUE(data) << error;
    ASSERT_EQ(data->size(), 2u);
    for (const auto* id : {"1", "2"}) {
        const auto* record = data->find(id);
        ASSERT_NE(record, nullptr);
        const auto columns = columnsOf(listingLine(id, *id == '1' ? longText : "short"));
        // listingLine ends in a newline, which columnsOf leaves on the entry column; the loaded
        // entry has none, so it is taken off before comparing.
        EXPECT_EQ(record->entry, columns[3].substr(0, columns[3].size() - 1));
        EXPECT_EQ(data->hit(*record), columns[2]);
        std::string rooted;
        data->appendHit(rooted, *record, "http://a");
        EXPECT_EQ(rooted, withRoot(columns[2], "http://a"));
    }
}

TEST_F(ListingFiles, AHitThatBeginsWithTextOfItsOwnAfterOneThatEndsSoKeepsItsOwnBytes) {
    // Each hit both ends and begins with bytes its entry does not hold.
    auto ownFirst = [](std::string line) {
        // The inner find gives the first tab and the outer one the second, so hit is where the
        // third column starts. Inserting one further on puts the new member just behind the
        // opening brace: {"id":"1",... becomes {"own":"hit text first","id":"1",...
        const auto hit = line.find('\t', line.find('\t') + 1) + 1;
        line.insert(hit + 1, R"("own":"hit text first",)");
        return line;
    };
    ASSERT_NO_FATAL_FAILURE(writeSmallSet(ownFirst(listingLine("1", "one")) + ownFirst(listingLine("2", "two"))));
    std::string error;
    auto data = load(error);
    ASSERT_TRUE(data) << error;
    for (const auto* id : {"1", "2"}) {
        const auto* record = data->find(id);
        ASSERT_NE(record, nullptr);
        const auto columns = columnsOf(ownFirst(listingLine(id, *id == '1' ? "one" : "two")));
        EXPECT_EQ(data->hit(*record), columns[2]) << "listing " << id;
        std::string rooted;
        data->appendHit(rooted, *record, "http://a");
        EXPECT_EQ(rooted, withRoot(columns[2], "http://a")) << "listing " << id;
    }
}

}  // namespace
}  // namespace listingservice::test
