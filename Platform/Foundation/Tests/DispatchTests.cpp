/*
 * Exercises queues, groups, the run-once guard, the table of deadlines, the main-thread checks and
 * the draining of outstanding work. Test bodies run on the main thread, so work sent to the main
 * queue proceeds only while the body serves it, usually through runMainUntil, which does so until
 * its condition holds. Blocks capture the body's locals by reference, so a test waits for a
 * counter or flag that the blocks set last before it reads results or returns. Delayed work is
 * driven by a manual clock that moves only through advance. drainPlatformQueues closes several
 * tests: an empty string means nothing was left waiting, other text describes what was.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Wait.hpp"

using namespace foundation;

namespace {
using quelmo::test::runMainUntil;
}  // namespace

TEST(DispatchQueue, SerialQueueRunsBlocksOneAtATimeInSubmissionOrder) {
    auto queue = DispatchQueue::serial("test.fifo");
    constexpr int kBlocks = 500;
    std::mutex mutex;
    std::vector<int> order;
    // Counts the blocks that are between their first and last step. fetch_add returns the value
    // from before the addition, so anything but 0 means another block was inside at that moment.
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> done{0};
    for (int i = 0; i < kBlocks; ++i) {
        queue->async([&, i] {
            if (inFlight.fetch_add(1) != 0) overlapped = true;
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            inFlight.fetch_sub(1);
            // Raised last, after the push and the decrement, so once it reaches 500 no block will
            // touch the captured locals again and the body may go on to read them.
            done.fetch_add(1);
        });
    }
    ASSERT_TRUE(runMainUntil([&] { return done.load() == kBlocks; }));
    EXPECT_FALSE(overlapped.load());
    std::vector<int> expected(kBlocks);
    for (int i = 0; i < kBlocks; ++i) expected[i] = i;
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, expected);
}

TEST(DispatchQueue, BarrierRunsAloneAndReadsAfterItSeeItsWrite) {
    auto queue = DispatchQueue::concurrent("test.barrier");
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<bool> violated{false};
    std::atomic<int> finished{0};
    // A plain int on purpose: nothing but the barrier keeps writes apart from reads and from each
    // other, so a barrier that overlapped other blocks would show up in the counts below.
    int value = 0;  // written only in barriers
    std::vector<std::thread> submitters;
    constexpr int kThreads = 4, kRounds = 60;
    for (int t = 0; t < kThreads; ++t) {
        submitters.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                queue->asyncBarrier([&] {
                    // The writer announces itself before it looks for readers, and a reader does
                    // the same before it looks for writers. Whichever of two overlapping blocks
                    // comes second therefore sees the first.
                    if (writers.fetch_add(1) != 0 || readers.load() != 0) violated = true;
                    ++value;
                    writers.fetch_sub(1);
                    finished.fetch_add(1);
                });
                // Submitted after the write from this thread: it sees at least that write.
                int seenAtLeast = r + 1;
                // Other threads' barriers may have raised the value further, so the check is a
                // lower bound: in round r = 0 a read must find at least 1, in round 59 at least
                // 60. The bound is captured by value because the local is gone after this pass of
                // the loop.
                queue->async([&, seenAtLeast] {
                    readers.fetch_add(1);
                    if (writers.load() != 0) violated = true;
                    if (value < seenAtLeast) violated = true;
                    readers.fetch_sub(1);
                    finished.fetch_add(1);
                });
            }
        });
    }
    // The joins make sure that everything has been submitted; the blocks may still be running.
    // Each round adds one barrier and one read, so the wait is for 4 * 60 * 2 = 480 blocks, and
    // the value must end at 4 * 60 = 240.
    for (auto& t : submitters) t.join();
    ASSERT_TRUE(runMainUntil([&] { return finished.load() == kThreads * kRounds * 2; }));
    EXPECT_FALSE(violated.load());
    EXPECT_EQ(queue->syncValue([&] { return value; }), kThreads * kRounds);
}

TEST(DispatchQueue, SyncReturnsAfterEarlierAsyncBlocksOnTheCallingThread) {
    auto queue = DispatchQueue::serial("test.sync");
    // Needs no lock: the serial queue finishes the async block before the sync block starts, and
    // the body reads the vector only after the sync has returned.
    std::vector<int> order;
    queue->async([&] { order.push_back(1); });
    std::thread::id ranOn;
    int result = queue->syncValue([&] {
        order.push_back(2);
        ranOn = std::this_thread::get_id();
        EXPECT_TRUE(queue->isCurrent());
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The sync block ran on the calling thread and not on a pool thread. The queue counts as
    // current by the block being run, not by the thread, which is why isCurrent is true inside and
    // false again here.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchQueue, BackgroundBlockSyncsToMainWhileMainIsServed) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> backgroundResumed{false};
    DispatchQueue::global()->async([&] {
        EXPECT_FALSE(Thread::isMainThread());
        // Blocks the pool thread until the main thread has run the inner block. The body must
        // therefore serve the main queue while it waits; joining or sleeping here instead would
        // leave both sides waiting for each other.
        DispatchQueue::main()->sync([&] { ranOnMain = Thread::isMainThread() && DispatchQueue::main()->isCurrent(); });
        backgroundResumed = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return backgroundResumed.load(); }));
    EXPECT_TRUE(ranOnMain.load());
}

TEST(DispatchQueue, SyncOntoMainFromMainRunsInline) {
    // A plain bool is enough, because the block has already run on this same thread when sync
    // returns. The main queue accepts this from its own thread, whereas a serial queue synced from
    // its own block ends the process, as a later test shows.
    bool ran = false;
    DispatchQueue::main()->sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(DispatchQueue, NestedSyncsAcrossQueuesNeedNoFreePoolThread) {
    // More nested syncs than any pool has threads: each runs on the caller's thread.
    std::vector<std::shared_ptr<DispatchQueue>> queues;
    for (int i = 0; i < 64; ++i) queues.push_back(DispatchQueue::serial("test.nested." + std::to_string(i)));
    // Each level holds queue i while it syncs onto queue i + 1, and adds 1 on the way back. The
    // call with i = 64 returns 0, so the outermost one gives 64, and at the deepest point all 64
    // queues are held at once.
    std::function<int(std::size_t)> descend = [&](std::size_t i) -> int {
        if (i == queues.size()) return 0;
        return queues[i]->syncValue([&] { return 1 + descend(i + 1); });
    };
    // Starts at -1 so that the wait can tell "not finished" from any real result, which is 0 or
    // more.
    std::atomic<int> depth{-1};
    DispatchQueue::global()->async([&] { depth = descend(0); });
    ASSERT_TRUE(runMainUntil([&] { return depth.load() >= 0; }));
    EXPECT_EQ(depth.load(), 64);
}

TEST(DispatchQueueDeathTest, SyncOntoTheCurrentSerialQueueIsFatal) {
    // GoogleTest runs the statement in a child process, so the fatal exit leaves this process
    // alone. The outer sync makes the queue current; the inner one would have to wait for the very
    // block that it is called from.
    EXPECT_DEATH(
        {
            auto queue = DispatchQueue::serial("test.self");
            queue->sync([&] { queue->sync([] {}); });
        },
        "would deadlock");
}

TEST(DispatchQueue, QueueSpecificValuesTellWhichQueueRuns) {
    // Static storage lets the lambdas below name the key without capturing it.
    static DispatchSpecificKey<std::string> key;
    auto a = DispatchQueue::serial("test.a");
    auto b = DispatchQueue::serial("test.b");
    a->setSpecific(key, std::optional<std::string>("a"));
    EXPECT_EQ(a->syncValue([] { return DispatchQueue::currentSpecific(key); }), std::optional<std::string>("a"));
    EXPECT_EQ(b->syncValue([] { return DispatchQueue::currentSpecific(key); }), std::nullopt);
    // A sync from a into b runs as b.
    EXPECT_EQ(a->syncValue([&] { return b->syncValue([] { return DispatchQueue::currentSpecific(key); }); }),
              std::nullopt);
    EXPECT_EQ(DispatchQueue::currentSpecific(key), std::nullopt);
    EXPECT_EQ(a->syncValue([] { return DispatchQueue::current()->label(); }), "test.a");
    // Outside any block, the main thread counts as running on the main queue.
    EXPECT_EQ(DispatchQueue::current(), DispatchQueue::main());
}

TEST(DispatchQueue, AsyncAfterWaitsForTheClockAndCancelledItemsAreWithdrawn) {
    auto& clock = quelmo::test::useManualClock();
    std::vector<std::string> fired;
    // Scheduled out of time order, so that the order of firing can come only from the deadlines
    // and not from the order of the calls.
    DispatchQueue::main()->asyncAfter(2, [&] { fired.push_back("two"); });
    DispatchQueue::main()->asyncAfter(1, [&] { fired.push_back("one"); });
    auto cancelled = DispatchWorkItem::create([&] { fired.push_back("cancelled"); });
    DispatchQueue::main()->asyncAfter(1.5, cancelled);
    // Stops just short of the first deadline. The item due at 1.5 is cancelled while the time is
    // 0.999, the next step reaches 1 and fires "one", and the last reaches 2, passing 1.5 on the
    // way without the cancelled block running.
    clock.advance(0.999);
    EXPECT_TRUE(fired.empty());
    cancelled->cancel();
    clock.advance(0.001);
    EXPECT_EQ(fired, (std::vector<std::string>{"one"}));
    clock.advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"one", "two"}));
    // The report is empty, so the cancelled item no longer counts as waiting work.
    EXPECT_EQ(drainPlatformQueues(1), "");
}

TEST(DispatchQueue, ConcurrentPerformCallsEachIndexOnceAndReturnsAfterTheLastCall) {
    // One iteration leaves nothing to share out, 3 leaves a little and 200 a lot. The slow indices
    // are 0 in the first case, 1 and 2 in the second, and 198 and 199 in the third.
    for (const std::size_t iterations : {std::size_t{1}, std::size_t{3}, std::size_t{200}}) {
        std::vector<std::atomic<int>> calls(iterations);
        std::atomic<std::size_t> finished{0};
        DispatchQueue::concurrentPerform(iterations, [&](std::size_t i) {
            // The last indices are slow, so they may still run on a helper when the caller runs out.
            if (i + 2 >= iterations) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            calls[i].fetch_add(1);
            finished.fetch_add(1);
        });
        // Read directly after the return with no further waiting: a call that came back while a
        // helper still slept would show too low a count.
        EXPECT_EQ(finished.load(), iterations);
        for (std::size_t i = 0; i < iterations; ++i) EXPECT_EQ(calls[i].load(), 1) << "index " << i;
    }
    EXPECT_EQ(drainPlatformQueues(30), "");
}

TEST(DispatchQueue, ConcurrentPerformRunsIndicesOnSeveralThreadsAtOnce) {
    // hardware_concurrency may also return 0 when the number is unknown, and the test is skipped
    // then too.
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
    // Each of the first two calls waits for the other: they can only both end if two threads run them.
    std::mutex mutex;
    std::condition_variable entered;
    // Guarded by the mutex and never lowered, so the condition stays true for a call that wakes
    // late.
    int inside = 0;
    std::vector<std::thread::id> threads(2);
    DispatchQueue::concurrentPerform(2, [&](std::size_t i) {
        std::unique_lock lock(mutex);
        threads[i] = std::this_thread::get_id();
        ++inside;
        entered.notify_all();
        // Waiting gives up the lock, which lets the other call in to raise the count. The time
        // limit turns a run on a single thread into a failed expectation rather than a hang.
        EXPECT_TRUE(entered.wait_for(lock, std::chrono::seconds(60), [&] { return inside == 2; }));
    });
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_EQ(drainPlatformQueues(30), "");
}

TEST(DispatchQueue, ConcurrentPerformNeverWaitsForAHelperToStart) {
    // Every thread of the caller's pool is held, so no helper can start before the caller is done.
    const std::size_t poolThreads = std::max(4u, std::thread::hardware_concurrency());
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t held = 0;
    bool release = false;
    const auto& pool = DispatchQueue::global(DispatchQueue::main()->qualityOfService());
    // Some of the pool's threads are idle first: the blocks beyond them must still get threads of their own.
    std::atomic<int> warm{0};
    for (int i = 0; i < 3; ++i) pool->async([&] { warm.fetch_add(1); });
    ASSERT_TRUE(runMainUntil([&] { return warm.load() == 3; }));
    EXPECT_EQ(drainPlatformQueues(30), "");
    for (std::size_t i = 0; i < poolThreads; ++i) {
        pool->async([&] {
            std::unique_lock lock(mutex);
            ++held;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock lock(mutex);
        // The parallel call may start only when every thread is known to be held; otherwise a
        // block still waiting for its thread would leave room for a helper.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return held == poolThreads; }));
    }
    // Each index writes its own slot, so no lock is needed. A default id equals that of no running
    // thread, so an index that was skipped fails the comparison as well.
    std::vector<std::thread::id> threads(16);
    DispatchQueue::concurrentPerform(threads.size(), [&](std::size_t i) { threads[i] = std::this_thread::get_id(); });
    for (const auto& thread : threads) EXPECT_EQ(thread, std::this_thread::get_id());
    {
        std::lock_guard lock(mutex);
        // Changed under the mutex, so that a holder cannot test the flag, miss the notification
        // and then go to sleep for good.
        release = true;
    }
    changed.notify_all();
    // The helpers start now, find nothing left to take and end.
    EXPECT_EQ(drainPlatformQueues(30), "");
}

TEST(DispatchGroup, NotifyRunsOnItsQueueAfterTheLastLeave) {
    auto group = DispatchGroup::create();
    std::atomic<int> left{0};
    std::atomic<bool> notified{false};
    std::atomic<bool> notifiedEarly{false};
    std::atomic<bool> onMain{false};
    constexpr int kMembers = 5;
    // All entries are made before notify and before any leave. Entering inside the blocks would
    // let the group become empty between two members and notify early.
    for (int i = 0; i < kMembers; ++i) group->enter();
    group->notify(DispatchQueue::main(), [&] {
        if (left.load() != kMembers) notifiedEarly = true;
        onMain = Thread::isMainThread();
        notified = true;
    });
    for (int i = 0; i < kMembers; ++i) {
        // The block takes its own copy of the group handle. It raises the count before it leaves,
        // so the notification that follows the last leave must see all 5.
        DispatchQueue::global(QualityOfService::utility)->async([&, group] {
            left.fetch_add(1);
            group->leave();
        });
    }
    ASSERT_TRUE(runMainUntil([&] { return notified.load(); }));
    EXPECT_FALSE(notifiedEarly.load());
    EXPECT_TRUE(onMain.load());
    EXPECT_TRUE(group->wait(0));
}

TEST(DispatchGroup, NotifyWithNothingEnteredRunsAtOnceAndWaitTimesOut) {
    auto group = DispatchGroup::create();
    bool notified = false;
    group->notify(DispatchQueue::main(), [&] { notified = true; });
    ASSERT_TRUE(runMainUntil([&] { return notified; }));
    group->enter();
    // One enter is still open, so the wait runs out and returns false; once the matching leave is
    // made, even a wait of 0 succeeds.
    EXPECT_FALSE(group->wait(0.01));
    group->leave();
    EXPECT_TRUE(group->wait(0));
}

TEST(DispatchOnce, RunsTheBlockOnceAcrossThreads) {
    DispatchOnce once;
    std::atomic<int> runs{0};
    // Counts the callers that got past the guard, whether or not they ran the block: 8 must pass,
    // and only one may have run it.
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i) {
        DispatchQueue::global()->async([&] {
            once([&] { runs.fetch_add(1); });
            done.fetch_add(1);
        });
    }
    ASSERT_TRUE(runMainUntil([&] { return done.load() == 8; }));
    EXPECT_EQ(runs.load(), 1);
}

// Deadlines fire in deadline order, the earlier scheduled first among equal ones; an id
// withdrawn or fired stays dead once its place serves a later deadline, and withdrawn ones
// neither fire nor count, however many pile up behind a live one.
TEST(Deadlines, FireInOrderAndWithdrawnOrFiredIdsStayDead) {
    quelmo::test::useManualClock();
    // Far ahead of the clock, so nothing falls due by itself; the test decides what is due by the
    // time it hands to fireDueDeadlines.
    const TimeInterval base = Clock::current().uptime() + 1000;
    std::vector<std::string> fired;
    auto schedule = [&](TimeInterval at, std::string name) {
        // The name is copied into the block, as the parameter is gone by the time the deadline
        // fires. It also serves as the text shown for pending deadlines.
        return detail::scheduleDeadline(base + at, [&fired, name] { fired.push_back(name); }, name);
    };
    auto late = schedule(5, "late");
    auto firstTie = schedule(2, "tie 1");
    auto withdrawn = schedule(1, "withdrawn");
    auto secondTie = schedule(2, "tie 2");
    EXPECT_TRUE(detail::cancelDeadline(withdrawn));
    EXPECT_FALSE(detail::cancelDeadline(withdrawn));
    // Many time-outs armed and withdrawn before they are due, as requests make them.
    for (int i = 0; i < 500; ++i) EXPECT_TRUE(detail::cancelDeadline(schedule(60 + i, "request")));
    auto reused = schedule(3, "reused");  // takes a place a withdrawn one left
    // The old id must not match the newer deadline that may now occupy the same place; otherwise a
    // late cancel would withdraw somebody else's work.
    EXPECT_FALSE(detail::cancelDeadline(withdrawn));
    EXPECT_EQ(detail::pendingDeadlineCount(), 4u);
    EXPECT_EQ(detail::nextDeadline(), base + 2);
    EXPECT_EQ(detail::pendingDeadlinesDescription(),
              "tie 1 at uptime " + std::to_string(base + 2) + ", tie 2 at uptime " + std::to_string(base + 2) +
                  ", reused at uptime " + std::to_string(base + 3) + ", late at uptime " + std::to_string(base + 5));

    // The withdrawn deadline would have been due at base + 1, so a count of 0 shows that it is
    // skipped. The next call includes its own limit: the two ties at 2 and "reused" at exactly 3
    // make 3.
    EXPECT_EQ(detail::fireDueDeadlines(base + 1.5), 0u);
    EXPECT_EQ(detail::fireDueDeadlines(base + 3), 3u);
    EXPECT_EQ(fired, (std::vector<std::string>{"tie 1", "tie 2", "reused"}));
    for (auto id : {firstTie, secondTie, reused}) EXPECT_FALSE(detail::cancelDeadline(id));
    // Scheduled long after "late" but due before it, at 4 against 5, so it must also fire before
    // it.
    auto after = schedule(4, "after");
    EXPECT_FALSE(detail::cancelDeadline(firstTie));
    EXPECT_EQ(detail::fireDueDeadlines(base + 10), 2u);
    EXPECT_EQ(fired, (std::vector<std::string>{"tie 1", "tie 2", "reused", "after", "late"}));
    EXPECT_FALSE(detail::cancelDeadline(late));
    EXPECT_FALSE(detail::cancelDeadline(after));
    EXPECT_EQ(detail::pendingDeadlineCount(), 0u);
    EXPECT_EQ(detail::nextDeadline(), std::nullopt);
}

TEST(Thread, TheFirstThreadIsTheMainThread) {
    EXPECT_TRUE(Thread::isMainThread());
    bool other = true;
    std::thread([&] { other = Thread::isMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(Quiescence, ReportsWorkStillWaiting) {
    auto& clock = quelmo::test::useManualClock();
    DispatchQueue::main()->asyncAfter(5, [] {});
    // The clock stands still during the drain, so the delayed block cannot come due and has to be
    // reported, with the kind of wait and the queue.
    EXPECT_NE(drainPlatformQueues(1).find("asyncAfter on main-thread"), std::string::npos);
    clock.advance(5);
    EXPECT_EQ(drainPlatformQueues(1), "");
}

// An exchange whose end queues work that starts another (a retry after a failure) is waited
// for as well: nothing is reported once no exchange is under way any more.
TEST(Quiescence, WaitsForAnExchangeThatTheEndOfAnotherStarts) {
    quelmo::test::useManualClock();
    // An exchange as a transport runs one: its time-out registered; 30 ms later the answer
    // withdraws it and queues the completion, and the main loop hears of it.
    auto exchange = [](auto completion) {
        // While this is registered it counts as waiting work, which is how a drain can tell that
        // an exchange is under way. The manual clock never reaches it.
        auto id = detail::scheduleDeadline(
            Clock::current().uptime() + 20, [] {}, "exchange time-out");
        std::thread([id, completion] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            detail::cancelDeadline(id);
            DispatchQueue::global()->async(completion);
            // Comes after the completion is queued, so that the main loop, once woken, can find
            // the new work.
            RunLoop::main().wakeUp();
        }).detach();
    };
    std::atomic<bool> retried{false};
    // For about 10 ms the running completion is the only sign of the second exchange, which has
    // not registered its time-out yet. The drain has to last through roughly 30 + 10 + 30 ms in
    // all, well within its limit.
    exchange([exchange, &retried] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        exchange([&retried] { retried = true; });
    });
    EXPECT_EQ(drainPlatformQueues(5), "");
    EXPECT_TRUE(retried.load());
}

TEST(MainThreadCheck, TheFirstThreadIsMainAnotherIsNotAndAForkedChildsOnlyThreadIs) {
    EXPECT_TRUE(isMainThread());
    bool workerIsMain = true;
    // Not the status of a normal exit, so WIFEXITED fails below if waitpid never filled it in.
    int childStatus = -1;
    std::thread worker([&] {
        workerIsMain = isMainThread();
        // The child's one thread is the worker, which the parent answered "no" for.
        pid_t child = ::fork();
        // _exit ends the child without running the test program's exit handlers a second time. The
        // answer travels back in the exit status: 0 for "main", 3 for "not main".
        if (child == 0) ::_exit(isMainThread() ? 0 : 3);
        ::waitpid(child, &childStatus, 0);
    });
    worker.join();
    EXPECT_FALSE(workerIsMain);
    ASSERT_TRUE(WIFEXITED(childStatus));
    EXPECT_EQ(WEXITSTATUS(childStatus), 0) << "a forked child's only thread kept its parent's answer";
    EXPECT_TRUE(isMainThread());
}

TEST(MainThreadCheckDeathTest, ACallOffTheMainThreadIsFatalAndNamesTheCaller) {
    // On the main thread the check simply returns. Off it, the whole child process of the death
    // test ends, although the call was made on a worker.
    dispatchPreconditionOnMain("Probe.onMain");
    EXPECT_DEATH(
        {
            std::thread worker([] { dispatchPreconditionOnMain("Probe.offMain"); });
            worker.join();
        },
        "Probe.offMain must run on the main thread");
}
