#include "Platform/Foundation/ISO8601DateFormatter.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace foundation {

namespace {

using Options = ISO8601DateFormatter::Options;

bool has(Options set, Options option) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) == static_cast<unsigned>(option);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long daysFromCivil(long year, unsigned month, unsigned day) {
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

void civilFromDays(long days, long& year, unsigned& month, unsigned& day) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<long>(yoe) + era * 400 + (month <= 2);
}

unsigned daysInMonth(long year, unsigned month) {
    static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

class ISO8601TextReader {
public:
    explicit ISO8601TextReader(const std::string& text) : text_(text) {}
    bool digits(std::size_t count, long& value) {
        if (pos_ + count > text_.size()) return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            char c = text_[pos_ + i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        pos_ += count;
        return true;
    }
    bool literal(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    std::optional<char> peek() const { return pos_ < text_.size() ? std::optional<char>(text_[pos_]) : std::nullopt; }
    void skip() { ++pos_; }
    bool atEnd() const { return pos_ == text_.size(); }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

Options ISO8601DateFormatter::formatOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

void ISO8601DateFormatter::setFormatOptions(Options options) {
    std::lock_guard lock(mutex_);
    options_ = options;
}

TimeZone ISO8601DateFormatter::timeZone() const {
    std::lock_guard lock(mutex_);
    return zone_;
}

void ISO8601DateFormatter::setTimeZone(TimeZone zone) {
    std::lock_guard lock(mutex_);
    zone_ = std::move(zone);
}

std::string ISO8601DateFormatter::string(Date from) const {
    std::lock_guard lock(mutex_);
    return string(from, zone_, options_);
}

std::string ISO8601DateFormatter::string(Date from, const TimeZone& timeZone, Options options) {
    const int offset = timeZone.secondsFromGMT(from);
    const double local = from.timeIntervalSince1970() + offset;
    double whole = std::floor(local);
    // Milliseconds are truncated so a time never rounds up into the next second.
    long millis = static_cast<long>(std::floor((local - whole) * 1000.0 + 1e-6));
    if (millis >= 1000) millis = 999;
    const auto seconds = static_cast<long>(whole);
    long days = seconds / 86400;
    long secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        days -= 1;
    }
    long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);

    std::string out;
    char buffer[64];
    const bool dash = has(options, Options::withDashSeparatorInDate);
    const bool anyDate =
        has(options, Options::withYear) || has(options, Options::withMonth) || has(options, Options::withDay);
    if (has(options, Options::withYear)) {
        std::snprintf(buffer, sizeof buffer, "%04ld", year);
        out += buffer;
    }
    if (has(options, Options::withMonth)) {
        if (dash && !out.empty()) out += '-';
        std::snprintf(buffer, sizeof buffer, "%02u", month);
        out += buffer;
    }
    if (has(options, Options::withDay)) {
        if (dash && !out.empty()) out += '-';
        std::snprintf(buffer, sizeof buffer, "%02u", day);
        out += buffer;
    }
    if (has(options, Options::withTime)) {
        if (anyDate) out += has(options, Options::withSpaceBetweenDateAndTime) ? ' ' : 'T';
        const char* colon = has(options, Options::withColonSeparatorInTime) ? ":" : "";
        std::snprintf(buffer, sizeof buffer, "%02ld%s%02ld%s%02ld", secondOfDay / 3600, colon, secondOfDay / 60 % 60,
                      colon, secondOfDay % 60);
        out += buffer;
        if (has(options, Options::withFractionalSeconds)) {
            std::snprintf(buffer, sizeof buffer, ".%03ld", millis);
            out += buffer;
        }
    }
    if (has(options, Options::withTimeZone)) {
        if (offset == 0) {
            out += 'Z';
        } else {
            int minutes = std::abs(offset) / 60;
            std::snprintf(buffer, sizeof buffer, "%c%02d%s%02d", offset < 0 ? '-' : '+', minutes / 60,
                          has(options, Options::withColonSeparatorInTimeZone) ? ":" : "", minutes % 60);
            out += buffer;
        }
    }
    return out;
}

std::optional<Date> ISO8601DateFormatter::date(const std::string& from) const {
    Options options;
    TimeZone zone = TimeZone::gmt();
    {
        std::lock_guard lock(mutex_);
        options = options_;
        zone = zone_;
    }
    ISO8601TextReader in(from);
    const bool dash = has(options, Options::withDashSeparatorInDate);
    long year = 1970;
    long month = 1;
    long day = 1;
    bool first = true;
    auto separator = [&]() { return first || !dash || in.literal('-'); };
    if (has(options, Options::withYear)) {
        if (!in.digits(4, year)) return std::nullopt;
        first = false;
    }
    if (has(options, Options::withMonth)) {
        if (!separator() || !in.digits(2, month) || month < 1 || month > 12) return std::nullopt;
        first = false;
    }
    if (has(options, Options::withDay)) {
        if (!separator() || !in.digits(2, day) || day < 1) return std::nullopt;
        if (day > static_cast<long>(daysInMonth(year, static_cast<unsigned>(month)))) return std::nullopt;
        first = false;
    }
    long hour = 0;
    long minute = 0;
    long second = 0;
    double fraction = 0;
    if (has(options, Options::withTime)) {
        if (!first && !in.literal(has(options, Options::withSpaceBetweenDateAndTime) ? ' ' : 'T')) return std::nullopt;
        const bool colon = has(options, Options::withColonSeparatorInTime);
        if (!in.digits(2, hour) || hour > 23) return std::nullopt;
        if ((colon && !in.literal(':')) || !in.digits(2, minute) || minute > 59) return std::nullopt;
        if ((colon && !in.literal(':')) || !in.digits(2, second) || second > 59) return std::nullopt;
        if (has(options, Options::withFractionalSeconds)) {
            if (!in.literal('.')) return std::nullopt;
            double scale = 0.1;
            int count = 0;
            while (auto c = in.peek()) {
                if (*c < '0' || *c > '9') break;
                fraction += (*c - '0') * scale;
                scale /= 10;
                in.skip();
                ++count;
            }
            if (count == 0) return std::nullopt;
        }
    }
    std::optional<long> offset;
    if (has(options, Options::withTimeZone)) {
        if (in.literal('Z')) {
            offset = 0;
        } else {
            auto sign = in.peek();
            if (!sign || (*sign != '+' && *sign != '-')) return std::nullopt;
            in.skip();
            long hours = 0;
            long minutes = 0;
            if (!in.digits(2, hours) || hours > 18) return std::nullopt;
            if ((has(options, Options::withColonSeparatorInTimeZone) && !in.literal(':')) || !in.digits(2, minutes) ||
                minutes > 59) {
                return std::nullopt;
            }
            offset = (*sign == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
        }
    }
    if (!in.atEnd()) return std::nullopt;
    const long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const double local = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second) + fraction;
    if (offset) return Date::withTimeIntervalSince1970(local - static_cast<double>(*offset));
    // Without a designator the text is wall time in the formatter's zone.
    Date guess = Date::withTimeIntervalSince1970(local);
    Date utc = guess.addingTimeInterval(-zone.secondsFromGMT(guess));
    return guess.addingTimeInterval(-zone.secondsFromGMT(utc));
}

}  // namespace foundation
