#include "Platform/Foundation/Calendar.hpp"

#include "Platform/Foundation/ICUTextInternal.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace foundation {

namespace {

UDate calendarUDate(Date date) { return date.timeIntervalSince1970() * msPerSecond; }
Date dateFromICU(UDate ms) { return Date::withTimeIntervalSince1970(ms / msPerSecond); }

bool fitsInt32(long value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// ICU fields of the components that map one to one (months are shifted by one).
std::optional<UCalendarDateFields> icuField(CalendarComponent component) {
    switch (component) {
        case CalendarComponent::era:
            return UCAL_ERA;
        case CalendarComponent::year:
            return UCAL_YEAR;
        case CalendarComponent::month:
            return UCAL_MONTH;
        case CalendarComponent::day:
            return UCAL_DATE;
        case CalendarComponent::hour:
            return UCAL_HOUR_OF_DAY;
        case CalendarComponent::minute:
            return UCAL_MINUTE;
        case CalendarComponent::second:
            return UCAL_SECOND;
        case CalendarComponent::weekday:
            return UCAL_DAY_OF_WEEK;
        case CalendarComponent::weekdayOrdinal:
            return UCAL_DAY_OF_WEEK_IN_MONTH;
        case CalendarComponent::weekOfMonth:
            return UCAL_WEEK_OF_MONTH;
        case CalendarComponent::weekOfYear:
            return UCAL_WEEK_OF_YEAR;
        case CalendarComponent::yearForWeekOfYear:
            return UCAL_YEAR_WOY;
        case CalendarComponent::nanosecond:
        case CalendarComponent::quarter:
            return std::nullopt;
    }
    return std::nullopt;
}

// The order in which amounts are added and differences counted: largest first.
constexpr CalendarComponent arithmeticOrder[] = {
    CalendarComponent::era,    CalendarComponent::year,       CalendarComponent::quarter,
    CalendarComponent::month,  CalendarComponent::weekOfYear, CalendarComponent::weekOfMonth,
    CalendarComponent::day,    CalendarComponent::hour,       CalendarComponent::minute,
    CalendarComponent::second, CalendarComponent::nanosecond,
};

double fractionOfSecond(Date date) {
    double seconds = date.timeIntervalSince1970();
    return seconds - std::floor(seconds);
}

}  // namespace

std::optional<long> DateComponents::value(CalendarComponent component) const {
    switch (component) {
        case CalendarComponent::era:
            return era;
        case CalendarComponent::year:
            return year;
        case CalendarComponent::month:
            return month;
        case CalendarComponent::day:
            return day;
        case CalendarComponent::hour:
            return hour;
        case CalendarComponent::minute:
            return minute;
        case CalendarComponent::second:
            return second;
        case CalendarComponent::nanosecond:
            return nanosecond;
        case CalendarComponent::weekday:
            return weekday;
        case CalendarComponent::weekdayOrdinal:
            return weekdayOrdinal;
        case CalendarComponent::quarter:
            return quarter;
        case CalendarComponent::weekOfMonth:
            return weekOfMonth;
        case CalendarComponent::weekOfYear:
            return weekOfYear;
        case CalendarComponent::yearForWeekOfYear:
            return yearForWeekOfYear;
    }
    return std::nullopt;
}

void DateComponents::setValue(std::optional<long> value, CalendarComponent component) {
    switch (component) {
        case CalendarComponent::era:
            era = value;
            break;
        case CalendarComponent::year:
            year = value;
            break;
        case CalendarComponent::month:
            month = value;
            break;
        case CalendarComponent::day:
            day = value;
            break;
        case CalendarComponent::hour:
            hour = value;
            break;
        case CalendarComponent::minute:
            minute = value;
            break;
        case CalendarComponent::second:
            second = value;
            break;
        case CalendarComponent::nanosecond:
            nanosecond = value;
            break;
        case CalendarComponent::weekday:
            weekday = value;
            break;
        case CalendarComponent::weekdayOrdinal:
            weekdayOrdinal = value;
            break;
        case CalendarComponent::quarter:
            quarter = value;
            break;
        case CalendarComponent::weekOfMonth:
            weekOfMonth = value;
            break;
        case CalendarComponent::weekOfYear:
            weekOfYear = value;
            break;
        case CalendarComponent::yearForWeekOfYear:
            yearForWeekOfYear = value;
            break;
    }
}

struct Calendar::Impl {
    Identifier identifier = Identifier::gregorian;
    TimeZone zone = TimeZone::gmt();
    Locale locale;
    std::optional<int> firstWeekday;
    std::optional<int> minimumDays;
    // Never used directly: every operation works on a clone, since ICU
    // calendars keep mutable state even for reads.
    std::unique_ptr<icu::Calendar> prototype;
    mutable std::mutex mutex;

    void build() {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::TimeZone> icuZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
        auto calendar = std::make_unique<icu::GregorianCalendar>(icuZone.release(),
                                                                 icu::Locale(locale.identifier().c_str()), status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), status);
        }
        calendar->setLenient(true);
        if (identifier == Identifier::iso8601) {
            calendar->setFirstDayOfWeek(UCAL_MONDAY);
            calendar->setMinimalDaysInFirstWeek(4);
        }
        if (firstWeekday) calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(*firstWeekday));
        if (minimumDays) calendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(*minimumDays));
        prototype = std::move(calendar);
    }

    std::unique_ptr<icu::Calendar> clone() const {
        std::lock_guard lock(mutex);
        return std::unique_ptr<icu::Calendar>(prototype->clone());
    }

    std::shared_ptr<Impl> copy() const {
        auto other = std::make_shared<Impl>();
        other->identifier = identifier;
        other->zone = zone;
        other->locale = locale;
        other->firstWeekday = firstWeekday;
        other->minimumDays = minimumDays;
        return other;
    }
};

Calendar::Calendar(Identifier identifier) {
    auto impl = std::make_shared<Impl>();
    impl->identifier = identifier;
    impl->zone = TimeZone::current();
    impl->locale = Locale::current();
    impl->build();
    impl_ = std::move(impl);
}

Calendar Calendar::current() { return Calendar(Identifier::gregorian); }

Calendar::Identifier Calendar::identifier() const { return impl_->identifier; }
TimeZone Calendar::timeZone() const { return impl_->zone; }
Locale Calendar::locale() const { return impl_->locale; }

void Calendar::setTimeZone(TimeZone zone) {
    auto impl = impl_->copy();
    impl->zone = std::move(zone);
    impl->build();
    impl_ = std::move(impl);
}

void Calendar::setLocale(Locale locale) {
    auto impl = impl_->copy();
    impl->locale = std::move(locale);
    impl->build();
    impl_ = std::move(impl);
}

int Calendar::firstWeekday() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->prototype->getFirstDayOfWeek();
}

void Calendar::setFirstWeekday(int weekday) {
    if (weekday < 1 || weekday > 7) return;
    auto impl = impl_->copy();
    impl->firstWeekday = weekday;
    impl->build();
    impl_ = std::move(impl);
}

int Calendar::minimumDaysInFirstWeek() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->prototype->getMinimalDaysInFirstWeek();
}

void Calendar::setMinimumDaysInFirstWeek(int days) {
    if (days < 1 || days > 7) return;
    auto impl = impl_->copy();
    impl->minimumDays = days;
    impl->build();
    impl_ = std::move(impl);
}

long Calendar::component(CalendarComponent component, Date date) const {
    auto calendar = impl_->clone();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(calendarUDate(date), status);
    switch (component) {
        case CalendarComponent::nanosecond:
            return std::lround(fractionOfSecond(date) * 1e9) % 1000000000L;
        case CalendarComponent::quarter:
            return calendar->get(UCAL_MONTH, status) / 3 + 1;
        case CalendarComponent::month:
            return calendar->get(UCAL_MONTH, status) + 1;
        default:
            return calendar->get(*icuField(component), status);
    }
}

DateComponents Calendar::dateComponents(const std::set<CalendarComponent>& components, Date date) const {
    DateComponents result;
    for (auto component : components) result.setValue(this->component(component, date), component);
    return result;
}

DateComponents Calendar::dateComponents(const std::set<CalendarComponent>& components, Date from, Date to) const {
    DateComponents result;
    auto calendar = impl_->clone();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(calendarUDate(from), status);
    const UDate target = calendarUDate(to);
    for (auto component : arithmeticOrder) {
        if (!components.contains(component)) continue;
        if (component == CalendarComponent::nanosecond) {
            UDate reached = calendar->getTime(status);
            result.nanosecond = std::lround((target - reached) * 1e6);
            continue;
        }
        if (component == CalendarComponent::quarter) continue;
        // fieldDifference moves the calendar forward by the whole units it counts.
        int32_t difference = calendar->fieldDifference(target, *icuField(component), status);
        if (U_FAILURE(status)) return result;
        result.setValue(difference, component);
    }
    return result;
}

std::optional<Date> Calendar::date(const DateComponents& components) const {
    auto calendar = impl_->clone();
    if (components.timeZone) {
        calendar->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(components.timeZone->identifier())));
    }
    calendar->clear();
    auto set = [&calendar](UCalendarDateFields field, std::optional<long> value, long shift = 0) {
        if (!value) return true;
        long shifted = *value + shift;
        if (!fitsInt32(shifted)) return false;
        calendar->set(field, static_cast<int32_t>(shifted));
        return true;
    };
    long nanoseconds = components.nanosecond.value_or(0);
    bool ok = set(UCAL_ERA, components.era) && set(UCAL_YEAR, components.year) &&
              set(UCAL_MONTH, components.month, -1) && set(UCAL_DATE, components.day) &&
              set(UCAL_YEAR_WOY, components.yearForWeekOfYear) && set(UCAL_WEEK_OF_YEAR, components.weekOfYear) &&
              set(UCAL_WEEK_OF_MONTH, components.weekOfMonth) && set(UCAL_DAY_OF_WEEK, components.weekday) &&
              set(UCAL_DAY_OF_WEEK_IN_MONTH, components.weekdayOrdinal) && set(UCAL_HOUR_OF_DAY, components.hour) &&
              set(UCAL_MINUTE, components.minute) && set(UCAL_SECOND, components.second);
    if (!ok) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UDate ms = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return dateFromICU(ms).addingTimeInterval(static_cast<double>(nanoseconds) / 1e9);
}

std::optional<Date> Calendar::dateByAdding(const DateComponents& components, Date to, bool wrappingComponents) const {
    auto calendar = impl_->clone();
    UErrorCode status = U_ZERO_ERROR;
    // ICU's fields hold whole milliseconds; the rest is added back at the end.
    const UDate start = calendarUDate(to);
    const UDate wholeMilliseconds = std::floor(start);
    calendar->setTime(wholeMilliseconds, status);
    double extraSeconds = 0;
    for (auto component : arithmeticOrder) {
        auto amount = components.value(component);
        if (!amount || *amount == 0) continue;
        if (component == CalendarComponent::nanosecond) {
            extraSeconds = static_cast<double>(*amount) / 1e9;
            continue;
        }
        UCalendarDateFields field = UCAL_MONTH;
        long value = *amount;
        if (component == CalendarComponent::quarter) {
            value *= 3;
        } else {
            field = *icuField(component);
        }
        if (!fitsInt32(value)) return std::nullopt;
        if (wrappingComponents) {
            calendar->roll(field, static_cast<int32_t>(value), status);
        } else {
            calendar->add(field, static_cast<int32_t>(value), status);
        }
        if (U_FAILURE(status)) return std::nullopt;
    }
    UDate ms = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return dateFromICU(ms + (start - wholeMilliseconds)).addingTimeInterval(extraSeconds);
}

std::optional<Date> Calendar::dateByAdding(CalendarComponent component, long value, Date to,
                                           bool wrappingComponents) const {
    DateComponents components;
    components.setValue(value, component);
    return dateByAdding(components, to, wrappingComponents);
}

Date Calendar::startOfDay(Date date) const {
    auto calendar = impl_->clone();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(calendarUDate(date), status);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    UDate ms = calendar->getTime(status);
    return U_FAILURE(status) ? date : dateFromICU(ms);
}

bool Calendar::isDate(Date date, Date inSameDayAs) const {
    auto a = dateComponents(
        {CalendarComponent::era, CalendarComponent::year, CalendarComponent::month, CalendarComponent::day}, date);
    auto b = dateComponents(
        {CalendarComponent::era, CalendarComponent::year, CalendarComponent::month, CalendarComponent::day},
        inSameDayAs);
    return a.era == b.era && a.year == b.year && a.month == b.month && a.day == b.day;
}

std::optional<long> Calendar::ordinality(CalendarComponent of, CalendarComponent in, Date date) const {
    using C = CalendarComponent;
    if (of == C::weekday && (in == C::weekOfYear || in == C::weekOfMonth)) {
        long weekday = component(C::weekday, date);
        return (weekday - firstWeekday() + 7) % 7 + 1;
    }
    if (of == C::day && in == C::month) return component(C::day, date);
    if (of == C::month && in == C::year) return component(C::month, date);
    if (of == C::day && in == C::year) {
        auto calendar = impl_->clone();
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(calendarUDate(date), status);
        long day = calendar->get(UCAL_DAY_OF_YEAR, status);
        return U_FAILURE(status) ? std::nullopt : std::optional<long>(day);
    }
    return std::nullopt;
}

bool Calendar::operator==(const Calendar& other) const {
    return impl_->identifier == other.impl_->identifier && impl_->zone == other.impl_->zone &&
           impl_->locale == other.impl_->locale && firstWeekday() == other.firstWeekday() &&
           minimumDaysInFirstWeek() == other.minimumDaysInFirstWeek();
}

}  // namespace foundation
