#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/Foundation/StringsTable.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using foundation::StringsTable;
using foundation::StringsTableError;

TEST(StringsTableReader, ReadsEntriesCommentsAndEscapes) {
    auto result = StringsTable::parse(
        "\xEF\xBB\xBF/* Title of the\n   search screen */\n"
        "\"search.title\" = \"Suche\";\n"
        "// a line comment\n"
        "\"quote\"=\"say \\\"hi\\\"\";  \"path\" = \"a\\\\b\";\n"
        "\"lines\" = \"one\\ntwo\\tend\";\n"
        "\"umlaut\" = \"Z\\U00FCrich\"; \"raw\" = \"Zürich\";\n"
        "\"emoji\" = \"\\UD83C\\UDFE0\";\n"
        "\"empty\" = \"\";\n"
        "\"search.title\" = \"Suchen\"; // the later entry wins\n");
    ASSERT_TRUE(result.ok()) << result.error()->localizedDescription();
    const StringsTable::Entries expected = {
        {"search.title", "Suchen"},    {"quote", "say \"hi\""}, {"path", "a\\b"},
        {"lines", "one\ntwo\tend"},    {"umlaut", "Zürich"},    {"raw", "Zürich"},
        {"emoji", "\xF0\x9F\x8F\xA0"}, {"empty", ""},
    };
    EXPECT_EQ(result.value(), expected);
    EXPECT_TRUE(StringsTable::parse("").ok());
    EXPECT_TRUE(StringsTable::parse("  /* only a comment */ // and another").ok());
}

TEST(StringsTableReader, RejectsMalformedTextWithItsPosition) {
    struct Case {
        const char* text;
        std::size_t line;
        std::size_t column;
        const char* reason;
    };
    const Case cases[] = {
        {"\"a\" = \"b\"", 1, 10, "expected ';' but the text ends"},
        {"\"a\" = \"b\"\n\"c\" = \"d\";", 2, 1, "expected ';'"},
        {"\"a\" \"b\";", 1, 5, "expected '='"},
        {"a = \"b\";", 1, 1, "expected a quoted key"},
        {"\"a\" = b;", 1, 7, "expected a quoted value"},
        {"\"a\" = \"b;\n", 1, 7, "unterminated string"},
        {"\"a\" = \"b\\q\";", 1, 9, "unknown escape \\q"},
        {"\"a\" = \"\\U12\";", 1, 8, "\\U needs four hex digits"},
        {"\"a\" = \"\\UD83C\";", 1, 8, "unpaired high surrogate"},
        {"\"a\" = \"\\UDFE0\";", 1, 8, "unpaired low surrogate"},
        {"\"a\" = \"\\U0000\";", 1, 8, "NUL character"},
        {"/* open\n\"a\" = \"b\";", 1, 1, "unterminated comment"},
        {"\"a\" = \"b\"; / \"c\" = \"d\";", 1, 12, "expected a quoted key"},
        {"\"a\" = \"\xC3\x28\";", 1, 8, "invalid UTF-8"},
        {"\"a\" = \"\xED\xA0\x80\";", 1, 8, "invalid UTF-8"},
        // Past a run of plain ASCII longer than a word, the bad byte is still found where it is.
        {"\"key.long.enough\" = \"abcdefgh\xC3\x28\";", 1, 30, "invalid UTF-8"},
    };
    for (const auto& c : cases) {
        auto result = StringsTable::parse(c.text, "Localizable.strings");
        ASSERT_FALSE(result.ok()) << c.text;
        const auto* error = result.errorAs<StringsTableError>();
        ASSERT_NE(error, nullptr) << c.text;
        EXPECT_EQ(error->reason(), c.reason) << c.text;
        EXPECT_EQ(error->line(), c.line) << c.text;
        EXPECT_EQ(error->column(), c.column) << c.text;
        EXPECT_EQ(error->localizedDescription().rfind("Localizable.strings:", 0), 0u);
    }
}

TEST(StringsTableReader, ARawNulIsRefusedAsAnEscapedOneIs) {
    // Read, it would be written as \U0000, which no table may hold.
    for (const std::string& text : {std::string("\"a\" = \"x\0y\";", 12), std::string("\"x\0\" = \"y\";", 12),
                                    std::string("\"a\" = \"0123456789abcdefghij\0y\";", 31)}) {
        auto result = StringsTable::parse(text);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.errorAs<StringsTableError>()->reason(), "NUL character");
        EXPECT_EQ(result.errorAs<StringsTableError>()->column(), text.find('\0') + 1);
    }
}

TEST(StringsTableWriter, SerializedTextReadsBackUnchanged) {
    const StringsTable::Entries entries = {
        {"plain", "Hello"},
        {"tricky \"key\"", "back\\slash, \"quotes\", new\nline, tab\t, return\r, bell\x07"},
        {"unicode", "Genève – 🏠"},
        {"", ""},
    };
    auto text = StringsTable::serialize(entries);
    EXPECT_NE(text.find("\"plain\" = \"Hello\";\n"), std::string::npos);
    auto back = StringsTable::parse(text);
    ASSERT_TRUE(back.ok()) << back.error()->localizedDescription();
    EXPECT_EQ(back.value(), entries);
}

TEST(StringsTableFiles, ReadsTextAndPropertyListFilesAndReportsBadOnes) {
    auto path = std::filesystem::path(quelmo::test::testHome()) / "Localizable.strings";
    std::ofstream(path) << "\"greeting\" = \"Grüezi\";\n";
    auto table = StringsTable::read(path);
    ASSERT_TRUE(table.ok()) << table.error()->localizedDescription();
    EXPECT_EQ(table.value().at("greeting"), "Grüezi");

    auto xml = [&](const std::string& name, const std::string& body) {
        auto file = path.parent_path() / name;
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" << body
                            << "</plist>\n";
        return StringsTable::read(file);
    };
    auto plist = xml("Plist.strings", "<dict><key>title</key><string>Suche</string></dict>");
    ASSERT_TRUE(plist.ok()) << plist.error()->localizedDescription();
    EXPECT_EQ(plist.value(), (StringsTable::Entries{{"title", "Suche"}}));
    EXPECT_FALSE(xml("Number.strings", "<dict><key>count</key><integer>3</integer></dict>").ok());
    EXPECT_FALSE(xml("Array.strings", "<array><string>a</string></array>").ok());
    EXPECT_FALSE(xml("Cut.strings", "<dict><key>title</key>").ok());

    // A table longer than one read of the file comes back whole.
    StringsTable::Entries many;
    for (int i = 0; i < 2000; ++i) many.emplace("key." + std::to_string(i), "Wert Nr. " + std::to_string(i) + " – ü");
    const auto large = path.parent_path() / "Large.strings";
    std::ofstream(large) << StringsTable::serialize(many);
    ASSERT_GT(std::filesystem::file_size(large), 64u * 1024);
    auto read = StringsTable::read(large);
    ASSERT_TRUE(read.ok()) << read.error()->localizedDescription();
    EXPECT_EQ(read.value(), many);

    auto missing = StringsTable::read(path.string() + ".missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error()->localizedDescription().find("cannot open"), std::string::npos);
}

}  // namespace
