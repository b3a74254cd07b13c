// The checked conversions at the edges where an unchecked cast is undefined,
// and the nesting check on texts that only look deep.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tools/listing-service/JsonBodyInternal.hpp"
#include "tools/listing-service/RequestLimits.hpp"

namespace listingservice {
namespace {

// Runs tables of edge cases through the checked conversions from doubles, texts and JSON values,
// then through the nesting check and the body parser that refuses deep texts. A conversion answers
// with the number or with an empty optional, so an expected nullopt means the value must be
// refused. The tests share no state apart from these two limits.
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();

TEST(CheckedNumbers, WholeNumbersFromDoublesStopAtTheEdgesOfTheirType) {
    struct Case {
        const char* name;
        double value;
        std::int64_t minimum, maximum;
        std::optional<std::int64_t> expected;
    };
    // Doubles just below 2^63 lie 1024 apart, so int64Max has no double of its own and rounds up
    // to 2^63. A check against that rounded limit with "not greater than" would let 2^63 through
    // to an undefined cast. The bounds apply before the fraction is cut off: -0.5 is refused for a
    // minimum of 0 although cutting would give 0, and 10.5 for a maximum of 10.
    const Case cases[] = {
        {"2^63 is one past every 64-bit integer", 9223372036854775808.0, int64Min, int64Max, std::nullopt},
        {"the largest double below 2^63", 9223372036854774784.0, int64Min, int64Max, 9223372036854774784},
        {"-2^63 is the smallest", -9223372036854775808.0, int64Min, int64Max, int64Min},
        {"below -2^63", -9223372036854777856.0, int64Min, int64Max, std::nullopt},
        {"1e308", 1e308, int64Min, int64Max, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), int64Min, int64Max, std::nullopt},
        {"not a number", std::nan(""), int64Min, int64Max, std::nullopt},
        {"a fraction is cut off", 2.9, 0, 10, 2},
        {"toward zero below zero", -2.9, -5, 0, -2},
        {"below the minimum", -0.5, 0, 10, std::nullopt},
        {"above the maximum", 10.5, 0, 10, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(wholeNumberWithin(c.value, c.minimum, c.maximum), c.expected) << c.name;
}

TEST(CheckedNumbers, NumberTextsAreWholeFiniteAndInRange) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // The last two parse well and fail on the range 0 to 1e12 alone, whereas 1e400 is more than a
    // double can hold.
    const Case cases[] = {
        {"5", 5.0},
        {"+5", 5.0},
        {"2.5e3", 2500.0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"5km", std::nullopt},
        {" 5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"-1", std::nullopt},
        {"1e13", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(numberTextWithin(c.text, 0, 1e12), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(wholeNumberTextWithin("99999999999999999999", int64Min, int64Max), std::nullopt);
    EXPECT_EQ(wholeNumberTextWithin("-7", -10, 10), -7);
    // A whole value is not enough: the text itself must be written as an integer.
    EXPECT_EQ(wholeNumberTextWithin("7.0", -10, 10), std::nullopt);
}

TEST(CheckedNumbers, JsonWholeNumbersAreIntegersWithinRange) {
    using Json = nlohmann::json;
    // This is 2^64 - 1, which the JSON library keeps as unsigned; cast to a signed integer it
    // would turn into -1.
    EXPECT_EQ(jsonWholeNumberWithin(Json::parse("18446744073709551615"), 0, int64Max), std::nullopt);
    EXPECT_EQ(jsonWholeNumberWithin(Json::parse("9223372036854775807"), 0, int64Max), int64Max);
    EXPECT_EQ(jsonWholeNumberWithin(Json::parse("1.0"), 0, 10), std::nullopt);
    EXPECT_EQ(jsonWholeNumberWithin(Json::parse("-1"), 0, 10), std::nullopt);
    EXPECT_EQ(jsonWholeNumberWithin(Json::parse("\"5\""), 0, 10), std::nullopt);
    EXPECT_EQ(jsonNumberWithin(Json::parse("1e308"), 0, 1e12), std::nullopt);
    EXPECT_EQ(jsonNumberWithin(Json::parse("12"), 0, 1e12), 12.0);
}

TEST(JsonNesting, OnlyArraysAndObjectsOutsideTextsCount) {
    // A JSON text with an escaped quote in its middle. Taking that quote for the end would make
    // the hundred braces behind it count as nesting.
    const std::string deepText = "\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"";
    struct Case {
        const char* name;
        std::string text;
        bool deeper;
    };
    const Case cases[] = {
        {"three levels", R"({"a":[{"b":1}]})", false},
        {"four levels", R"({"a":[{"b":[]}]})", true},
        {"brackets inside a text", "[" + deepText + "]", false},
        {"an escaped backslash ends before the quote", R"(["\\",[[[]]]])", true},
        {"closings without openings", "]]]]}}}}[[[", false},
    };
    // The limit is 3, so three open levels pass and a fourth does not. In the backslash case the
    // text ends right after the two backslashes, leaving four levels to be seen. With closings
    // first, a count that wrapped below zero would look enormous.
    for (const auto& c : cases) EXPECT_EQ(jsonNestsDeeperThan(c.text, 3), c.deeper) << c.name;

    std::string reason;
    // One level past the limit is refused and exactly 64 is accepted, which fixes the limit on
    // both sides.
    EXPECT_FALSE(parseJsonBody(std::string(65, '[') + std::string(65, ']'), reason));
    EXPECT_NE(reason.find("nests deeper than 64"), std::string::npos) << reason;
    EXPECT_TRUE(parseJsonBody(std::string(64, '[') + std::string(64, ']'), reason));
    EXPECT_FALSE(parseJsonBody("{\"a\":", reason));
    // The same string held the nesting message before, so the exact comparison also shows that an
    // old reason does not linger.
    EXPECT_EQ(reason, "the body is not JSON");
}

}  // namespace
}  // namespace listingservice
