/*
 * Checks printf-style formatting over a list of typed arguments, where a conversion must find an
 * argument of a fitting type. Good formats must give an exact text. Bad ones must give an error in
 * the formatter's own domain, and the OrPlainText form then hands back the format itself. The
 * decimal separator comes from a locale passed in or, in the localized form, from the current one.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/FormatString.hpp"

using namespace foundation;

TEST(FormatString, ConversionsFilledFromTheArguments) {
    // Positions such as %2$@ count from 1, so {world, hello} under "%2$@ %1$@" gives "hello
    // world". Precision on %@ counts characters, not bytes, so .2 keeps both letters of "Zü". 0.05
    // prints as 0.1 because the nearest double lies slightly above 0.05.
    const struct {
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* text;
    } cases[] = {
        {"%@ %@", {"CHF", "1'250.-"}, "CHF 1'250.-"},
        {"%02li.%02li.%li", {5L, 3L, 2024L}, "05.03.2024"},
        {"%04li-%02li-%02li", {2024, 3, 5}, "2024-03-05"},
        {"%i rooms", {3}, "3 rooms"},
        {"%d%%", {50}, "50%"},
        {"%lu / %llu", {7UL, 18446744073709551615ULL}, "7 / 18446744073709551615"},
        {"%.1f", {4.5}, "4.5"},
        {"%.1f", {3.0f}, "3.0"},
        {"%.1f", {0.05}, "0.1"},
        {"%2$@ %1$@", {"world", "hello"}, "hello world"},
        {"%1$@, %1$@", {"again"}, "again, again"},
        {"%@", {42}, "42"},
        {"%@", {2.5}, "2.5"},
        {"%@", {3.0}, "3"},
        {"%5s|%-4@|", {"ab", "c"}, "   ab|c   |"},
        {"%.2@", {"Z\u00FCrich"}, "Z\u00FC"},
        {"%x %X %o", {255, 255, 8}, "ff FF 10"},
        {"%c", {0x00FC}, "\u00FC"},
        {"%+d", {5}, "+5"},
        {"no conversions", {"unused"}, "no conversions"},
        {"%li %@", {-3L, "left"}, "-3 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto result = stringWithFormat(c.format, c.arguments);
        ASSERT_TRUE(result.ok()) << result.error()->localizedDescription();
        EXPECT_EQ(result.value(), c.text);
    }
}

TEST(FormatString, HostileFormatsAreErrorsNeverWrongReads) {
    // Integers and doubles are not converted into each other: 3 fails for %.1f and 2.5 fails for
    // %d.
    const struct {
        const char* format;
        std::vector<FormatArgument> arguments;
    } cases[] = {
        {"%@ %@ %@", {"one", "two"}},  // more conversions than arguments
        {"%d", {}},
        {"%s%s%s%s%s%s%s%s%s%s", {"x"}},
        {"%3$@", {"a", "b"}},  // a position beyond the arguments
        {"%0$@", {"a"}},
        {"%.1f", {3}},  // an integer where a double is read
        {"%d", {2.5}},  // a double where an integer is read
        {"%s", {7}},
        {"%n", {1}},
        {"%p", {1}},
        {"%*d", {5, 1}},
        {"%.*f", {2, 1.0}},
        {"%k", {1}},
        {"50%", {}},
        {"%l", {1}},
        {"%99999999999d", {1}},
        {"%.5000f", {1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto result = stringWithFormat(c.format, c.arguments);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error()->domain(), FormatStringErrorDomain);
        EXPECT_EQ(stringWithFormatOrPlainText(c.format, c.arguments), c.format) << "falls back to the plain text";
    }
}

TEST(FormatString, LocalizedFormatsUseTheLocalesDecimalSeparator) {
    auto german = stringWithFormat("%.1f m\u00B2 %@", {72.5, 3}, Locale("de_DE"));
    ASSERT_TRUE(german.ok());
    EXPECT_EQ(german.value(), "72,5 m\u00B2 3");
    // Must come before the next call, which takes no locale and so uses the current one.
    Locale::setCurrent(Locale("fr_CH"));
    EXPECT_EQ(localizedStringWithFormat("%.2f", {1.5}).value(), "1,50");
    EXPECT_EQ(stringWithFormat("%.2f", {1.5}).value(), "1.50") << "the plain form ignores the locale";
}
