/*
 * Formats and parses dates with ICU, from either an explicit pattern or a pattern derived from
 * date and time styles. Setters change the shared Impl under its mutex and drop the cached ICU
 * formatter when it depends on what changed; the next string() or date() call rebuilds it from
 * pattern, locale, zone, calendar and leniency. string() first tries a relative day word when that
 * is switched on and styles are in use, then falls back to the pattern. The symbol lists bypass
 * the cache and read ICU's names for the current locale directly.
 */
#include "Platform/Foundation/DateFormatter.hpp"

#include "Platform/Foundation/ICUTextInternal.hpp"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <mutex>

namespace foundation {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
        case DateFormatter::Style::noStyle:
            return icu::DateFormat::kNone;
        case DateFormatter::Style::shortStyle:
            return icu::DateFormat::kShort;
        case DateFormatter::Style::mediumStyle:
            return icu::DateFormat::kMedium;
        case DateFormatter::Style::longStyle:
            return icu::DateFormat::kLong;
        case DateFormatter::Style::fullStyle:
            return icu::DateFormat::kFull;
    }
    // Reached only by a value outside the enumerators.
    return icu::DateFormat::kNone;
}

// The caller owns the returned zone. The uses here pass it straight to an ICU constructor or adopt
// call, which takes ownership. ICU answers an unknown identifier with a zone that behaves as GMT,
// not with null.
icu::TimeZone* icuZone(const TimeZone& zone) { return icu::TimeZone::createTimeZone(icuString(zone.identifier())); }

// Lets ICU build a formatter for the two styles and reads its pattern back, so styles and custom
// formats share one path afterwards. Two noStyle values give an empty pattern, which string()
// turns into empty text and date() into none.
std::string stylePattern(DateFormatter::Style dateStyle, DateFormatter::Style timeStyle, const icu::Locale& locale) {
    if (dateStyle == DateFormatter::Style::noStyle && timeStyle == DateFormatter::Style::noStyle) return {};
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return utf8String(pattern);
}

// The template names the wanted fields, not their order or punctuation: "MMMd" gives "MMM d" in US
// English but "d. MMM" in German. None means ICU failed, and the instance setter then keeps its
// old pattern.
std::optional<std::string> bestPattern(const std::string& fromTemplate, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return std::nullopt;
    auto pattern = generator->getBestPattern(icuString(fromTemplate), status);
    if (U_FAILURE(status)) return std::nullopt;
    return utf8String(pattern);
}

// Copies the names out as UTF-8, because the array belongs to a DateFormatSymbols that lives only
// as long as the calling method. Entries before first are skipped.
std::vector<std::string> symbols(const icu::UnicodeString* names, int32_t count, int32_t first) {
    std::vector<std::string> out;
    if (names == nullptr) return out;
    for (int32_t i = first; i < count; ++i) out.push_back(utf8String(names[i]));
    return out;
}

}  // namespace

// State behind the formatter. Its methods take no lock themselves and expect the public method
// calling them to hold the mutex.
struct DateFormatter::Impl {
    mutable std::mutex mutex;
    std::string pattern;
    // True while pattern was set directly or from a template. It shields pattern from restyle()
    // and turns relative day words off; setting either style clears it.
    bool customPattern = false;
    Style dateStyle = Style::noStyle;
    Style timeStyle = Style::noStyle;
    bool relative = false;
    bool lenient = false;
    Locale locale = Locale::current();
    TimeZone zone = TimeZone::current();
    // When empty, formatting uses the locale's own calendar.
    std::optional<Calendar> calendar;
    // Built on first use after a change; used only under the mutex.
    mutable std::unique_ptr<icu::SimpleDateFormat> format;

    icu::Locale icuLocale() const { return icu::Locale(locale.identifier().c_str()); }

    // Needed after a change to anything the cached formatter was built from; otherwise string()
    // and date() would go on with the old settings.
    void changed() { format.reset(); }

    // A custom pattern survives, but the formatter is dropped either way because it also depends
    // on the locale.
    void restyle() {
        if (!customPattern) pattern = stylePattern(dateStyle, timeStyle, icuLocale());
        changed();
    }

    // Used by both the pattern formatter and the relative day count, so the two agree on zone and
    // leniency. The result is never null: a failed attempt ends in a plain Gregorian calendar.
    std::unique_ptr<icu::Calendar> makeCalendar() const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> result;
        if (calendar) {
            auto gregorian = std::make_unique<icu::GregorianCalendar>(icuZone(zone), icuLocale(), status);
            // Of the set calendar, only the two week rules are used; zone and locale come from the
            // formatter's own fields.
            gregorian->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(calendar->firstWeekday()));
            gregorian->setMinimalDaysInFirstWeek(static_cast<uint8_t>(calendar->minimumDaysInFirstWeek()));
            result = std::move(gregorian);
        } else {
            // The locale's own calendar, as the platform does (Buddhist years in th_TH).
            result.reset(icu::Calendar::createInstance(icuZone(zone), icuLocale(), status));
        }
        if (U_FAILURE(status) || !result) {
            // ICU calls do nothing when handed a failed status, so it must be cleared before the
            // second attempt.
            status = U_ZERO_ERROR;
            result = std::make_unique<icu::GregorianCalendar>(icuZone(zone), status);
        }
        result->setLenient(lenient);
        return result;
    }

    // Returns the cached formatter or builds it. The pointer belongs to format and dies with the
    // next changed(), so callers use it only while they hold the mutex.
    icu::SimpleDateFormat* formatter() const {
        if (format) return format.get();
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(icuString(pattern), icuLocale(), status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            // A pattern ICU rejects is replaced by an empty one, and null is returned only if that
            // fails as well.
            made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), icuLocale(), status);
            if (U_FAILURE(status)) return nullptr;
        }
        // release() hands the calendar over to the formatter, which deletes it.
        made->adoptCalendar(makeCalendar().release());
        // Comes after the calendar is adopted, so it reaches that calendar as well as the
        // formatter's own parsing attributes.
        made->setLenient(lenient);
        format = std::move(made);
        return format.get();
    }

    // The relative day word of a date within a day of now, if the locale has one.
    std::optional<std::string> relativeDay(UDate when) const {
        auto calendar = makeCalendar();
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(when, status);
        // ICU's Julian day changes at local midnight in the calendar's zone, so the difference
        // counts calendar days, not spans of 24 hours. At 23:00, a time two hours ahead is already
        // day 1, "tomorrow".
        int32_t day = calendar->get(UCAL_JULIAN_DAY, status);
        calendar->setTime(Date::now().timeIntervalSince1970() * msPerSecond, status);
        int32_t today = calendar->get(UCAL_JULIAN_DAY, status);
        if (U_FAILURE(status)) return std::nullopt;
        UDateDirection direction = UDAT_DIRECTION_PLAIN;
        // Two days away only in languages with a word for it ("Vorgestern").
        switch (day - today) {
            case -2:
                direction = UDAT_DIRECTION_LAST_2;
                break;
            case -1:
                direction = UDAT_DIRECTION_LAST;
                break;
            case 0:
                direction = UDAT_DIRECTION_THIS;
                break;
            case 1:
                direction = UDAT_DIRECTION_NEXT;
                break;
            case 2:
                direction = UDAT_DIRECTION_NEXT_2;
                break;
            default:
                // Three or more days away there is no word, and string() goes on to the pattern.
                return std::nullopt;
        }
        // The capitalization context gives "Today" rather than "today", as the word starts the
        // text.
        icu::RelativeDateTimeFormatter words(icuLocale(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
        icu::UnicodeString word;
        words.format(direction, UDAT_ABSOLUTE_DAY, word, status);
        // An empty word means the locale has none for this distance, so the caller falls back to
        // the pattern.
        if (U_FAILURE(status) || word.isEmpty()) return std::nullopt;
        if (timeStyle == Style::noStyle) return utf8String(word);
        std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icuStyle(timeStyle), icuLocale()));
        if (!time) return utf8String(word);
        // createTimeInstance starts with the process's default zone, which may differ from the one
        // set here.
        time->adoptTimeZone(icuZone(zone));
        icu::UnicodeString timeText;
        time->format(when, timeText);
        return utf8String(word) + ", " + utf8String(timeText);
    }
};

DateFormatter::DateFormatter() : impl_(std::make_unique<Impl>()) {}

// Defined here because destroying Impl needs its complete type.
DateFormatter::~DateFormatter() = default;

// Also returns a pattern derived from styles, and is empty until a format or a style is set.
std::string DateFormatter::dateFormat() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pattern;
}

void DateFormatter::setDateFormat(std::string format) {
    std::lock_guard lock(impl_->mutex);
    impl_->pattern = std::move(format);
    impl_->customPattern = true;
    impl_->changed();
}

// The template is resolved once, with the locale of this moment. The result then counts as custom,
// so a later setLocale keeps it. If ICU finds no pattern, nothing changes.
void DateFormatter::setLocalizedDateFormatFromTemplate(const std::string& dateFormatTemplate) {
    std::lock_guard lock(impl_->mutex);
    if (auto pattern = bestPattern(dateFormatTemplate, impl_->icuLocale())) {
        impl_->pattern = *pattern;
        impl_->customPattern = true;
        impl_->changed();
    }
}

DateFormatter::Style DateFormatter::dateStyle() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->dateStyle;
}

// Goes back from a custom pattern to styles. The flag must be cleared before restyle(), which
// would otherwise leave the custom pattern in place.
void DateFormatter::setDateStyle(Style style) {
    std::lock_guard lock(impl_->mutex);
    impl_->dateStyle = style;
    impl_->customPattern = false;
    impl_->restyle();
}

DateFormatter::Style DateFormatter::timeStyle() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->timeStyle;
}

void DateFormatter::setTimeStyle(Style style) {
    std::lock_guard lock(impl_->mutex);
    impl_->timeStyle = style;
    impl_->customPattern = false;
    impl_->restyle();
}

bool DateFormatter::doesRelativeDateFormatting() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->relative;
}

void DateFormatter::setDoesRelativeDateFormatting(bool relative) {
    std::lock_guard lock(impl_->mutex);
    // No changed() is needed: the flag is read only in string() and is not part of the cached
    // formatter.
    impl_->relative = relative;
}

Locale DateFormatter::locale() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->locale;
}

void DateFormatter::setLocale(Locale locale) {
    std::lock_guard lock(impl_->mutex);
    impl_->locale = std::move(locale);
    // A style pattern depends on the locale, so it is derived anew here, not merely dropped from
    // the cache.
    impl_->restyle();
}

TimeZone DateFormatter::timeZone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->zone;
}

void DateFormatter::setTimeZone(TimeZone zone) {
    std::lock_guard lock(impl_->mutex);
    impl_->zone = std::move(zone);
    // The zone does not affect the pattern text, so dropping the formatter is enough.
    impl_->changed();
}

Calendar DateFormatter::calendar() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->calendar) return *impl_->calendar;
    // Without a set calendar, a fresh one with this zone and locale is returned but not stored, so
    // formatting stays with the locale's own calendar.
    Calendar calendar;
    calendar.setTimeZone(impl_->zone);
    calendar.setLocale(impl_->locale);
    return calendar;
}

void DateFormatter::setCalendar(Calendar calendar) {
    std::lock_guard lock(impl_->mutex);
    impl_->calendar = std::move(calendar);
    impl_->changed();
}

bool DateFormatter::isLenient() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lenient;
}

void DateFormatter::setLenient(bool lenient) {
    std::lock_guard lock(impl_->mutex);
    impl_->lenient = lenient;
    impl_->changed();
}

std::string DateFormatter::string(Date from) const {
    std::lock_guard lock(impl_->mutex);
    // ICU counts milliseconds since 1970: a Date of 0, the start of 2001, becomes 978307200000.
    const UDate when = from.timeIntervalSince1970() * msPerSecond;
    // Relative words replace only a date style. With noStyle for the date or a custom pattern, the
    // pattern decides alone.
    if (impl_->relative && impl_->dateStyle != Style::noStyle && !impl_->customPattern) {
        if (auto text = impl_->relativeDay(when)) return *text;
    }
    if (impl_->pattern.empty()) return {};
    auto* format = impl_->formatter();
    if (!format) return {};
    icu::UnicodeString text;
    format->format(when, text);
    return utf8String(text);
}

// Reads text by the pattern alone, so relative words that string() may write are not understood
// here.
std::optional<Date> DateFormatter::date(const std::string& from) const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->pattern.empty() || from.empty()) return std::nullopt;
    auto* format = impl_->formatter();
    if (!format) return std::nullopt;
    icu::UnicodeString text = icuString(from);
    icu::ParsePosition position(0);
    UDate parsed = format->parse(text, position);
    // The whole text must be used up: with "yyyy-MM-dd", "2024-12-30x" stops at index 10 of 11 and
    // gives none.
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return std::nullopt;
    return Date::withTimeIntervalSince1970(parsed / msPerSecond);
}

// The mutex is taken only inside locale(). It is not recursive, so this method must not hold it
// when making that call.
std::vector<std::string> DateFormatter::weekdaySymbols() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols names(icu::Locale(locale().identifier().c_str()), status);
    int32_t count = 0;
    const auto* days = names.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    return symbols(days, count, 1);  // index 0 is empty; 1 is Sunday
}

std::vector<std::string> DateFormatter::shortWeekdaySymbols() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols names(icu::Locale(locale().identifier().c_str()), status);
    int32_t count = 0;
    const auto* days = names.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    return symbols(days, count, 1);
}

std::vector<std::string> DateFormatter::standaloneWeekdaySymbols() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols names(icu::Locale(locale().identifier().c_str()), status);
    int32_t count = 0;
    // Standalone forms are for a name shown by itself; some languages inflect it differently
    // inside a full date.
    const auto* days = names.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
    return symbols(days, count, 1);
}

std::vector<std::string> DateFormatter::monthSymbols() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols names(icu::Locale(locale().identifier().c_str()), status);
    int32_t count = 0;
    const auto* months = names.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    // Months have no empty first entry, unlike weekdays, so copying starts at 0.
    return symbols(months, count, 0);
}

std::vector<std::string> DateFormatter::shortMonthSymbols() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols names(icu::Locale(locale().identifier().c_str()), status);
    int32_t count = 0;
    const auto* months = names.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    return symbols(months, count, 0);
}

// Works on a temporary formatter with the current locale and time zone, so no instance's settings
// affect it.
std::string DateFormatter::localizedString(Date from, Style dateStyle, Style timeStyle) {
    DateFormatter formatter;
    formatter.setDateStyle(dateStyle);
    formatter.setTimeStyle(timeStyle);
    return formatter.string(from);
}

// Needs no lock, as it touches no instance; none when ICU cannot supply a pattern.
std::optional<std::string> DateFormatter::dateFormat(const std::string& fromTemplate, const Locale& locale) {
    return bestPattern(fromTemplate, icu::Locale(locale.identifier().c_str()));
}

}  // namespace foundation
