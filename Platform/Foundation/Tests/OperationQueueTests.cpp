/*
 * Checks in which order and how many at a time an operation queue starts its operations, and what
 * cancelling does to their work and completion blocks. Operations on the main queue wait for the
 * main thread, so a test can add several and inspect them before waitUntilAllOperationsAreFinished
 * runs them. The plain log vector relies on that: its writers and its reader share one thread.
 * Tests on background queues count with atomics instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "TestSupport/Wait.hpp"

using namespace foundation;

namespace {
// The log is captured by reference and must outlive the operation; the name is copied. The order
// of entries in the log is the order of execution.
std::shared_ptr<BlockOperation> named(const std::string& name, std::vector<std::string>& log) {
    auto operation = BlockOperation::create([&log, name] { log.push_back(name); });
    operation->setName(name);
    return operation;
}
using quelmo::test::runMainUntil;
}  // namespace

TEST(OperationQueue, MainQueueRunsOperationsSeriallyOnTheMainThreadAfterTheirDependencies) {
    auto queue = OperationQueue::mainQueue();
    std::vector<std::string> log;
    auto first = named("first", log);
    auto second = named("second", log);
    auto last = named("last", log);
    last->addDependency(first);
    last->addDependency(second);
    second->addDependency(first);
    bool onMain = false;
    last->setCompletionBlock([&] { onMain = Thread::isMainThread(); });
    // Added in the reverse of the order their dependencies demand, so the order of addition cannot
    // produce the expected log by accident.
    queue->addOperation(last);
    queue->addOperation(second);
    queue->addOperation(first);
    ASSERT_EQ(queue->operations().size(), 3u);
    EXPECT_EQ(queue->operations()[0], last);  // queue order is the order of addition
    EXPECT_FALSE(last->isReady());
    EXPECT_TRUE(first->isReady());
    // Called on the main thread, so the wait has to run the queue's operations itself; merely
    // blocking would keep them from ever starting.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "last"}));
    EXPECT_TRUE(last->isFinished());
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(queue->operations().empty());
}

TEST(OperationQueue, ReadyOperationsStartByPriorityThenByAddition) {
    auto queue = OperationQueue::mainQueue();
    std::vector<std::string> log;
    auto low = named("low", log);
    low->setQueuePriority(Operation::QueuePriority::low);
    auto normalA = named("normalA", log);
    auto high = named("high", log);
    high->setQueuePriority(Operation::QueuePriority::veryHigh);
    auto normalB = named("normalB", log);
    // All are queued before the main queue runs any of them.
    queue->addOperations({low, normalA, high, normalB}, false);
    queue->waitUntilAllOperationsAreFinished();
    // The first one is picked as soon as it is added; the rest wait their turn.
    EXPECT_EQ(log, (std::vector<std::string>{"low", "high", "normalA", "normalB"}));
}

TEST(OperationQueue, CancelledOperationSkipsItsWorkButFinishesAndRunsItsCompletion) {
    auto queue = OperationQueue::mainQueue();
    std::vector<std::string> log;
    auto gate = named("gate", log);
    auto cancelled = named("cancelled", log);
    auto after = named("after", log);
    // The gate holds `cancelled` back until after the cancel call. `after` depends on `cancelled`,
    // so it can run only if a cancelled operation still counts as finished.
    cancelled->addDependency(gate);
    after->addDependency(cancelled);
    bool completed = false;
    cancelled->setCompletionBlock([&] {
        completed = true;
        log.push_back("completion");
    });
    queue->addOperations({gate, cancelled, after}, false);
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isCancelled());
    // Cancelling just marks the operation; it finishes when the queue gets to it.
    EXPECT_FALSE(cancelled->isFinished());
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_FALSE(cancelled->isExecuting());
    // The completion block of the cancelled operation comes before the operation that depends on
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"gate", "completion", "after"}));
}

TEST(OperationQueue, CancelAllLeavesRunningWorkAndSkipsTheRest) {
    auto queue = OperationQueue::create();
    // With a limit of one the blocker holds the only slot, so the other three are still waiting
    // when everything is cancelled.
    queue->setMaxConcurrentOperationCount(1);
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<bool> started{false};
    std::atomic<int> ran{0};
    std::atomic<int> completions{0};
    auto blocker = BlockOperation::create([&] {
        started = true;
        // The main thread waits in its run loop for `started`. The flag is set first and the loop
        // woken after, so that the loop finds it set when it looks again.
        RunLoop::main().wakeUp();
        std::unique_lock lock(mutex);
        // The predicate covers a release that comes before the wait begins, as well as spurious
        // wake-ups.
        released.wait(lock, [&] { return release; });
        ran.fetch_add(1);
    });
    blocker->setCompletionBlock([&] { completions.fetch_add(1); });
    queue->addOperation(blocker);
    for (int i = 0; i < 3; ++i) {
        auto op = BlockOperation::create([&] { ran.fetch_add(1); });
        op->setCompletionBlock([&] { completions.fetch_add(1); });
        queue->addOperation(op);
    }
    ASSERT_TRUE(runMainUntil([&] { return started.load(); }));
    EXPECT_TRUE(blocker->isExecuting());
    // This has to come before the release; otherwise the blocker could end and the next operation
    // start before it is cancelled.
    queue->cancelAllOperations();
    {
        // Setting the flag under the mutex keeps the notification from falling between the
        // blocker's check and its wait, where it would be lost.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    queue->waitUntilAllOperationsAreFinished();
    // Only the blocker did its work, yet all four completion blocks ran.
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(completions.load(), 4);
}

TEST(OperationQueue, BackgroundQueueHonoursItsConcurrencyLimit) {
    auto queue = OperationQueue::create(QualityOfService::utility);
    queue->setMaxConcurrentOperationCount(2);
    std::atomic<int> inFlight{0};
    std::atomic<int> peak{0};
    for (int i = 0; i < 12; ++i) {
        queue->addOperation([&] {
            int now = inFlight.fetch_add(1) + 1;
            int seen = peak.load();
            // Raises the peak to `now` unless another thread has stored a higher one. A failed
            // exchange reloads `seen`, so the comparison is always with the latest value.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::yield();
            inFlight.fetch_sub(1);
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    // Only an upper bound can be checked, since timing may keep two operations from ever
    // overlapping.
    EXPECT_LE(peak.load(), 2);
    EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(OperationDeathTest, AddingAnOperationTwiceIsFatal) {
    // The block runs in a child process, which has to die with this text in its error output. The
    // message is expected even if the first addition has already run by then.
    EXPECT_DEATH(
        {
            auto op = BlockOperation::create([] {});
            auto queue = OperationQueue::create();
            queue->addOperation(op);
            queue->addOperation(op);
        },
        "already queued");
}
