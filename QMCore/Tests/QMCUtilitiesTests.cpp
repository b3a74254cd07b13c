/*
 * Pins QMCUtilities one helper group at a time: blank-text states, null replacement, millisecond
 * dates, permitted characters, e-mail syntax and the caches folder. The larger groups push a table
 * of inputs and expected results through a helper, so a new case is a new row. The tests define no
 * shared state and do not depend on each other's order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"

using qmcore::QMCUtilities;

TEST(QMCUtilitiesText, BlankTextsAndTheirStates) {
    struct Row {
        std::optional<std::string> text;
        bool nilOrEmpty;
        long state;
    };
    // State 0 is a missing string, 1 a blank one and 2 one with content. Spaces, tabs and the
    // no-break space count as blank, but a newline counts as content, so "\n\n" expects false and
    // 2.
    const std::vector<Row> rows = {
        {std::nullopt, true, 0}, {"", true, 1},     {"   ", true, 1},    {" \t ", true, 1},
        {"\n\n", false, 2},      {" a ", false, 2}, {"\u00A0", true, 1}, {"x", false, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.value_or("<nil>"));
        EXPECT_EQ(QMCUtilities::isNilOrEmpty(row.text), row.nilOrEmpty);
        EXPECT_EQ(QMCUtilities::stringState(row.text), row.state);
    }
    // Unlike the blank check above, trim strips newlines and carriage returns at both ends too;
    // the space inside "a b" stays.
    EXPECT_EQ(QMCUtilities::trim("\n \t\n"), "");
    EXPECT_EQ(QMCUtilities::trim(" \n a b \r\n"), "a b");
}

TEST(QMCUtilitiesText, StringValueReplacesOnlyNull) {
    EXPECT_EQ(QMCUtilities::stringValue(foundation::Value()), foundation::Value(""));
    EXPECT_EQ(QMCUtilities::stringValue(foundation::Value(42)), foundation::Value(42));
    EXPECT_EQ(QMCUtilities::stringValue(foundation::Value("kept")), foundation::Value("kept"));
}

TEST(QMCUtilitiesDate, MillisecondsTruncateTowardZero) {
    struct Row {
        foundation::Value milliseconds;
        double seconds;
    };
    // -1500 ms is -1.5 s and must give -1, where rounding down would give -2. Text counts up to
    // its first non-numeric character, so " -2999xyz" gives -2, while "abc" and a null value give
    // 0.
    const std::vector<Row> rows = {
        {1500, 1},   {-1500, -1},       {999, 0},
        {"1500", 1}, {" -2999xyz", -2}, {"abc", 0},
        {{}, 0},     {1999.9, 1},       {std::uint64_t{1700000000123}, 1700000000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.milliseconds.description());
        EXPECT_EQ(QMCUtilities::dateValue(row.milliseconds).timeIntervalSince1970(), row.seconds);
    }
}

TEST(QMCUtilitiesInput, PlaceNameCharacters) {
    const std::vector<char16_t> allowed = {32, 39,  40,  41,  45,  46,  47,  48,  57,  65, 90,
                                           97, 122, 192, 214, 217, 223, 233, 246, 249, 255};
    // Several of these sit just outside an accepted range, such as 64 and 91 around A to Z. 216
    // and 248 are refused along with 215 and 247, so acceptance resumes at 217 and 249.
    const std::vector<char16_t> refused = {0,  31,  33,  38,  42,  43,  44,  58,  64,     91,
                                           96, 123, 191, 215, 216, 247, 248, 256, 0x0100, 0x20AC};
    for (char16_t c : allowed) EXPECT_TRUE(QMCUtilities::isAlphaNumericCharacter(c)) << int(c);
    for (char16_t c : refused) EXPECT_FALSE(QMCUtilities::isAlphaNumericCharacter(c)) << int(c);
}

TEST(QMCUtilitiesEmail, Validation) {
    struct Row {
        std::optional<std::string> text;
        bool valid;
    };
    const std::vector<Row> rows = {
        {"anna.meier@example.ch", true},
        {"first+tag@mail.example.com", true},
        {"UPPER@Example.CH", true},
        {"a_b-c@host-name.info", true},
        // One-character labels are addresses too.
        {"x@b.ch", true},
        {"x@a.b.ch", true},
        {" anna@example.ch", false},
        {"anna@example.c", false},
        {"anna..meier@example.ch", false},
        {"anna@-example.ch", false},
        {"anna@.example.ch", false},
        {"anna@example", false},
        {"@example.ch", false},
        {"anna@example.ch ", false},
        {"", false},
        {std::nullopt, false},
        // The domain admits neither a comma nor a dollar sign.
        {"anna@exam,ple.ch", false},
        {"anna@example,x.ch", false},
        {"anna@examp$.ch", false},
        {"anna@exa$mple.ch", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(QMCUtilities::validateEmail(row.text), row.valid) << row.text.value_or("<nil>");
    }
}

TEST(QMCUtilitiesFolders, CachesFolderExistsInTheSandbox) {
    auto url = QMCUtilities::cacheDirectoryURL();
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), foundation::Sandbox::cachesDirectory());
    bool isDirectory = false;
    // && runs left to right, so fileExists has filled isDirectory before it is read.
    EXPECT_TRUE(foundation::FileManager::defaultManager().fileExists(url->path(), isDirectory) && isDirectory);
}
