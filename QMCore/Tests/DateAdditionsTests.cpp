#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "QMCore/Categories/Date+Additions.hpp"

using foundation::Date;
using qmcore::DateDiff;
using qmcore::operator-;

namespace {
constexpr double kHour = 3600;
constexpr double kDay = 24 * kHour;
// 2024-03-31 10:00 UTC: the morning Zurich moved its clocks forward.
const Date kAfterSpringForward = Date::withTimeIntervalSince1970(1711879200.0);
}  // namespace

TEST(DateAdditions, UnixTimestampTruncatesMilliseconds) {
    EXPECT_EQ(qmcore::unixTimestamp(Date::withTimeIntervalSince1970(1.2345)), 1234);
    EXPECT_EQ(qmcore::unixTimestamp(Date::withTimeIntervalSince1970(-0.0005)), 0);
    EXPECT_EQ(qmcore::unixTimestamp(Date::withTimeIntervalSince1970(-1.5)), -1500);
}

TEST(DateAdditions, DifferenceCountsEachUnitAloneInBothDirections) {
    const Date start = kAfterSpringForward.addingTimeInterval(-2 * kDay);
    struct Row {
        double seconds;
        DateDiff expected;
    };
    const std::vector<Row> rows = {
        {90 * 60, {0, 0, 1, 90, 5400}},
        {-90 * 60, {0, 0, -1, -90, -5400}},
        {kDay + 2 * kHour, {0, 1, 26, 1560, 93600}},
        {-(kDay + 2 * kHour), {0, -1, -26, -1560, -93600}},
        {59.9, {0, 0, 0, 0, 59}},
        {40 * kDay, {1, 40, 960, 57600, 3456000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(start.addingTimeInterval(row.seconds) - start, row.expected);
    }
}

TEST(DateAdditions, LastWeekIsSevenDaysOfSecondsAcrossDaylightSaving) {
    ASSERT_EQ(foundation::TimeZone::current().identifier(), "Europe/Zurich");
    EXPECT_EQ(kAfterSpringForward.timeIntervalSince(qmcore::lastWeek(kAfterSpringForward)), 604800);
}

TEST(DateAdditions, DaysSinceLastWeekRoundUpByWholeHours) {
    ASSERT_EQ(foundation::TimeZone::current().identifier(), "Europe/Zurich");
    const Date reference = kAfterSpringForward;
    struct Row {
        double offset;
        long days;
    };
    const std::vector<Row> rows = {
        {0, 7},
        {30 * 60, 7},
        {kHour, 8},
        {-8 * kDay, -1},
        {-7 * kDay, 0},
        {-7 * kDay + 59 * 60, 0},
        {-7 * kDay + kHour, 1},
        {-9 * kDay - 5 * kHour, -2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offset);
        EXPECT_EQ(qmcore::daysSinceLastWeek(reference.addingTimeInterval(row.offset), reference), row.days);
    }
}

TEST(DateAdditions, DurationSinceAShiftedTimestamp) {
    foundation::Clock::install(std::make_shared<foundation::ManualClock>(kAfterSpringForward));
    const Date now = Date::now();
    const int offset = foundation::TimeZone::current().secondsFromGMT();
    ASSERT_EQ(offset, 7200) << "summer time in Zurich";
    const double shifted = now.timeIntervalSince1970() + offset;
    EXPECT_EQ(qmcore::timeDurationSince(now, shifted), "0");
    EXPECT_EQ(qmcore::timeDurationSince(now, shifted - 125), "125");
    EXPECT_EQ(qmcore::timeDurationSince(now, shifted + 60), "-60");
}
