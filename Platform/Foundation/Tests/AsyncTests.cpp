/*
 * Exercises completions, stop callbacks, tasks and serial actors with real threads. The completion
 * tests go through fetchNumber, whose work parks on a global queue until a Gate opens or a stop
 * arrives, then completes on the main queue. Tests hold the gate closed to act while work is
 * surely unfinished, and run the main loop with runMainUntil, since main-queue completions need
 * that loop to turn. Results delivered on the main queue are read on the main thread without a
 * lock; values written on other threads are read after an atomic flag or a join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "TestSupport/Wait.hpp"

using namespace foundation;

namespace {
using quelmo::test::runMainUntil;

// Holds work back until it is opened.
struct Gate {
    // Guards open and waiting, and also the stopped flag that lives on fetchNumber's worker stack.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool waiting = false;  // work is parked at the gate
    bool isWaiting() {
        std::lock_guard lock(mutex);
        return waiting;
    }
    void openIt() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

// A stand-in for an asynchronous operation as the libraries write them: it
// completes on the main queue, with a cancellation error when stopped.
void fetchNumber(std::stop_token stop, std::shared_ptr<Gate> gate, Completion<int> completion) {
    // Wrapped before the work is queued, so the two cancellation exits and the success exit alike
    // deliver on the main queue.
    auto done = completionOn(DispatchQueue::main(), std::move(completion));
    DispatchQueue::global()->async([stop, gate, done = std::move(done)]() mutable {
        if (stop.stop_requested()) return done(cancellationError());
        bool stopped = false;
        {
            // The callback only sets a flag and wakes the waiting work.
            StopCallback onStop(stop, [&] {
                {
                    // Setting the flag under the gate's mutex closes the gap between the waiter's
                    // test and its sleep, in which a wake-up would be lost.
                    std::lock_guard lock(gate->mutex);
                    stopped = true;
                }
                gate->changed.notify_all();
            });
            // Locked only after onStop exists: a stop already requested runs the callback in its
            // constructor, which takes this same non-recursive mutex and would deadlock. Declared
            // later, the lock is also released before onStop is destroyed.
            std::unique_lock lock(gate->mutex);
            gate->waiting = true;
            // Wakes the main loop so a test pumping it until isWaiting() looks again.
            RunLoop::main().wakeUp();
            gate->changed.wait(lock, [&] { return gate->open || stopped; });
            gate->waiting = false;
        }
        if (stopped) return done(cancellationError());
        done(7);
    });
}
}  // namespace

TEST(Completion, RunsOnItsDocumentedQueue) {
    std::optional<Result<int>> result;
    bool onMain = false;
    auto release = std::make_shared<Gate>();
    release->openIt();
    std::stop_source source;
    fetchNumber(source.get_token(), release, [&](Result<int> r) {
        onMain = Thread::isMainThread();
        result = std::move(r);
    });
    ASSERT_TRUE(runMainUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(result->value(), 7);
}

TEST(Completion, StopBeforeDuringAndAfterTheWork) {
    auto release = std::make_shared<Gate>();
    // Before: the work sees the stop at once and does nothing else.
    {
        std::stop_source source;
        source.request_stop();
        std::optional<Result<int>> result;
        fetchNumber(source.get_token(), release, [&](Result<int> r) { result = std::move(r); });
        ASSERT_TRUE(runMainUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(isCancellationError(result->error()));
    }
    // During: the stop reaches the waiting work through its callback.
    {
        std::stop_source source;
        std::optional<Result<int>> result;
        fetchNumber(source.get_token(), release, [&](Result<int> r) { result = std::move(r); });
        // Only once the work is parked must the stop come through the callback and not the early
        // check. The case above returned before touching the gate, so true here comes from this
        // call.
        ASSERT_TRUE(runMainUntil([&] { return release->isWaiting(); }));
        source.request_stop();
        ASSERT_TRUE(runMainUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(isCancellationError(result->error()));
    }
    // After: a stop once the result is in changes nothing.
    {
        release->openIt();
        std::stop_source source;
        std::optional<Result<int>> result;
        int calls = 0;
        fetchNumber(source.get_token(), release, [&](Result<int> r) {
            ++calls;
            result = std::move(r);
        });
        ASSERT_TRUE(runMainUntil([&] { return result.has_value(); }));
        source.request_stop();
        // One more turn lets a wrongly queued second completion run before the count is checked.
        RunLoop::main().runOnce();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result->value(), 7);
    }
}

TEST(StopCallback, RunsAtOnceWhenAlreadyStoppedAndOnTheStoppingThreadOtherwise) {
    std::stop_source stopped;
    stopped.request_stop();
    std::thread::id ranOn;
    StopCallback immediate(stopped.get_token(), [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    std::stop_source later;
    std::atomic<bool> ran{false};
    std::thread::id stopper;
    // Registered before the thread starts, so request_stop() in t runs it there. The join makes
    // the plain thread ids readable here.
    StopCallback pending(later.get_token(), [&] {
        ranOn = std::this_thread::get_id();
        ran = true;
    });
    std::thread t([&] {
        stopper = std::this_thread::get_id();
        later.request_stop();
    });
    t.join();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(ranOn, stopper);

    std::stop_source reset;
    bool called = false;
    StopCallback dropped(reset.get_token(), [&] { called = true; });
    dropped.reset();
    reset.request_stop();
    EXPECT_FALSE(called);
}

TEST(CompletionDeathTest, CallingTwiceOrDroppingUncalledIsAProgrammingError) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks report only in builds with assertions";
#endif
    EXPECT_DEATH(
        {
            Completion<int> c([](Result<int>) {});
            c(1);
            c(2);
        },
        "called more than once");
    EXPECT_DEATH({ Completion<int> c([](Result<int>) {}, "fetch completion"); }, "fetch completion destroyed");
    EXPECT_DEATH(
        {
            Continuation<int> k("data(for:)", Completion<int>([](Result<int>) {}));
            k.resumeReturning(1);
            k.resumeReturning(2);
        },
        "\"data\\(for:\\)\" resumed more than once");
}

TEST(Task, DeliversItsResultOnceToEveryAwaiter) {
    auto release = std::make_shared<Gate>();
    // The inner call gets an empty token, so only the gate can end it; that keeps the task
    // unfinished while both awaiters register.
    auto task = Task<int>::start(
        [release](std::stop_token, Completion<int> done) { fetchNumber({}, release, std::move(done)); });
    std::vector<int> seen;
    bool onMain = false;
    task->onResult([&](Result<int> r) { seen.push_back(r.value()); }, DispatchQueue::main());
    task->onResult([&](Result<int> r) {
        onMain = Thread::isMainThread();
        seen.push_back(r.value() * 10);
    });
    EXPECT_FALSE(task->isFinished());
    release->openIt();
    ASSERT_TRUE(runMainUntil([&] { return seen.size() == 2; }));
    EXPECT_TRUE(task->isFinished());
    EXPECT_TRUE(onMain);  // the body's completion runs on main, so do awaiters without a queue
    // The two awaiters may run in either order; 7 + 70 is 77 both ways.
    EXPECT_EQ(seen[0] + seen[1], 77);
    std::optional<int> late;
    task->onResult([&](Result<int> r) { late = r.value(); });
    EXPECT_EQ(late, 7);  // already finished: at once
}

TEST(Task, CancelReachesTheBodyAndWaitBlocksOffTheMainThread) {
    // A blocking body that only a stop ends.
    auto task = Task<void>::start([](std::stop_token stop, Completion<void> done) {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopped = false;
        {
            // Signalled under the lock: the condition lives on this stack.
            StopCallback onStop(stop, [&] {
                std::lock_guard lock(mutex);
                stopped = true;
                changed.notify_all();
            });
            // cancel() may come before this body starts; then the callback has already run and set
            // stopped, and the wait returns at once.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopped; });
        }
        done(cancellationError());
    });
    EXPECT_FALSE(task->isCancelled());
    std::optional<Result<void>> waited;
    std::atomic<bool> waitReturned{false};
    // wait() is fatal on the main thread, so it runs on a global queue. waited is written before
    // the atomic flag, so seeing the flag makes it readable.
    DispatchQueue::global()->async([task, &waited, &waitReturned] {
        waited = task->wait();
        waitReturned = true;
    });
    task->cancel();
    EXPECT_TRUE(task->isCancelled());
    ASSERT_TRUE(runMainUntil([&] { return waitReturned.load(); }));
    EXPECT_TRUE(task->isFinished());
    EXPECT_TRUE(isCancellationError(waited->error()));
}

TEST(TaskDeathTest, WaitOnTheMainThreadIsFatal) {
    EXPECT_DEATH(
        {
            auto task = Task<int>::run([](std::stop_token) -> Result<int> { return 1; });
            (void)task->wait();
        },
        "on the main thread");
}

TEST(SerialActor, RunsItsBlocksInOrderOnItsOwnQueue) {
    struct Counter : SerialActor {
        Counter() : SerialActor("test.counter") {}
        int value = 0;
        void add(int n) {
            perform([this, n] {
                assertIsolated();
                // Appends a decimal digit, so the order of the blocks shows in the number: 1, 12,
                // 123, 1234, 12345.
                value = value * 10 + n;
            });
        }
    };
    Counter counter;
    EXPECT_FALSE(counter.isIsolated());
    for (int i = 1; i <= 5; ++i) counter.add(i);
    // Queued behind the five blocks, so it reads the value after they have run, and on the queue
    // that owns it.
    EXPECT_EQ(counter.performSync([&] { return counter.value; }), 12345);
}
