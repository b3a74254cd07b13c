#pragma once
// Run loops. The main run loop belongs to the main thread and serves the main
// queue, the timers scheduled on it and delayed performs; other threads get a
// run loop of their own on first use, which serves them only while that thread
// runs it.
//
// Everything a run loop serves arrives as a block in one FIFO: main-queue
// blocks, timer firings (posted when their deadline passes) and performs.

#include <cstddef>
#include <functional>
#include <memory>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"

namespace foundation {

class Timer;

class RunLoop {
public:
    static RunLoop& main();
    /// The calling thread's run loop (the main run loop on the main thread).
    static RunLoop& current();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    /// Queues `block` to run on this loop's thread and wakes the loop. Any thread.
    void perform(UniqueFunction<void()> block);
    /// Queues `block` after `seconds` of clock uptime (delayed perform).
    void performAfter(TimeInterval seconds, UniqueFunction<void()> block);
    /// Schedules `timer` on this loop; the loop keeps it until it is invalidated
    /// (a one-shot timer invalidates itself after firing). A timer is scheduled
    /// on one loop at most; adding it again or adding an invalid timer does nothing.
    void addTimer(const std::shared_ptr<Timer>& timer);

    /// Runs blocks until `predicate` holds or `realTimeout` seconds of real time
    /// pass; returns the predicate's last value. The predicate is checked before
    /// the first block, after each block, and whenever the loop is woken: by a new
    /// block, by any background queue finishing a block, or by wakeUp(). Between
    /// those it sleeps on a condition variable. Must be called on this loop's
    /// thread; on the main thread, fatal inside a main-queue block.
    bool runUntil(const std::function<bool()>& predicate, TimeInterval realTimeout = 10);
    /// Runs the blocks queued now (not those they queue); returns how many ran.
    std::size_t runOnce();
    /// Runs until stop() is called (from any thread, or from a block).
    void run();
    void stop();
    /// Wakes a waiting runUntil so it checks its predicate again. Any thread.
    void wakeUp();

    /// Blocks queued and not yet run.
    std::size_t pendingCount() const;
    /// True on this loop's thread.
    bool isCurrent() const;
    /// True while this loop runs a block (nested loops count from the outermost).
    bool isRunningBlock() const;

    struct Impl;
    ~RunLoop();
    const std::shared_ptr<Impl>& impl() const { return impl_; }

private:
    explicit RunLoop(bool isMain);
    std::shared_ptr<Impl> impl_;
};

namespace detail {
// Used by timers, which hold their run loop weakly.
void runLoopPerform(const std::shared_ptr<RunLoop::Impl>& loop, UniqueFunction<void()> block);
void runLoopRetainTimer(const std::shared_ptr<RunLoop::Impl>& loop, std::shared_ptr<Timer> timer);
void runLoopReleaseTimer(const std::shared_ptr<RunLoop::Impl>& loop, const Timer* timer);
/// Serves the main run loop until the main queue, the background queues and the
/// due deadlines are idle; false when `realTimeout` passed first. Main thread only.
bool serveMainUntilIdle(TimeInterval realTimeout);
/// Fatal off the main thread or inside a block of the main run loop.
void requireMainOutsideBlock(const char* what);
}  // namespace detail

}  // namespace foundation
