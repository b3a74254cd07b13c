/*
 * Measures and shifts dates with a GMT calendar, and converts them to and from seconds since 1970.
 * The unit counts all come from DateDiff::between, which the minus operator wraps and the week and
 * duration helpers build on.
 */
#include "QMCore/Categories/Date+Additions.hpp"

#include <cmath>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/TimeZone.hpp"

namespace qmcore {
namespace {

// Built afresh each time so a change of the user's calendar is seen at once.
foundation::Calendar gmtCalendar() {
    foundation::Calendar calendar = foundation::Calendar::current();
    calendar.setTimeZone(foundation::TimeZone::gmt());
    return calendar;
}

std::int64_t unitsBetween(const foundation::Calendar& calendar, foundation::CalendarComponent unit,
                          foundation::Date from, foundation::Date to) {
    // A unit missing from the components counts as 0.
    return calendar.dateComponents({unit}, from, to).value(unit).value_or(0);
}

}  // namespace

DateDiff DateDiff::between(foundation::Date left, foundation::Date right) {
    using foundation::CalendarComponent;
    const auto calendar = gmtCalendar();
    DateDiff diff;
    // The right date is the start, which makes the result positive when the left one is later.
    diff.day = unitsBetween(calendar, CalendarComponent::day, right, left);
    diff.month = unitsBetween(calendar, CalendarComponent::month, right, left);
    diff.hour = unitsBetween(calendar, CalendarComponent::hour, right, left);
    diff.minute = unitsBetween(calendar, CalendarComponent::minute, right, left);
    diff.second = unitsBetween(calendar, CalendarComponent::second, right, left);
    return diff;
}

DateDiff operator-(foundation::Date left, foundation::Date right) { return DateDiff::between(left, right); }

std::int64_t unixTimestamp(foundation::Date date) {
    // Scaling comes before truncation: 1.9996 s gives 1999, and -0.0015 s gives -1.
    return static_cast<std::int64_t>(std::trunc(date.timeIntervalSince1970() * 1000.0));
}

foundation::Date lastWeek(foundation::Date date) {
    if (auto earlier = gmtCalendar().dateByAdding(foundation::CalendarComponent::weekOfYear, -1, date)) {
        return *earlier;
    }
    // Reached only when the calendar yields no date: 7 * 86400 seconds.
    return date.addingTimeInterval(-604800);
}

long daysSinceLastWeek(foundation::Date date, foundation::Date from) {
    const DateDiff diff = date - lastWeek(from);
    // The hour field counts all hours, so % 24 leaves those beyond whole days: 7 days 5 hours is
    // 173 hours, remainder 5, result 8.
    return static_cast<long>(diff.day + (diff.hour % 24 > 0 ? 1 : 0));
}

std::string timeDurationSince(foundation::Date date, double timestamp) {
    const int offset = foundation::TimeZone::current().secondsFromGMT();
    // With an offset of 3600, timestamp 7200 becomes the instant 3600.
    const auto start = foundation::Date::withTimeIntervalSince1970(timestamp - offset);
    return std::to_string((date - start).second);
}

}  // namespace qmcore
