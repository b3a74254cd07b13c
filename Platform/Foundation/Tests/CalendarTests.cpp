#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Foundation/Calendar.hpp"

using namespace foundation;
using C = CalendarComponent;

namespace {

Calendar calendarIn(const char* zone, const char* locale = "de_CH") {
    Calendar calendar(Calendar::Identifier::gregorian);
    calendar.setTimeZone(*TimeZone::create(zone));
    calendar.setLocale(Locale(locale));
    return calendar;
}

Date at(const Calendar& calendar, long year, long month, long day, long hour = 0, long minute = 0, long second = 0) {
    DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return *calendar.date(c);
}

std::string ymd(const Calendar& calendar, std::optional<Date> date) {
    if (!date) return "none";
    auto c = calendar.dateComponents({C::year, C::month, C::day, C::hour, C::minute}, *date);
    char text[40];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02ld:%02ld", *c.year, *c.month, *c.day, *c.hour, *c.minute);
    return text;
}

}  // namespace

TEST(Calendar, ComponentsOfAKnownInstantInTwoZones) {
    const Date instant = Date::withTimeIntervalSince1970(1709647629.25);  // 2024-03-05T14:07:09.25Z
    auto gmt = calendarIn("GMT");
    auto zurich = calendarIn("Europe/Zurich");
    EXPECT_EQ(ymd(gmt, instant), "2024-03-05 14:07");
    EXPECT_EQ(ymd(zurich, instant), "2024-03-05 15:07");
    EXPECT_EQ(zurich.component(C::second, instant), 9);
    EXPECT_EQ(zurich.component(C::nanosecond, instant), 250000000);
    EXPECT_EQ(zurich.component(C::weekday, instant), 3) << "a Tuesday, counted from Sunday";
    EXPECT_EQ(zurich.component(C::quarter, instant), 1);
    EXPECT_EQ(at(gmt, 2024, 3, 5, 14, 7, 9).timeIntervalSince1970(), 1709647629);
}

TEST(Calendar, DatesFromOverflowingComponentsCarryOver) {
    auto gmt = calendarIn("GMT");
    const struct {
        long year, month, day, hour;
        const char* expected;
    } cases[] = {
        {2024, 13, 1, 0, "2025-01-01 00:00"},  // month 13 is January of the next year
        {2024, 3, 0, 0, "2024-02-29 00:00"},   // day 0 is the last day of the month before
        {2023, 2, 29, 0, "2023-03-01 00:00"},  // no 29 February in 2023
        {2024, 1, 32, 0, "2024-02-01 00:00"}, {2024, 12, 31, 24, "2025-01-01 00:00"},
        {2024, 0, 1, 0, "2023-12-01 00:00"},  {2024, -1, 15, -1, "2023-11-14 23:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ymd(gmt, at(gmt, c.year, c.month, c.day, c.hour)), c.expected);
    }
    DateComponents inTokyo;
    inTokyo.year = 2024;
    inTokyo.month = 1;
    inTokyo.day = 1;
    inTokyo.timeZone = TimeZone::create("Asia/Tokyo");
    EXPECT_EQ(ymd(gmt, gmt.date(inTokyo)), "2023-12-31 15:00") << "the components' zone wins";
}

TEST(Calendar, AddingMonthsClampsToTheMonthEnd) {
    auto zurich = calendarIn("Europe/Zurich");
    const struct {
        long year, month, day;
        C unit;
        long amount;
        const char* expected;
    } cases[] = {
        {2024, 1, 31, C::month, 3, "2024-04-30 12:00"},        {2024, 1, 31, C::month, 1, "2024-02-29 12:00"},
        {2023, 1, 31, C::month, 1, "2023-02-28 12:00"},        {2024, 3, 31, C::month, -1, "2024-02-29 12:00"},
        {2024, 2, 29, C::year, 1, "2025-02-28 12:00"},         {2024, 12, 31, C::month, 2, "2025-02-28 12:00"},
        {2024, 8, 31, C::quarter, 1, "2024-11-30 12:00"},      {2024, 12, 30, C::day, 3, "2025-01-02 12:00"},
        {2024, 12, 30, C::weekOfYear, -1, "2024-12-23 12:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ymd(zurich, zurich.dateByAdding(c.unit, c.amount, at(zurich, c.year, c.month, c.day, 12))),
                  c.expected);
    }
    // Larger units first: 31 January + 1 month + 1 day is 1 March, not 29 February + 1.
    DateComponents monthAndDay;
    monthAndDay.month = 1;
    monthAndDay.day = 1;
    EXPECT_EQ(ymd(zurich, zurich.dateByAdding(monthAndDay, at(zurich, 2024, 1, 31, 12))), "2024-03-01 12:00");
    // Wrapping changes only the unit.
    EXPECT_EQ(ymd(zurich, zurich.dateByAdding(C::month, 1, at(zurich, 2024, 12, 15, 12), true)), "2024-01-15 12:00");
}

TEST(Calendar, DaylightSavingDaysInZurich) {
    auto zurich = calendarIn("Europe/Zurich");
    // 31 March 2024 has 23 hours, 27 October 2024 has 25.
    const Date springDay = Date::withTimeIntervalSince1970(1711839600);  // 2024-03-31T00:00+01:00
    const Date autumnDay = Date::withTimeIntervalSince1970(1729980000);  // 2024-10-27T00:00+02:00
    auto springNext = zurich.dateByAdding(C::day, 1, springDay);
    auto autumnNext = zurich.dateByAdding(C::day, 1, autumnDay);
    ASSERT_TRUE(springNext && autumnNext);
    EXPECT_EQ(springNext->timeIntervalSince(springDay), 23 * 3600);
    EXPECT_EQ(autumnNext->timeIntervalSince(autumnDay), 25 * 3600);
    EXPECT_EQ(zurich.startOfDay(springDay.addingTimeInterval(20 * 3600)), springDay);
    EXPECT_EQ(zurich.startOfDay(autumnDay.addingTimeInterval(24.5 * 3600)), autumnDay);

    // A day keeps the wall clock across the change; 24 hours do not.
    const Date noonBefore = at(zurich, 2024, 3, 30, 12);
    EXPECT_EQ(ymd(zurich, zurich.dateByAdding(C::day, 1, noonBefore)), "2024-03-31 12:00");
    EXPECT_EQ(ymd(zurich, zurich.dateByAdding(C::hour, 24, noonBefore)), "2024-03-31 13:00");
    auto difference = zurich.dateComponents({C::day, C::hour}, noonBefore, at(zurich, 2024, 3, 31, 12));
    EXPECT_EQ(difference.day, 1);
    EXPECT_EQ(difference.hour, 0);
    EXPECT_EQ(zurich.dateComponents({C::hour}, noonBefore, at(zurich, 2024, 3, 31, 12)).hour, 23);
    // The skipped hour: 02:30 does not exist and resolves forward.
    EXPECT_EQ(ymd(zurich, at(zurich, 2024, 3, 31, 2, 30)), "2024-03-31 03:30");
    EXPECT_TRUE(zurich.isDate(at(zurich, 2024, 10, 27, 23, 59), autumnDay));
    EXPECT_FALSE(zurich.isDate(at(zurich, 2024, 10, 28), autumnDay));
}

TEST(Calendar, DifferencesCountEachUnitOnItsOwnTruncatedTowardZero) {
    auto gmt = calendarIn("GMT");
    const Date start = at(gmt, 2024, 1, 10, 8);
    const Date later = start.addingTimeInterval(26 * 3600 + 0.5);
    auto each = [&](C unit, Date from, Date to) { return gmt.dateComponents({unit}, from, to).value(unit); };
    EXPECT_EQ(each(C::day, start, later), 1);
    EXPECT_EQ(each(C::hour, start, later), 26);
    EXPECT_EQ(each(C::minute, start, later), 1560);
    EXPECT_EQ(each(C::second, start, later), 93600);
    EXPECT_EQ(each(C::month, start, later), 0);
    EXPECT_EQ(each(C::day, later, start), -1);
    EXPECT_EQ(each(C::hour, later, start), -26);
    auto all = gmt.dateComponents({C::day, C::hour, C::minute, C::nanosecond}, start, later);
    EXPECT_EQ(all.day, 1);
    EXPECT_EQ(all.hour, 2);
    EXPECT_EQ(all.minute, 0);
    EXPECT_NEAR(static_cast<double>(*all.nanosecond), 5e8, 1e3);
    EXPECT_FALSE(all.weekday.has_value());
}

TEST(Calendar, WholeMonthsBetweenDates) {
    auto zurich = calendarIn("Europe/Zurich");
    const struct {
        long fromMonth, fromDay, toYear, toMonth, toDay, months;
    } cases[] = {
        {1, 15, 2024, 3, 14, 1},  {1, 15, 2024, 3, 15, 2}, {1, 31, 2024, 2, 29, 1},
        {3, 31, 2024, 2, 29, -1}, {1, 1, 2025, 1, 1, 12},  {5, 20, 2024, 5, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromMonth * 100 + c.fromDay);
        auto from = at(zurich, 2024, c.fromMonth, c.fromDay);
        auto to = at(zurich, c.toYear, c.toMonth, c.toDay);
        EXPECT_EQ(zurich.dateComponents({C::month}, from, to).month, c.months);
    }
}

TEST(Calendar, WeekdayOrdinalityFollowsTheFirstWeekday) {
    auto zurich = calendarIn("Europe/Zurich", "de_CH");
    auto newYork = calendarIn("America/New_York", "en_US");
    EXPECT_EQ(zurich.firstWeekday(), 2);
    EXPECT_EQ(newYork.firstWeekday(), 1);
    const Date monday = at(zurich, 2024, 3, 4, 12);
    EXPECT_EQ(zurich.ordinality(C::weekday, C::weekOfYear, monday), 1);
    EXPECT_EQ(newYork.ordinality(C::weekday, C::weekOfYear, monday), 2);
    EXPECT_EQ(zurich.ordinality(C::day, C::year, monday), 64);
    EXPECT_FALSE(zurich.ordinality(C::hour, C::weekOfYear, monday).has_value());
    Calendar iso(Calendar::Identifier::iso8601);
    EXPECT_EQ(iso.firstWeekday(), 2);
    EXPECT_EQ(iso.minimumDaysInFirstWeek(), 4);
}

TEST(Calendar, OneValueServesSeveralThreads) {
    const auto zurich = calendarIn("Europe/Zurich");
    const Date base = at(zurich, 2024, 1, 31, 12);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                auto date = zurich.dateByAdding(C::month, 1 + (t + i) % 3, base);
                long expectedDay[] = {29, 31, 30};
                if (!date || zurich.component(C::day, *date) != expectedDay[(t + i) % 3]) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
