/*
 * Runs actions on a dispatch queue or on a run loop behind one Scheduler interface, and flushes
 * throttled targets on demand. Both schedulers wrap a delayed action in a work item shared with
 * the returned handle, so the handle can cancel it. The flush list holds its targets weakly and
 * calls them only after its lock is released.
 */
#include "Platform/Combine/Scheduler.hpp"

#include <atomic>

#include "Platform/Combine/Operators.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/RunLoop.hpp"

namespace combine {

using foundation::UniqueFunction;

TimeInterval Scheduler::now() const { return foundation::Clock::current().uptime(); }

namespace {

class QueueScheduler final : public Scheduler {
public:
    explicit QueueScheduler(std::shared_ptr<foundation::DispatchQueue> queue) : queue_(std::move(queue)) {}
    void schedule(UniqueFunction<void()> action) override { queue_->async(std::move(action)); }
    AnyCancellable scheduleAt(TimeInterval uptime, UniqueFunction<void()> action) override {
        auto item = foundation::DispatchWorkItem::create(std::move(action));
        // Callers pass an absolute uptime but the queue takes a delay: a target of 12.5 at uptime
        // 10 becomes 2.5.
        queue_->asyncAfter(uptime - now(), item);
        return AnyCancellable([item] { item->cancel(); });
    }

private:
    std::shared_ptr<foundation::DispatchQueue> queue_;
};

class RunLoopScheduler final : public Scheduler {
public:
    explicit RunLoopScheduler(foundation::RunLoop& loop) : loop_(loop) {}
    void schedule(UniqueFunction<void()> action) override { loop_.perform(std::move(action)); }
    AnyCancellable scheduleAt(TimeInterval uptime, UniqueFunction<void()> action) override {
        auto item = foundation::DispatchWorkItem::create(std::move(action));
        // The deadline callback only posts to the loop, so the action itself runs as part of the
        // loop's work.
        auto id = foundation::detail::scheduleDeadline(
            uptime, [loop = &loop_, item] { loop->perform([item] { item->perform(); }); }, "run loop scheduler");
        return AnyCancellable([item, id] {
            // Both cancels are needed. Once the deadline has fired, its closure is already posted
            // to the loop and only the item can still be stopped; before that, cancelDeadline also
            // withdraws the timer entry.
            item->cancel();
            foundation::detail::cancelDeadline(id);
        });
    }

private:
    foundation::RunLoop& loop_;  // the main run loop, never destroyed
};

}  // namespace

const std::shared_ptr<Scheduler>& Scheduler::mainQueue() {
    // Allocated once and never deleted, so the returned reference stays valid even for code
    // running during static destruction.
    static auto* scheduler =
        new std::shared_ptr<Scheduler>(std::make_shared<QueueScheduler>(foundation::DispatchQueue::main()));
    return *scheduler;
}

const std::shared_ptr<Scheduler>& Scheduler::mainRunLoop() {
    static auto* scheduler =
        new std::shared_ptr<Scheduler>(std::make_shared<RunLoopScheduler>(foundation::RunLoop::main()));
    return *scheduler;
}

std::shared_ptr<Scheduler> Scheduler::queue(std::shared_ptr<foundation::DispatchQueue> queue) {
    return std::make_shared<QueueScheduler>(std::move(queue));
}

// ---- throttle flush ----

void ThrottleFlush::attach(std::weak_ptr<Target> target) {
    std::lock_guard lock(mutex_);
    // Expired entries are cleared on each attach, which keeps the list from growing as targets
    // come and go.
    std::erase_if(targets_, [](const std::weak_ptr<Target>& t) { return t.expired(); });
    targets_.push_back(std::move(target));
}

void ThrottleFlush::flush() {
    std::vector<std::shared_ptr<Target>> live;
    {
        std::lock_guard lock(mutex_);
        for (auto& weak : targets_)
            if (auto target = weak.lock()) live.push_back(std::move(target));
    }
    // The strong references keep each target alive through its call, and with the lock released a
    // target may attach another one from inside flushPending.
    for (auto& target : live) target->flushPending();
}

}  // namespace combine
