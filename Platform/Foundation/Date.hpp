#pragma once
// A point in time as the platform counts it: seconds since the reference date
// 2001-01-01T00:00:00Z, as a double, so property lists and stored values
// round-trip exactly.

#include <compare>

namespace foundation {

using TimeInterval = double;

struct Date {
    /// Seconds between 1970-01-01 and 2001-01-01.
    static constexpr TimeInterval timeIntervalBetween1970AndReferenceDate = 978307200.0;

    TimeInterval timeIntervalSinceReferenceDate = 0;

    constexpr Date() = default;
    constexpr explicit Date(TimeInterval sinceReferenceDate) : timeIntervalSinceReferenceDate(sinceReferenceDate) {}

    static constexpr Date withTimeIntervalSince1970(TimeInterval seconds) {
        return Date(seconds - timeIntervalBetween1970AndReferenceDate);
    }
    static constexpr Date withTimeIntervalSinceReferenceDate(TimeInterval seconds) { return Date(seconds); }
    static constexpr Date distantPast() { return Date(-63114076800.0); }
    static constexpr Date distantFuture() { return Date(63113904000.0); }
    /// The current time of the process's clock (see Clock.hpp).
    static Date now();

    constexpr TimeInterval timeIntervalSince1970() const {
        return timeIntervalSinceReferenceDate + timeIntervalBetween1970AndReferenceDate;
    }
    constexpr TimeInterval timeIntervalSince(Date other) const {
        return timeIntervalSinceReferenceDate - other.timeIntervalSinceReferenceDate;
    }
    constexpr Date addingTimeInterval(TimeInterval seconds) const {
        return Date(timeIntervalSinceReferenceDate + seconds);
    }
    /// Seconds from now (negative for the past), by the process's clock.
    TimeInterval timeIntervalSinceNow() const;

    constexpr auto operator<=>(const Date&) const = default;
};

}  // namespace foundation
