#pragma once
// Timers on a run loop. A timer fires on the thread of the run loop it is
// scheduled on, reading the process clock (Clock.hpp): its first fire date is
// creation + interval, a repeating timer's next one is the previous fire date +
// interval (skipping fire dates already passed, so a late loop fires once, not
// in a burst). Tolerance is kept as given; firing stays on the fire date, which
// is within every tolerance.

#include <memory>
#include <mutex>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/RunLoop.hpp"

namespace foundation {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = UniqueFunction<void(Timer&)>;

    /// A timer that is not scheduled yet (see RunLoop::addTimer); valid until invalidated.
    /// Intervals below 0.1 ms are raised to 0.1 ms, as the platform does.
    static std::shared_ptr<Timer> create(TimeInterval interval, bool repeats, Block block);
    /// Creates a timer and schedules it on the calling thread's run loop.
    static std::shared_ptr<Timer> scheduledTimer(TimeInterval interval, bool repeats, Block block);

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    /// Stops the timer for good and releases its block (after a running firing
    /// returns); safe from any thread and from inside the block.
    void invalidate();
    bool isValid() const;
    /// Runs the block now on the calling thread, if valid; a one-shot timer is
    /// invalidated afterwards. The schedule of a repeating timer is unchanged.
    void fire();

    TimeInterval timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    TimeInterval tolerance() const;
    void setTolerance(TimeInterval tolerance);
    /// The next fire date in wall time.
    Date fireDate() const;

private:
    friend class RunLoop;
    Timer(TimeInterval interval, bool repeats, Block block);
    void scheduleOn(const std::shared_ptr<RunLoop::Impl>& loop);
    void armLocked(TimeInterval deadline);
    void fireFromLoop(std::uint64_t generation);

    const TimeInterval interval_;
    const bool repeats_;
    mutable std::mutex mutex_;
    std::shared_ptr<Block> block_;
    bool valid_ = true;
    TimeInterval tolerance_ = 0;
    TimeInterval nextDeadline_ = 0;  // uptime
    std::uint64_t generation_ = 0;
    detail::DeadlineId deadlineId_ = 0;
    std::weak_ptr<RunLoop::Impl> loop_;
    bool scheduled_ = false;
};

}  // namespace foundation
