#pragma once
// Date formatting and parsing with the patterns of the Unicode date-format
// standard, the locale's styles and templates. A formatter starts with the
// current locale, the device's time zone and the locale's calendar; machine
// formats pin the locale to Locale::posix() so the device's settings (digits,
// calendar, 12/24 hours) cannot leak in.
//
// One formatter may be shared between threads: configuration and use are
// serialised inside (ICU's formatters are not safe for concurrent use).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/TimeZone.hpp"

namespace foundation {

class DateFormatter {
public:
    enum class Style { noStyle, shortStyle, mediumStyle, longStyle, fullStyle };

    DateFormatter();
    virtual ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    /// The pattern in use: the one set, or the one of the styles or template.
    std::string dateFormat() const;
    void setDateFormat(std::string format);
    /// Sets the locale's best pattern for a template of fields ("yMMdd" gives
    /// "dd.MM.y" in de_CH, "MM/dd/y" in en_US), for the locale set at the call.
    void setLocalizedDateFormatFromTemplate(const std::string& dateFormatTemplate);

    Style dateStyle() const;
    void setDateStyle(Style style);
    Style timeStyle() const;
    void setTimeStyle(Style style);
    /// With a date style: "Today", "Yesterday", "Tomorrow" (in the locale's
    /// language) for those days by the process's clock.
    bool doesRelativeDateFormatting() const;
    void setDoesRelativeDateFormatting(bool relative);

    Locale locale() const;
    /// Also re-derives the pattern of the styles and the calendar of the locale.
    void setLocale(Locale locale);
    TimeZone timeZone() const;
    void setTimeZone(TimeZone zone);
    /// The explicitly set calendar, else a Gregorian one in the formatter's zone and locale.
    Calendar calendar() const;
    void setCalendar(Calendar calendar);
    /// Lenient parsing accepts near-misses (wrong separators, overflowing fields); off by default.
    bool isLenient() const;
    void setLenient(bool lenient);

    virtual std::string string(Date from) const;
    /// The date of a text that matches the pattern exactly and completely; fields
    /// the pattern lacks take their first value (1 January, midnight).
    std::optional<Date> date(const std::string& from) const;

    /// Names in the locale's language, Sunday first.
    std::vector<std::string> weekdaySymbols() const;
    std::vector<std::string> shortWeekdaySymbols() const;
    std::vector<std::string> standaloneWeekdaySymbols() const;
    /// January first.
    std::vector<std::string> monthSymbols() const;
    std::vector<std::string> shortMonthSymbols() const;

    /// A date in the current locale and zone in the given styles.
    static std::string localizedString(Date from, Style dateStyle, Style timeStyle);
    /// The locale's best pattern for a template; nullopt when ICU cannot give one.
    static std::optional<std::string> dateFormat(const std::string& fromTemplate, const Locale& locale);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
