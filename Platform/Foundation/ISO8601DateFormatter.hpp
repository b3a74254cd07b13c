#pragma once
// ISO 8601 dates in the internet date-time profile (RFC 3339):
// "2024-03-05T14:07:09Z", "2024-03-05T15:07:09.250+01:00". Parsing is strict:
// the text must have exactly the parts the options name, fractional seconds
// included or excluded. Independent of locale and calendar settings.

#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/TimeZone.hpp"

namespace foundation {

class ISO8601DateFormatter {
public:
    enum class Options : unsigned {
        withYear = 1u << 0,
        withMonth = 1u << 1,
        withDay = 1u << 4,
        withTime = 1u << 5,
        withTimeZone = 1u << 6,
        withSpaceBetweenDateAndTime = 1u << 7,
        withDashSeparatorInDate = 1u << 8,
        withColonSeparatorInTime = 1u << 9,
        withColonSeparatorInTimeZone = 1u << 10,
        withFractionalSeconds = 1u << 11,
        withFullDate = withYear | withMonth | withDay | withDashSeparatorInDate,
        withFullTime = withTime | withColonSeparatorInTime | withTimeZone | withColonSeparatorInTimeZone,
        withInternetDateTime = withFullDate | withFullTime,
    };

    /// Internet date-time in GMT.
    ISO8601DateFormatter() = default;

    Options formatOptions() const;
    void setFormatOptions(Options options);
    /// The zone written by string(); also the zone of texts without a designator.
    TimeZone timeZone() const;
    void setTimeZone(TimeZone zone);

    std::string string(Date from) const;
    std::optional<Date> date(const std::string& from) const;

    static std::string string(Date from, const TimeZone& timeZone, Options formatOptions);

private:
    mutable std::mutex mutex_;
    Options options_ = Options::withInternetDateTime;
    TimeZone zone_ = TimeZone::gmt();
};

constexpr ISO8601DateFormatter::Options operator|(ISO8601DateFormatter::Options a, ISO8601DateFormatter::Options b) {
    return static_cast<ISO8601DateFormatter::Options>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

}  // namespace foundation
