/*
 * Pins down the text a NumberFormatter writes and reads under given locales, patterns, digit
 * settings and rounding modes, and the shortest text that reads back to the same floating-point
 * value. A formatter with no locale or separators of its own follows the current locale, which is
 * shared by the whole process, so tests that depend on it set it first. Writing and parsing both
 * return optionals; an empty one means that the input was refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "Platform/Foundation/NumberFormatter.hpp"

using namespace foundation;

namespace {

// The comma in the pattern only marks where groups go. The character written is the separator set
// here, so "#,##0.-" turns 1250 into 1'250.- with an apostrophe.
std::unique_ptr<NumberFormatter> priceFormatter(const std::string& positiveFormat) {
    auto formatter = std::make_unique<NumberFormatter>();
    formatter->setDecimalSeparator(".");
    formatter->setGroupingSeparator("'");
    formatter->setPositiveFormat(positiveFormat);
    return formatter;
}

}  // namespace

TEST(NumberFormatter, TheSameNumberInFourLanguagesWithTheirRegions) {
    const struct {
        const char* locale;
        const char* decimal;
        const char* negative;
        const char* plain;
    } cases[] = {
        {"en_US", "1,234,567.891", "-1,234.5", "1234568"},
        {"en_GB", "1,234,567.891", "-1,234.5", "1234568"},
        {"de_CH", "1’234’567.891", "-1’234.5", "1234568"},
        {"de_DE", "1.234.567,891", "-1.234,5", "1234568"},
        {"fr_CH", "1\u202F234\u202F567,891", "-1\u202F234,5", "1234568"},
        {"it_CH", "1’234’567.891", "-1’234.5", "1234568"},
        {"it_IT", "1.234.567,891", "-1.234,5", "1234568"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        NumberFormatter formatter;
        formatter.setLocale(Locale(c.locale));
        EXPECT_EQ(formatter.string(1234567.891), c.plain) << "no style: whole numbers, no grouping";
        formatter.setNumberStyle(NumberFormatter::Style::decimalStyle);
        EXPECT_EQ(formatter.string(1234567.891), c.decimal);
        EXPECT_EQ(formatter.string(-1234.5), c.negative);
        // Exact equality holds because the decimal style writes all three fraction digits, so the
        // text names the same double as the literal.
        EXPECT_EQ(formatter.number(*formatter.string(1234567.891)), 1234567.891) << "reads back its own text";
    }
}

TEST(NumberFormatter, PriceFormatsWithApostropheGroupsAndATrailingMark) {
    Locale::setCurrent(Locale("fr_CH"));  // the separators set win over the device's
    auto dash = priceFormatter("#,##0.-");
    auto enDash = priceFormatter("#,##0.\u2013");
    // The pattern has no fraction digits, so amounts are rounded to whole ones before grouping:
    // 999.5 lies between 999 and 1000, goes to the even 1000 and thereby gains a group. No
    // negative format is set, so -1250 is the positive form with a minus in front.
    const struct {
        double amount;
        const char* withDash;
        const char* withEnDash;
    } cases[] = {
        {1250, "1'250.-", "1'250.\u2013"},
        {1250000, "1'250'000.-", "1'250'000.\u2013"},
        {0, "0.-", "0.\u2013"},
        {999.5, "1'000.-", "1'000.\u2013"},
        {1.5, "2.-", "2.\u2013"},  // halves go to the even neighbour
        {2.5, "2.-", "2.\u2013"},
        {-1250, "-1'250.-", "-1'250.\u2013"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(dash->string(c.amount), c.withDash);
        EXPECT_EQ(enDash->string(c.amount), c.withEnDash);
    }
    EXPECT_EQ(dash->string(std::int64_t{1250}), "1'250.-");
    EXPECT_EQ(dash->positiveFormat(), "#,##0.-");
    // The limit follows from the pattern, which has no digit places after the point.
    EXPECT_EQ(dash->maximumFractionDigits(), 0);
}

TEST(NumberFormatter, GroupingAndDigitSettings) {
    Locale::setCurrent(Locale("en_US"));
    // No style is set, so grouping comes from these settings alone. 1250000.5 is a half and goes
    // down to the even 1250000.
    NumberFormatter grouped;
    grouped.setGroupingSeparator("'");
    grouped.setGroupingSize(3);
    grouped.setUsesGroupingSeparator(true);
    EXPECT_EQ(grouped.string(1250000), "1'250'000");
    EXPECT_EQ(grouped.string(1250000.5), "1'250'000");
    EXPECT_EQ(grouped.string(999), "999");

    NumberFormatter padded;
    // The minimum pads with zeros but does not cut: 5 becomes 05 and 123 stays as it is.
    padded.setMinimumIntegerDigits(2);
    EXPECT_EQ(padded.string(5), "05");
    EXPECT_EQ(padded.string(123), "123");

    // The abbreviation formatter: floats, at least one integer digit, up to two fraction digits, a suffix.
    NumberFormatter abbreviated;
    abbreviated.setMinimumIntegerDigits(1);
    abbreviated.setMinimumFractionDigits(0);
    abbreviated.setMaximumFractionDigits(2);
    abbreviated.setPositiveSuffix(" Mio.");
    abbreviated.setNegativeSuffix(" Mio.");
    EXPECT_EQ(abbreviated.string(1.5), "1.5 Mio.");
    EXPECT_EQ(abbreviated.string(250), "250 Mio.");
    // 0.125 is exact in binary, so it is a true half between 0.12 and 0.13 and goes to the even
    // digit.
    EXPECT_EQ(abbreviated.string(0.125), "0.12 Mio.");
    EXPECT_EQ(abbreviated.string(-2), "-2 Mio.");
    EXPECT_EQ(abbreviated.positiveSuffix(), " Mio.");
    // The decimal separator was not set by hand, so it follows the new locale, while digit limits
    // and suffixes stay.
    abbreviated.setLocale(Locale("de_DE"));
    EXPECT_EQ(abbreviated.string(1.5), "1,5 Mio.") << "settings survive a change of locale";

    NumberFormatter upward;
    upward.setMaximumFractionDigits(1);
    upward.setRoundingMode(NumberFormatter::RoundingMode::halfUp);
    // Another exact half: rounding to even would give 0.2, so 0.3 shows that the mode is in force.
    EXPECT_EQ(upward.string(0.25), "0.3");
    upward.setRoundingMode(NumberFormatter::RoundingMode::down);
    // Rounding to the nearest would give 0.3; down just drops the digits beyond the limit.
    EXPECT_EQ(upward.string(0.29), "0.2");
}

TEST(NumberFormatter, PosixPinnedParsingIgnoresACommaDecimalDevice) {
    Locale::setCurrent(Locale("de_DE"));
    NumberFormatter device;
    device.setNumberStyle(NumberFormatter::Style::decimalStyle);
    EXPECT_EQ(device.number("1,5"), 1.5);
    // Under de_DE the point groups and the comma starts the fraction, so this is 1234.5 and not
    // 1.2345.
    EXPECT_EQ(device.number("1.234,5"), 1234.5);
    EXPECT_EQ(device.string(2.5), "2,5");

    NumberFormatter pinned;
    // An explicit POSIX locale detaches the formatter from the current one, which is still de_DE.
    pinned.setLocale(Locale::posix());
    pinned.setNumberStyle(NumberFormatter::Style::decimalStyle);
    EXPECT_EQ(pinned.number("1.5"), 1.5);
    EXPECT_EQ(pinned.number("-0.125"), -0.125);
    EXPECT_EQ(pinned.string(2.5), "2.5");

    // The whole text has to be a number: "12abc" starts with one and still gives nothing rather
    // than 12.
    for (const char* bad : {"", "abc", "12abc", "1.5.5x", "--1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(pinned.number(bad).has_value());
    }
    // With floats disallowed a fraction is refused, not cut to 1.
    pinned.setAllowsFloats(false);
    EXPECT_FALSE(pinned.number("1.5").has_value());
    EXPECT_EQ(pinned.number("3"), 3.0);
}

TEST(NumberFormatter, OneSharedFormatterServesEightThreads) {
    auto shared = priceFormatter("#,##0.-");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The loop variable t is captured by value because it changes while the threads run. The
        // rest is captured by reference and outlives them thanks to the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const std::int64_t amount = 1000 * (t + 1) + i;
                // Builds the text without the formatter, padding the last group to three digits:
                // 1007 gives "1", "'", "00", "7" and ".-", so 1'007.-. Each thread has its own
                // thousands, from 1000 up to 8299, so digits mixed up between threads would show.
                const std::string expected = std::to_string(amount / 1000) + "'" +
                                             std::string(3 - std::to_string(amount % 1000).size(), '0') +
                                             std::to_string(amount % 1000) + ".-";
                if (shared->string(amount) != expected) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(NumberFormatter, ShortestRoundTripDescriptions) {
    // Whole numbers keep a ".0". The exponent form starts at 1e16 and below 0.0001:
    // 4503599627370496.0 and 0.0001 are still written out, 1e-5 is not.
    const std::pair<double, const char*> doubles[] = {
        {3.0, "3.0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.789, "123456.789"},
        {-2.5, "-2.5"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {4503599627370496.0, "4503599627370496.0"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& [value, text] : doubles) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shortestDescription(value), text);
        // NaN is unequal even to itself, so comparing values makes sense for the finite ones.
        if (std::isfinite(value)) {
            EXPECT_EQ(std::stod(shortestDescription(value)), value);
        }
    }
    EXPECT_EQ(shortestDescription(3.0f), "3.0");
    EXPECT_EQ(shortestDescription(4.5f), "4.5");
    EXPECT_EQ(shortestDescription(0.1f), "0.1") << "single precision has its own shortest form";
    // Single precision turns to the exponent form earlier: this has eight digits, while a double
    // with sixteen is written out above.
    EXPECT_EQ(shortestDescription(16777216.0f), "1.6777216e+07");
}
