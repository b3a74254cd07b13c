#include "Platform/Foundation/Timer.hpp"

#include <algorithm>
#include <cmath>

namespace foundation {

namespace {
constexpr TimeInterval kMinimumInterval = 0.0001;
}

Timer::Timer(TimeInterval interval, bool repeats, Block block)
    : interval_(std::max(interval, kMinimumInterval)),
      repeats_(repeats),
      block_(std::make_shared<Block>(std::move(block))) {
    nextDeadline_ = Clock::current().uptime() + interval_;
}

Timer::~Timer() {
    if (deadlineId_) detail::cancelDeadline(deadlineId_);
}

std::shared_ptr<Timer> Timer::create(TimeInterval interval, bool repeats, Block block) {
    return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(block)));
}

std::shared_ptr<Timer> Timer::scheduledTimer(TimeInterval interval, bool repeats, Block block) {
    auto timer = create(interval, repeats, std::move(block));
    RunLoop::current().addTimer(timer);
    return timer;
}

void Timer::scheduleOn(const std::shared_ptr<RunLoop::Impl>& loop) {
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || scheduled_) return;
        scheduled_ = true;
        loop_ = loop;
        // The first fire date counts from creation, as the platform's does.
        armLocked(nextDeadline_);
    }
    detail::runLoopRetainTimer(loop, shared_from_this());
}

void Timer::armLocked(TimeInterval deadline) {
    nextDeadline_ = deadline;
    std::uint64_t generation = ++generation_;
    std::weak_ptr<Timer> weakTimer = weak_from_this();
    std::weak_ptr<RunLoop::Impl> weakLoop = loop_;
    deadlineId_ = detail::scheduleDeadline(
        deadline,
        [weakTimer, weakLoop, generation] {
            auto loop = weakLoop.lock();
            if (!loop) return;
            detail::runLoopPerform(loop, [weakTimer, generation] {
                if (auto timer = weakTimer.lock()) timer->fireFromLoop(generation);
            });
        },
        repeats_ ? "repeating timer" : "timer");
}

void Timer::fireFromLoop(std::uint64_t generation) {
    std::shared_ptr<Block> block;
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || generation != generation_) return;
        deadlineId_ = 0;  // this deadline has fired
        block = block_;
    }
    (*block)(*this);
    if (!repeats_) {
        invalidate();
        return;
    }
    std::lock_guard lock(mutex_);
    if (!valid_ || generation != generation_) return;
    TimeInterval now = Clock::current().uptime();
    TimeInterval next = nextDeadline_ + interval_;
    if (next <= now) next += interval_ * std::floor((now - next) / interval_ + 1);
    armLocked(next);
}

void Timer::invalidate() {
    std::shared_ptr<Block> block;
    detail::DeadlineId deadline = 0;
    std::shared_ptr<RunLoop::Impl> loop;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        valid_ = false;
        ++generation_;
        deadline = deadlineId_;
        deadlineId_ = 0;
        block = std::move(block_);
        loop = loop_.lock();
    }
    if (deadline) detail::cancelDeadline(deadline);
    if (loop) detail::runLoopReleaseTimer(loop, this);
    // `block` goes here, or after a firing under way returns (it holds a copy).
}

bool Timer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

void Timer::fire() {
    std::shared_ptr<Block> block;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        block = block_;
    }
    (*block)(*this);
    if (!repeats_) invalidate();
}

TimeInterval Timer::tolerance() const {
    std::lock_guard lock(mutex_);
    return tolerance_;
}

void Timer::setTolerance(TimeInterval tolerance) {
    std::lock_guard lock(mutex_);
    tolerance_ = std::max<TimeInterval>(0, tolerance);
}

Date Timer::fireDate() const {
    Clock& clock = Clock::current();
    std::lock_guard lock(mutex_);
    return clock.now().addingTimeInterval(nextDeadline_ - clock.uptime());
}

}  // namespace foundation
