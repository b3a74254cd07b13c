/*
 * Checks how DateFormatter and ISO8601DateFormatter turn instants into text and text back into
 * instants, against expected strings and second counts written out by hand. Tests mostly walk a
 * table of rows, build a formatter per row, set locale, zone and pattern or style on it, and
 * compare the output for a fixed instant. Some tests first change process-wide state, namely the
 * current locale, the current time zone or the clock, and then build formatters that depend on it.
 * The last two tests cover the ISO formatter, first as a cross-check on the pattern formatter
 * under concurrent use, then for its own strictness.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/ISO8601DateFormatter.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;

namespace {

// The day and month are different single digits, so swapped fields and missing zero padding both
// show up in the text. The two instants also fall on either side of the summer time change: Zurich
// is at +01:00 for this one and at +02:00 for july1.
constexpr Date march5 = Date::withTimeIntervalSince1970(1709647629);  // 2024-03-05T14:07:09Z
constexpr Date july1 = Date::withTimeIntervalSince1970(1719835200);   // 2024-07-01T12:00:00Z

// The result of create is dereferenced unchecked, so the identifier must be one that it accepts.
TimeZone zone(const char* identifier) { return *TimeZone::create(identifier); }

// Locale, pattern and zone are all set explicitly, so the result does not hang on the current
// locale or zone that other tests change.
std::unique_ptr<DateFormatter> posixFormatter(const std::string& format, const char* zoneIdentifier) {
    auto formatter = std::make_unique<DateFormatter>();
    formatter->setLocale(Locale::posix());
    formatter->setDateFormat(format);
    formatter->setTimeZone(zone(zoneIdentifier));
    return formatter;
}

}  // namespace

TEST(DateFormatter, FixedFormatsUnderThePosixLocale) {
    // The same pattern runs in several zones to pin the offset field. 14:07:09Z becomes
    // 15:07:09+01:00 in Zurich and 09:07:09-05:00 in New York, which is still on winter time on 5
    // March, while a zero offset is written as Z rather than +00:00.
    const struct {
        const char* format;
        const char* zone;
        Date date;
        const char* text;
    } cases[] = {
        {"yyyy-MM-dd", "Europe/Zurich", march5, "2024-03-05"},
        {"dd.MM.yyyy", "Europe/Zurich", march5, "05.03.2024"},
        {"dd.MM.yyyy HH:mm:ss", "Europe/Zurich", march5, "05.03.2024 15:07:09"},
        {"MM.yyyy", "Europe/Zurich", march5, "03.2024"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "Europe/Zurich", march5, "2024-03-05T15:07:09+01:00"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "Europe/Zurich", july1, "2024-07-01T14:00:00+02:00"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "GMT", march5, "2024-03-05T14:07:09Z"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "America/New_York", march5, "2024-03-05T09:07:09-05:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.zone);
        auto formatter = posixFormatter(c.format, c.zone);
        EXPECT_EQ(formatter->string(c.date), c.text);
    }
    // Tokyo is nine hours ahead of GMT and matches neither text, so a parser that applied its own
    // zone would miss march5 by hours.
    auto full = posixFormatter("yyyy-MM-dd'T'HH:mm:ssZZZZZ", "Asia/Tokyo");
    EXPECT_EQ(full->date("2024-03-05T15:07:09+01:00"), march5) << "the offset in the text wins over the zone";
    EXPECT_EQ(full->date("2024-03-05T14:07:09Z"), march5);
}

TEST(DateFormatter, PosixLocalePinsCalendarAndDigitsWhateverTheDeviceLocale) {
    // A Buddhist-calendar device and an Arabic-digit device.
    const std::pair<const char*, const char*> devices[] = {{"th_TH", "2567-03-05"}, {"ar_EG", "٢٠٢٤-٠٣-٠٥"}};
    for (const auto& [device, localText] : devices) {
        SCOPED_TRACE(device);
        // The current locale must change before deviceFormatter is built, since that formatter
        // gets no locale of its own and is expected to follow the device.
        Locale::setCurrent(Locale(device));
        DateFormatter deviceFormatter;
        deviceFormatter.setDateFormat("yyyy-MM-dd");
        deviceFormatter.setTimeZone(zone("Europe/Zurich"));
        // The Thai year is the Gregorian one plus 543, so 2024 is written as 2567.
        EXPECT_EQ(deviceFormatter.string(march5), localText);

        auto pinned = posixFormatter("yyyy-MM-dd", "Europe/Zurich");
        EXPECT_EQ(pinned->string(march5), "2024-03-05");
        // A text without a time means midnight in the formatter's zone. The expected count is
        // march5 less 15:07:09, or 54429 seconds, which is 23:00Z on 4 March.
        EXPECT_EQ(pinned->date("2024-03-05"), Date::withTimeIntervalSince1970(1709593200));
    }
}

TEST(DateFormatter, ParsingTakesOnlyTextsThatMatchThePatternCompletely) {
    // The formatters below set neither zone nor locale, so these two calls decide which midnight
    // the parsed dates stand for.
    TimeZone::setCurrent(zone("Europe/Zurich"));
    Locale::setCurrent(Locale("de_CH"));
    DateFormatter day;
    day.setDateFormat("yyyy-MM-dd");
    EXPECT_EQ(day.date("2024-12-30"), Date::withTimeIntervalSince1970(1735513200)) << "start of the day in Zurich";
    // The rejected texts cover wrong field order, empty and blank input, trailing characters, a
    // missing day, month 13, and 30 February, which does not exist even in the leap year 2024.
    for (const char* bad : {"30.12.2024", "", "2024-12-30x", "2024-13-01", "2024-02-30", "2024-12", "  "}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(day.date(bad).has_value());
    }
    DateFormatter month;
    month.setDateFormat("MM.yyyy");
    // The pattern has no day field, so the day falls back to the first of the month. Midnight in
    // Zurich is 23:00Z on 28 February.
    EXPECT_EQ(month.date("03.2027"), Date::withTimeIntervalSince1970(1803855600)) << "1 March 2027, midnight";
    EXPECT_FALSE(month.date("13.2027").has_value());

    DateFormatter lenient;
    lenient.setDateFormat("yyyy-MM-dd");
    lenient.setLenient(true);
    // Only the presence of a result is checked here, not which day 30 February turns into.
    EXPECT_TRUE(lenient.date("2024-02-30").has_value()) << "lenient parsing lets fields overflow";
}

TEST(DateFormatter, StylesAndTemplatesOfTheSameDateInFourLanguages) {
    const struct {
        const char* locale;
        const char* shortDate;
        const char* mediumDate;
        // The en_US text has U+202F, a narrow no-break space, before PM, so an ordinary space
        // there would fail the comparison. The fr_CH text has no comma between date and time,
        // unlike the other rows.
        const char* shortDateTime;
        const char* yMMdd;
    } cases[] = {
        {"en_US", "3/5/24", "Mar 5, 2024", "3/5/24, 3:07\u202FPM", "03/05/2024"},
        {"en_GB", "05/03/2024", "5 Mar 2024", "05/03/2024, 15:07", "05/03/2024"},
        {"de_CH", "05.03.24", "05.03.2024", "05.03.24, 15:07", "05.03.2024"},
        {"fr_CH", "05.03.24", "5 mars 2024", "05.03.24 15:07", "05.03.2024"},
        {"it_CH", "05.03.24", "5 mar 2024", "05.03.24, 15:07", "05.03.2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        DateFormatter formatter;
        formatter.setLocale(Locale(c.locale));
        formatter.setTimeZone(zone("Europe/Zurich"));
        formatter.setDateStyle(DateFormatter::Style::shortStyle);
        EXPECT_EQ(formatter.string(march5), c.shortDate);
        formatter.setDateStyle(DateFormatter::Style::mediumStyle);
        EXPECT_EQ(formatter.string(march5), c.mediumDate);
        // One formatter is reused through the whole row, so the date style has to go back from
        // medium to short before the time style is added.
        formatter.setDateStyle(DateFormatter::Style::shortStyle);
        formatter.setTimeStyle(DateFormatter::Style::shortStyle);
        EXPECT_EQ(formatter.string(march5), c.shortDateTime);
        // The template names the wanted fields and the locale picks order and separators. It
        // replaces the pattern from both styles, so the time disappears and the year has four
        // digits again.
        formatter.setLocalizedDateFormatFromTemplate("yMMdd");
        EXPECT_EQ(formatter.string(march5), c.yMMdd);
    }
    DateFormatter none;
    EXPECT_EQ(none.string(march5), "") << "no style and no format writes nothing";
}

TEST(DateFormatter, ChangingTheLocaleRederivesTheStylePattern) {
    DateFormatter formatter;
    formatter.setTimeZone(zone("Europe/Zurich"));
    formatter.setLocale(Locale("en_US"));
    formatter.setDateStyle(DateFormatter::Style::mediumStyle);
    // The style is set under en_US first, so a pattern fixed at that moment would give "Mar 5,
    // 2024" below.
    formatter.setLocale(Locale("de_CH"));
    EXPECT_EQ(formatter.string(march5), "05.03.2024");
    EXPECT_EQ(formatter.dateFormat(), "dd.MM.y");
}

TEST(DateFormatter, WeekdayAndMonthNamesStartWithSundayAndJanuary) {
    const struct {
        const char* locale;
        const char* sunday;
        const char* monday;
        const char* march;
    } cases[] = {
        {"en_US", "Sunday", "Monday", "March"},
        {"de_CH", "Sonntag", "Montag", "März"},
        {"fr_CH", "dimanche", "lundi", "mars"},
        {"it_CH", "domenica", "lunedì", "marzo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        DateFormatter formatter;
        formatter.setLocale(Locale(c.locale));
        // Index 0 is Sunday in all four locales, including those where the week customarily starts
        // on Monday, so callers can index by weekday without asking the locale.
        auto days = formatter.weekdaySymbols();
        // The size check is fatal because the next lines index into the list.
        ASSERT_EQ(days.size(), 7u);
        EXPECT_EQ(days[0], c.sunday);
        EXPECT_EQ(days[1], c.monday);
        ASSERT_EQ(formatter.monthSymbols().size(), 12u);
        EXPECT_EQ(formatter.monthSymbols()[2], c.march);
        EXPECT_EQ(formatter.shortWeekdaySymbols().size(), 7u);
    }
}

TEST(DateFormatter, RelativeFormattingNamesTheDaysAroundNowByTheProcessClock) {
    // The manual clock stands at 2023-11-14T22:13:20Z, 23:13 in Zurich.
    const Date now = quelmo::test::useManualClock().now();
    Calendar calendar;
    calendar.setTimeZone(zone("Europe/Zurich"));
    // Days are added through a calendar in the same zone as the formatters, so the wall time stays
    // at 23:13 and a step of one moves exactly one local date.
    auto daysAway = [&](long days) { return *calendar.dateByAdding(CalendarComponent::day, days, now); };
    // Two days back has a word in German but not in English, so en_US falls back to the short date
    // there, as de_CH does at ten days back.
    const struct {
        const char* locale;
        long days;
        const char* text;
    } cases[] = {
        {"en_US", 0, "Today"},     {"en_US", -1, "Yesterday"},  {"en_US", 1, "Tomorrow"},
        {"en_US", -2, "11/12/23"}, {"de_CH", -2, "Vorgestern"}, {"de_CH", 0, "Heute"},
        {"fr_CH", -1, "Hier"},     {"it_CH", 1, "Domani"},      {"de_CH", -10, "04.11.23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.days));
        DateFormatter formatter;
        formatter.setLocale(Locale(c.locale));
        formatter.setTimeZone(zone("Europe/Zurich"));
        formatter.setDateStyle(DateFormatter::Style::shortStyle);
        formatter.setDoesRelativeDateFormatting(true);
        EXPECT_EQ(formatter.string(daysAway(c.days)), c.text);
    }
    // 00:30 on the 15th in Zurich is already tomorrow there, though still the 14th in GMT.
    DateFormatter formatter;
    formatter.setLocale(Locale("en_US"));
    formatter.setTimeZone(zone("Europe/Zurich"));
    formatter.setDateStyle(DateFormatter::Style::shortStyle);
    formatter.setDoesRelativeDateFormatting(true);
    // 5000 seconds are 1:23:20, which takes 23:13:20 in Zurich past midnight to 00:36:40. Judging
    // the day in GMT, where it is 23:36:40, would give "Today".
    EXPECT_EQ(formatter.string(now.addingTimeInterval(5000)), "Tomorrow");
}

TEST(DateFormatter, OneSharedReaderServesEightThreads) {
    auto shared = posixFormatter("yyyy-MM-dd'T'HH:mm:ssZZZZZ", "Europe/Zurich");
    ISO8601DateFormatter iso;
    iso.setTimeZone(zone("Europe/Zurich"));
    // Every hour over a year and a half, so both offsets occur.
    std::vector<std::pair<Date, std::string>> expected;
    // The 31 hour step shifts the time of day from sample to sample, and 400 of them span about
    // 516 days from November 2023, taking in the summer of 2024.
    for (int i = 0; i < 400; ++i) {
        Date date = Date::withTimeIntervalSince1970(1700000000.0 + i * 3600.0 * 31);
        expected.emplace_back(date, shared->string(date));
        // Both formatters must agree before any thread starts. A fatal failure returns from the
        // test, which is harmless here but would destroy joinable threads further down and
        // terminate the process.
        ASSERT_EQ(expected.back().second, iso.string(date));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The index t is copied because the loop changes it while threads run. The rest is
        // captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // Starting at t and stepping by 3 makes the threads overlap: from index 3 on, an
                // entry is handled by at least two threads, which use the same formatters at once.
                for (std::size_t i = static_cast<std::size_t>(t); i < expected.size(); i += 3) {
                    const auto& [date, text] = expected[i];
                    if (shared->string(date) != text) ++wrong;
                    // Exact comparison works because the samples are whole seconds, so a text
                    // without fractions loses nothing.
                    if (shared->date(text) != date) ++wrong;
                    if (iso.date(text) != date) ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ISO8601DateFormatter, InternetDateTimeWithFractionalSecondsIsStrict) {
    ISO8601DateFormatter reader;
    reader.setFormatOptions(ISO8601DateFormatter::Options::withInternetDateTime |
                            ISO8601DateFormatter::Options::withFractionalSeconds);
    const Date exact = march5.addingTimeInterval(0.25);
    // Accepted rows may have two, three or six fractional digits and either Z or an offset with a
    // colon. Rejected rows each break one rule, such as a space for the T, no zone, hour 24, a dot
    // without digits or an offset without a colon.
    const struct {
        const char* text;
        std::optional<Date> date;
    } cases[] = {
        {"2024-03-05T14:07:09.250Z", exact},
        {"2024-03-05T15:07:09.25+01:00", exact},
        {"2024-03-05T09:07:09.250-05:00", exact},
        {"2024-03-05T14:07:09.250123Z", exact.addingTimeInterval(0.000123)},
        {"2024-03-05T14:07:09Z", std::nullopt},  // fractional seconds are required
        {"2024-03-05T14:07:09.250", std::nullopt},
        {"2024-03-05 14:07:09.250Z", std::nullopt},
        {"2024-13-05T14:07:09.250Z", std::nullopt},
        {"2024-02-30T14:07:09.250Z", std::nullopt},
        {"2024-03-05T24:00:00.000Z", std::nullopt},
        {"2024-03-05T14:07:09.Z", std::nullopt},
        {"2024-03-05T14:07:09.250+0100", std::nullopt},
        {"2024-03-05T14:07:09.250Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = reader.date(c.text);
        // Being fatal, this also guarantees that c.date holds a value when it is dereferenced
        // below.
        ASSERT_EQ(parsed.has_value(), c.date.has_value());
        if (parsed) {
            // Adding 0.000123 to a count this large is rounded in a double, hence the tolerance.
            // It is still far below 123 microseconds, so dropping the digits after .250 would be
            // noticed.
            EXPECT_NEAR(parsed->timeIntervalSinceReferenceDate, c.date->timeIntervalSinceReferenceDate, 1e-6);
        }
    }
    EXPECT_EQ(reader.string(exact), "2024-03-05T14:07:09.250Z");
    // The zone changes only how the instant is written: 14:07 with Z becomes 15:07 with +01:00,
    // and the fraction keeps its three digits.
    reader.setTimeZone(zone("Europe/Zurich"));
    EXPECT_EQ(reader.string(exact), "2024-03-05T15:07:09.250+01:00");

    ISO8601DateFormatter plain;
    EXPECT_EQ(plain.string(march5), "2024-03-05T14:07:09Z");
    EXPECT_EQ(plain.date("2024-03-05T14:07:09Z"), march5);
    // Strictness works both ways: without the fractional option, a text that has a fraction is
    // refused.
    EXPECT_FALSE(plain.date("2024-03-05T14:07:09.250Z").has_value());
}
