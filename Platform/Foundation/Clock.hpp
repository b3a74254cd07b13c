#pragma once
// The process's one clock. Every "now", delay, timer and throttle reads it, so a
// test that installs a ManualClock before anything reads the clock makes all of
// them deterministic.
//
// Two readings: wall time as a Date (seconds since 2001-01-01, may jump), and
// monotonic uptime in seconds from an arbitrary origin (never goes back). Delays
// and timer deadlines are points of uptime.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"

namespace foundation {

class Clock {
public:
    virtual ~Clock() = default;
    /// Wall time.
    virtual Date now() const = 0;
    /// Monotonic seconds since an arbitrary origin.
    virtual TimeInterval uptime() const = 0;
    /// A manual clock moves only when told; nothing waits for its deadlines in real time.
    virtual bool isManual() const { return false; }

    /// The installed clock; the system clock unless another was installed first.
    /// Reading it fixes the choice for the rest of the process.
    static Clock& current();
    /// Installs `clock` for the rest of the process. Fatal once the clock has
    /// been read (deadlines of two clocks cannot be mixed) or when null.
    static void install(std::shared_ptr<Clock> clock);
};

/// Real time: the system's wall clock and its steady clock.
class SystemClock final : public Clock {
public:
    Date now() const override;
    TimeInterval uptime() const override;
};

/// A clock for tests that moves only through advance(). It is driven from the
/// main thread, which it uses to serve the main queue while it waits.
class ManualClock final : public Clock {
public:
    /// 2023-11-14T22:13:20Z: a fixed, unremarkable start.
    static constexpr TimeInterval defaultStartSinceReferenceDate = 721692800.0;

    explicit ManualClock(Date start = Date(defaultStartSinceReferenceDate));

    Date now() const override;
    TimeInterval uptime() const override;
    bool isManual() const override { return true; }

    /// Moves time forward by `seconds` (>= 0), deadline by deadline: for each due
    /// deadline in order, "now" becomes that deadline and what is due is handed to
    /// its queue or run loop; then the main queue and the background queues are run
    /// until idle (the main queue is served meanwhile, so background blocks may
    /// `sync` to main) before the next deadline. Finally "now" becomes start +
    /// seconds and everything is run until idle once more. advance(0) runs what is
    /// due now. Must be called on the main thread, outside a main-queue block
    /// (fatal otherwise). Background work that does not finish within a minute of
    /// real time is fatal: it would hang the test.
    void advance(TimeInterval seconds);

    /// Serves the main run loop without moving time until `predicate` holds or
    /// `realTimeout` seconds of real time pass; returns the predicate's last value.
    /// Sleeps on a condition variable between events, never polls. Fatal inside a
    /// main-queue block or off the main thread.
    bool runUntil(const std::function<bool()>& predicate, TimeInterval realTimeout = 10);

private:
    struct State;
    std::shared_ptr<State> state_;
};

namespace detail {
// Deadline bookkeeping shared by asyncAfter, timers and schedulers. A scheduled
// action runs once when the clock's uptime reaches `deadline`; it must only hand
// work on (post to a queue or run loop), never run user code itself. With the
// system clock a timer thread fires actions; with a manual clock the main run
// loop and ManualClock::advance do.
using DeadlineId = std::uint64_t;
DeadlineId scheduleDeadline(TimeInterval deadline, UniqueFunction<void()> action, std::string label);
/// Withdraws a scheduled action; false when it already fired or was withdrawn.
bool cancelDeadline(DeadlineId id);
/// The earliest pending deadline.
std::optional<TimeInterval> nextDeadline();
/// Fires every action whose deadline is at or before `uptime`, in deadline
/// order (scheduling order among equal deadlines); returns how many fired.
std::size_t fireDueDeadlines(TimeInterval uptime);
/// Labels of pending deadlines, for diagnostics.
std::string pendingDeadlinesDescription();
std::size_t pendingDeadlineCount();
}  // namespace detail

}  // namespace foundation
