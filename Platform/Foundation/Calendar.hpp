#pragma once
// The Gregorian calendar in a chosen time zone: splitting dates into
// components, building dates from (possibly overflowing) components, adding
// units with month ends clamped, and differences counted in single units.
// A Calendar is a value; every operation works on a private copy of ICU's
// calendar, so one value may be used from several threads at once.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/TimeZone.hpp"

namespace foundation {

enum class CalendarComponent {
    era,
    year,
    month,
    day,
    hour,
    minute,
    second,
    nanosecond,
    weekday,
    weekdayOrdinal,
    quarter,
    weekOfMonth,
    weekOfYear,
    yearForWeekOfYear,
};

/// Components of a date, or amounts of units to add or that lie between two
/// dates. Months count from 1, weekdays from 1 (Sunday).
struct DateComponents {
    std::optional<TimeZone> timeZone;
    std::optional<long> era;
    std::optional<long> year;
    std::optional<long> month;
    std::optional<long> day;
    std::optional<long> hour;
    std::optional<long> minute;
    std::optional<long> second;
    std::optional<long> nanosecond;
    std::optional<long> weekday;
    std::optional<long> weekdayOrdinal;
    std::optional<long> quarter;
    std::optional<long> weekOfMonth;
    std::optional<long> weekOfYear;
    std::optional<long> yearForWeekOfYear;

    std::optional<long> value(CalendarComponent component) const;
    void setValue(std::optional<long> value, CalendarComponent component);
};

class Calendar {
public:
    enum class Identifier { gregorian, iso8601 };

    /// A calendar in the device's current time zone and the current locale. The
    /// ISO 8601 calendar is Gregorian with weeks from Monday and at least four
    /// days in the first week.
    explicit Calendar(Identifier identifier = Identifier::gregorian);
    /// The user's calendar: Gregorian, the current zone and locale, taken at the call.
    static Calendar current();

    Identifier identifier() const;
    TimeZone timeZone() const;
    void setTimeZone(TimeZone zone);
    Locale locale() const;
    /// Also resets the first weekday and the minimum days to the locale's, unless set explicitly.
    void setLocale(Locale locale);
    /// 1 is Sunday.
    int firstWeekday() const;
    void setFirstWeekday(int weekday);
    int minimumDaysInFirstWeek() const;
    void setMinimumDaysInFirstWeek(int days);

    long component(CalendarComponent component, Date date) const;
    DateComponents dateComponents(const std::set<CalendarComponent>& components, Date date) const;
    /// The difference from `from` to `to`, counted in the given units from the
    /// largest to the smallest; each value truncated toward zero (negative when `to`
    /// lies before `from`). Units without a difference rule (weekday, quarter…) stay absent.
    DateComponents dateComponents(const std::set<CalendarComponent>& components, Date from, Date to) const;

    /// The date of the components in this calendar; out-of-range values carry over
    /// (month 13 is January of the next year, day 0 the last day of the previous
    /// month). Missing fields take the calendar's defaults. The components' zone
    /// wins over the calendar's. nullopt when ICU cannot compute the date.
    std::optional<Date> date(const DateComponents& components) const;
    /// Adds the amounts from the largest unit to the smallest. Without wrapping,
    /// larger units carry and the day is clamped to the end of a shorter month
    /// (31 January plus one month is 28 or 29 February); with wrapping, only the
    /// unit changes and it wraps within its range.
    std::optional<Date> dateByAdding(const DateComponents& components, Date to, bool wrappingComponents = false) const;
    std::optional<Date> dateByAdding(CalendarComponent component, long value, Date to,
                                     bool wrappingComponents = false) const;

    /// The first moment of the day that holds `date`.
    Date startOfDay(Date date) const;
    bool isDate(Date date, Date inSameDayAs) const;
    bool isDateInToday(Date date) const { return isDate(date, Date::now()); }
    /// The position of the smaller unit within the larger one, from 1: weekday in
    /// weekOfYear or weekOfMonth (counted from firstWeekday), day in month or year,
    /// month in year. nullopt for other pairs.
    std::optional<long> ordinality(CalendarComponent of, CalendarComponent in, Date date) const;

    bool operator==(const Calendar& other) const;

private:
    struct Impl;
    explicit Calendar(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace foundation
