/*
 * Serves a first-in, first-out queue of blocks guarded by one mutex, and sleeps on a condition
 * variable when the queue is empty. Work enters through perform, directly or once a deadline has
 * passed, and leaves through runOne, which takes one block out under the lock and runs it without
 * the lock. The serve loop repeats that until a condition holds or real time runs out; runUntil,
 * run and the idle wait differ in the condition they hand to it. Blocks run on the loop's own
 * thread, so the entry points that run them check the thread first.
 */
#include "Platform/Foundation/RunLoop.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/Foundation/Timer.hpp"

namespace foundation {

struct RunLoop::Impl {
    explicit Impl(bool main) : isMain(main), owner(std::this_thread::get_id()) {}

    const bool isMain;
    // The thread that built the loop. The main loop does not consult it, because main() may be
    // called first from another thread.
    const std::thread::id owner;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<UniqueFunction<void()>> blocks;
    // Changed without the lock; a waker takes the lock (to reach a waiter between its look
    // and its sleep) only when a waiter says it waits, which it says before it looks.
    std::atomic<std::uint64_t> wakeGeneration{0};
    std::atomic<int> waiters{0};
    bool stopRequested = false;
    int blockDepth = 0;  // touched on the loop's thread only
    std::vector<std::shared_ptr<Timer>> timers;

    bool onOwnerThread() const { return isMain ? Thread::isMainThread() : std::this_thread::get_id() == owner; }

    void perform(UniqueFunction<void()> block) {
        {
            std::lock_guard lock(mutex);
            blocks.push_back(std::move(block));
        }
        wake.notify_all();
    }

    void wakeUp() {
        // Background work ends with a wake-up, mostly while nothing waits.
        wakeGeneration.fetch_add(1);
        // The generation is raised before the waiters are counted, while serve counts itself
        // before it compares generations. Whichever comes second sees the other's change, so a
        // wake-up skipped here still ends the wait.
        if (waiters.load() == 0) return;
        { std::lock_guard lock(mutex); }
        wake.notify_all();
    }

    bool runOne() {
        UniqueFunction<void()> block;
        {
            std::lock_guard lock(mutex);
            if (blocks.empty()) return false;
            // The block leaves the queue before it runs, so a block that serves the loop again
            // cannot meet itself, and one that queues more work finds the mutex free.
            block = std::move(blocks.front());
            blocks.pop_front();
        }
        // A count and not a flag, since a block on a secondary loop may call runUntil and run
        // further blocks inside itself.
        ++blockDepth;
        block();
        block = nullptr;  // what the block held goes before the depth drops
        --blockDepth;
        return true;
    }

    // Runs blocks until `done` holds, checking it before each block and after
    // every wake-up; false when the real deadline passed first.
    bool serve(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            // Read before the condition is checked. If it is 7 here and a wake-up makes it 8 while
            // done() is returning false, the wait below sees the difference and does not sleep.
            const std::uint64_t generation = wakeGeneration.load();
            if (isMain) {
                Clock& clock = Clock::current();
                if (clock.isManual()) detail::fireDueDeadlines(clock.uptime());
            }
            if (done()) return true;
            // The deadline counts only in the wait below, so a timeout of 0 still runs what is
            // queued.
            if (runOne()) continue;
            std::unique_lock lock(mutex);
            waiters.fetch_add(1);
            bool woken = wake.wait_until(
                lock, deadline, [&] { return !blocks.empty() || wakeGeneration.load() != generation || stopRequested; });
            waiters.fetch_sub(1);
            if (!woken) {
                // The condition may lock this same mutex, as those of run and serveMainUntilIdle
                // do, so it must be free before the last check.
                lock.unlock();
                return done();
            }
        }
    }
};

RunLoop::RunLoop(bool isMain) : impl_(std::make_shared<Impl>(isMain)) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    // Never deleted, so code that still posts while the process exits finds a live loop.
    static auto* loop = new RunLoop(true);
    return *loop;
}

RunLoop& RunLoop::current() {
    if (Thread::isMainThread()) return main();
    // Ends with its thread; a delayed perform that falls due later finds its weak reference empty
    // and drops the block.
    thread_local std::unique_ptr<RunLoop> loop(new RunLoop(false));
    return *loop;
}

void RunLoop::perform(UniqueFunction<void()> block) { impl_->perform(std::move(block)); }

void RunLoop::performAfter(TimeInterval seconds, UniqueFunction<void()> block) {
    // No delay means no deadline: the block joins the queue at once, behind those already there.
    if (seconds <= 0) {
        perform(std::move(block));
        return;
    }
    std::weak_ptr<Impl> weak = impl_;
    detail::scheduleDeadline(
        Clock::current().uptime() + seconds,
        [weak, block = std::move(block)]() mutable {
            if (auto loop = weak.lock()) loop->perform(std::move(block));
        },
        "delayed perform");
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    if (timer) timer->scheduleOn(impl_);
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, TimeInterval realTimeout) {
    if (!impl_->onOwnerThread()) fatalError("RunLoop::runUntil off the run loop's thread");
    if (impl_->isMain && impl_->blockDepth > 0)
        fatalError("RunLoop::runUntil inside a main-queue block: the waiting block would hold up the main queue");
    // A negative timeout is raised to 0 and so gives a deadline of now.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max<TimeInterval>(0, realTimeout)));
    return impl_->serve(predicate, deadline);
}

std::size_t RunLoop::runOnce() {
    if (!impl_->onOwnerThread()) fatalError("RunLoop::runOnce off the run loop's thread");
    std::size_t count;
    {
        std::lock_guard lock(impl_->mutex);
        // The count is fixed before anything runs. With three blocks queued and the first adding a
        // fourth, three run and one stays. The run ends early if a block has itself drained the
        // queue.
        count = impl_->blocks.size();
    }
    std::size_t ran = 0;
    while (ran < count && impl_->runOne()) ++ran;
    return ran;
}

void RunLoop::run() {
    if (!impl_->onOwnerThread()) fatalError("RunLoop::run off the run loop's thread");
    {
        std::lock_guard lock(impl_->mutex);
        // Clears an earlier request, so a stop() made before run() begins does not end it.
        impl_->stopRequested = false;
    }
    auto& impl = *impl_;
    impl.serve(
        [&impl] {
            std::lock_guard lock(impl.mutex);
            return impl.stopRequested;
        },
        std::chrono::steady_clock::time_point::max());
}

void RunLoop::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the mutex that the waiter holds while it looks, so the request cannot slip in
        // between its look and its sleep. Blocks still queued stay queued.
        impl_->stopRequested = true;
    }
    impl_->wake.notify_all();
}

void RunLoop::wakeUp() { impl_->wakeUp(); }

std::size_t RunLoop::pendingCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->blocks.size();
}

bool RunLoop::isCurrent() const { return impl_->onOwnerThread(); }

// The thread is checked first because the depth is not synchronized and may be read on the loop's
// thread alone.
bool RunLoop::isRunningBlock() const { return impl_->onOwnerThread() && impl_->blockDepth > 0; }

namespace detail {

void runLoopPerform(const std::shared_ptr<RunLoop::Impl>& loop, UniqueFunction<void()> block) {
    loop->perform(std::move(block));
}

void runLoopRetainTimer(const std::shared_ptr<RunLoop::Impl>& loop, std::shared_ptr<Timer> timer) {
    std::lock_guard lock(loop->mutex);
    loop->timers.push_back(std::move(timer));
}

void runLoopReleaseTimer(const std::shared_ptr<RunLoop::Impl>& loop, const Timer* timer) {
    std::shared_ptr<Timer> released;  // may be the last reference: dropped after the lock
    std::lock_guard lock(loop->mutex);
    for (auto it = loop->timers.begin(); it != loop->timers.end(); ++it) {
        if (it->get() == timer) {
            released = std::move(*it);
            loop->timers.erase(it);
            break;
        }
    }
}

bool serveMainUntilIdle(TimeInterval realTimeout) {
    auto& impl = *RunLoop::main().impl();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(realTimeout));
    return impl.serve(
        [&impl] {
            {
                std::lock_guard lock(impl.mutex);
                if (!impl.blocks.empty()) return false;
            }
            if (backgroundOutstanding() != 0) return false;
            Clock& clock = Clock::current();
            // On a manual clock a due deadline is still work: at uptime 10, one set for 10 keeps
            // the loop going, while one set for 12 leaves it idle.
            if (clock.isManual()) {
                auto next = nextDeadline();
                if (next && *next <= clock.uptime()) return false;
            }
            return true;
        },
        deadline);
}

void requireMainOutsideBlock(const char* what) {
    if (!Thread::isMainThread()) fatalError(std::string(what) + " off the main thread");
    if (RunLoop::main().impl()->blockDepth > 0)
        fatalError(std::string(what) + " inside a main-queue block: the waiting block would hold up the main queue");
}

}  // namespace detail

}  // namespace foundation
