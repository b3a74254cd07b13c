#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Timer.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;

TEST(Timer, RepeatingTimerFiresOnEachIntervalOfTheManualClock) {
    auto& clock = quelmo::test::useManualClock();
    const TimeInterval start = clock.uptime();
    std::vector<TimeInterval> fireTimes;
    auto timer = Timer::scheduledTimer(1.5, true, [&](Timer&) { fireTimes.push_back(clock.uptime() - start); });
    timer->setTolerance(0.15);
    EXPECT_EQ(timer->fireDate(), clock.now().addingTimeInterval(1.5));
    clock.advance(1.4);
    EXPECT_TRUE(fireTimes.empty());
    clock.advance(3.2);  // to 4.6
    EXPECT_EQ(fireTimes, (std::vector<TimeInterval>{1.5, 3.0, 4.5}));
    EXPECT_EQ(timer->tolerance(), 0.15);
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    clock.advance(10);
    EXPECT_EQ(fireTimes.size(), 3u);
    EXPECT_FALSE(timer->isValid());
}

TEST(Timer, InvalidatingInsideItsBlockStopsItAndReleasesTheBlock) {
    auto& clock = quelmo::test::useManualClock();
    int fired = 0;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> weakHeld = held;
    std::weak_ptr<Timer> weakTimer;
    {
        auto timer = Timer::scheduledTimer(1, true, [&fired, held](Timer& t) {
            if (++fired == 2) t.invalidate();
        });
        weakTimer = timer;
    }
    held.reset();
    clock.advance(5);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(weakHeld.expired());
    EXPECT_TRUE(weakTimer.expired());  // the run loop lets go of an invalid timer
}

TEST(Timer, OneShotTimerFiresOnceAndUnscheduledTimerNever) {
    auto& clock = quelmo::test::useManualClock();
    int oneShot = 0, unscheduled = 0;
    auto timer = Timer::scheduledTimer(2, false, [&](Timer&) { ++oneShot; });
    auto plain = Timer::create(1, true, [&](Timer&) { ++unscheduled; });
    clock.advance(10);
    EXPECT_EQ(oneShot, 1);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(unscheduled, 0);
    EXPECT_TRUE(plain->isValid());
    plain->fire();
    EXPECT_EQ(unscheduled, 1);
    plain->invalidate();
}

TEST(Timer, TimerScheduledLaterCountsItsIntervalFromCreation) {
    auto& clock = quelmo::test::useManualClock();
    const TimeInterval start = clock.uptime();
    std::vector<TimeInterval> times;
    auto timer = Timer::create(3, false, [&](Timer&) { times.push_back(clock.uptime() - start); });
    clock.advance(1);
    RunLoop::main().addTimer(timer);
    clock.advance(5);
    EXPECT_EQ(times, (std::vector<TimeInterval>{3}));
}

TEST(RunLoop, PerformAfterRunsOnTheMainThreadAtItsDeadline) {
    auto& clock = quelmo::test::useManualClock();
    std::vector<int> order;
    RunLoop::main().performAfter(1, [&] { order.push_back(2); });
    RunLoop::main().perform([&] { order.push_back(1); });
    clock.advance(0);
    EXPECT_EQ(order, (std::vector<int>{1}));
    clock.advance(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ManualClock, AdvanceServesMainForBackgroundWorkDueAtEachDeadline) {
    auto& clock = quelmo::test::useManualClock();
    const Date startDate = clock.now();
    std::vector<std::string> log;
    // A background block due at 1 s that syncs to main, then queues more at once.
    DispatchQueue::global()->asyncAfter(1, [&] {
        DispatchQueue::main()->sync([&] { log.push_back("sync at " + std::to_string(int(clock.uptime()))); });
        DispatchQueue::main()->async([&] { log.push_back("follow-up"); });
    });
    DispatchQueue::main()->asyncAfter(2, [&] { log.push_back("main at 2"); });
    clock.advance(3);
    EXPECT_EQ(log, (std::vector<std::string>{"sync at 1", "follow-up", "main at 2"}));
    EXPECT_EQ(clock.now(), startDate.addingTimeInterval(3));
    EXPECT_EQ(Date::now(), clock.now());
    EXPECT_DOUBLE_EQ(startDate.addingTimeInterval(5).timeIntervalSinceNow(), 2);
}

TEST(ManualClock, RunUntilWaitsForBackgroundWorkWithoutMovingTime) {
    auto& clock = quelmo::test::useManualClock();
    const TimeInterval before = clock.uptime();
    std::atomic<bool> done{false};
    DispatchQueue::global()->async([&] { done = true; });
    EXPECT_TRUE(clock.runUntil([&] { return done.load(); }, 10));
    EXPECT_EQ(clock.uptime(), before);
    EXPECT_FALSE(clock.runUntil([] { return false; }, 0.01));
}

TEST(RunLoopDeathTest, WaitingInsideAMainQueueBlockIsFatal) {
    EXPECT_DEATH(
        {
            DispatchQueue::main()->async([] { RunLoop::main().runUntil([] { return true; }, 1); });
            RunLoop::main().runOnce();
        },
        "inside a main-queue block");
}

TEST(ClockDeathTest, InstallingAClockAfterItWasReadIsFatal) {
    EXPECT_DEATH(
        {
            (void)Date::now();
            quelmo::test::useManualClock();
        },
        "after the clock was read");
}

TEST(Clock, SystemClockReadsRealTime) {
    Date before = Date::withTimeIntervalSince1970(1700000000);
    EXPECT_GT(Date::now(), before);
    TimeInterval a = Clock::current().uptime();
    EXPECT_GE(Clock::current().uptime(), a);
    EXPECT_FALSE(Clock::current().isManual());
}
