#pragma once
// Date helpers for tracking and the grouping of alert results. Calendar
// computations use the user's calendar set to GMT, so differences are free of
// daylight-saving shifts.

#include <cstdint>
#include <string>

#include "Platform/Foundation/Date.hpp"

namespace qmcore {

/// The whole difference between two dates counted in each unit alone (not a
/// breakdown): 1 day and 2 hours give day 1, hour 26, minute 1560. Positive when
/// the later date is on the left; a unit the calendar cannot give is 0.
struct DateDiff {
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;

    /// The difference from `right` to `left`.
    static DateDiff between(foundation::Date left, foundation::Date right);
    bool operator==(const DateDiff&) const = default;
};

/// `left - right` as a DateDiff.
DateDiff operator-(foundation::Date left, foundation::Date right);

/// Milliseconds since 1970, truncated toward zero.
std::int64_t unixTimestamp(foundation::Date date);
/// One calendar week before `date`.
foundation::Date lastWeek(foundation::Date date);
/// Days from one week before `from` up to `date`, plus one when at least a whole hour is left over.
long daysSinceLastWeek(foundation::Date date, foundation::Date from);
/// The whole seconds from `timestamp` (seconds since 1970 in local wall time, shifted by the
/// zone's current offset) up to `date`, as decimal text.
std::string timeDurationSince(foundation::Date date, double timestamp);

}  // namespace qmcore
