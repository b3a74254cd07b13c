#pragma once
// Operations and operation queues.
//
// An operation is ready when every dependency has finished (finished includes
// cancelled operations). A queue starts ready operations in order of queue
// priority, then of addition, keeping at most maxConcurrentOperationCount
// running. A cancelled operation finishes without running its work, as soon as
// it is ready, and its completion block still runs. The completion block runs
// once, on the thread that finished the operation, right after isFinished
// becomes true; dependants become ready after it.
//
// The main operation queue runs its operations one at a time on the main queue.
// Other queues run theirs on the global queue of their quality of service.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Function.hpp"

namespace foundation {

class OperationQueue;

class Operation : public std::enable_shared_from_this<Operation> {
public:
    enum class QueuePriority : int { veryLow = -8, low = -4, normal = 0, high = 4, veryHigh = 8 };

    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    QueuePriority queuePriority() const;
    /// Takes effect for operations not yet started.
    void setQueuePriority(QueuePriority priority);

    /// This operation becomes ready only after `other` has finished. Add
    /// dependencies before the operation is queued; a cycle is never ready.
    void addDependency(const std::shared_ptr<Operation>& other);
    void removeDependency(const std::shared_ptr<Operation>& other);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    /// Runs once the operation has finished (run or cancelled); replaces an earlier block.
    void setCompletionBlock(UniqueFunction<void()> block);

    /// Marks the operation cancelled. A running operation keeps running (its
    /// work may look at isCancelled); one not yet started will not run its work.
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return state_.load() == State::executing; }
    bool isFinished() const { return state_.load() == State::finished; }
    /// True once every dependency has finished.
    bool isReady() const;

    /// Runs the operation on the calling thread (for operations outside a queue):
    /// the work unless cancelled, then finishing. Fatal when not ready or already
    /// started.
    void start();
    /// Blocks until finished. For an operation of the main operation queue on the
    /// main thread it serves the main run loop meanwhile (fatal inside a main-queue block).
    void waitUntilFinished();

protected:
    Operation();
    /// The work. Runs once, on the queue's thread, unless cancelled first.
    virtual void main() = 0;

private:
    friend class OperationQueue;
    enum class State { pending, executing, finished };
    void runOnce();
    void finish();
    void dependencyFinished();
    bool claimStart();

    std::atomic<bool> cancelled_{false};
    std::atomic<State> state_{State::pending};
    mutable std::mutex mutex_;
    std::optional<std::string> name_;
    QueuePriority priority_ = QueuePriority::normal;
    std::vector<std::shared_ptr<Operation>> dependencies_;
    std::vector<std::weak_ptr<Operation>> dependants_;
    std::size_t unfinishedDependencies_ = 0;
    UniqueFunction<void()> completionBlock_;
    std::weak_ptr<OperationQueue> queue_;
    std::condition_variable finishedCondition_;
};

/// An operation that runs one block.
class BlockOperation final : public Operation {
    struct Key {
        explicit Key() = default;
    };

public:
    static std::shared_ptr<BlockOperation> create(UniqueFunction<void()> block);
    /// For create() alone (the key is private): the operation and its count in one allocation.
    BlockOperation(Key, UniqueFunction<void()> block);

protected:
    void main() override;

private:
    UniqueFunction<void()> block_;
};

class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    /// The queue of the main thread: serial, on the main queue.
    static const std::shared_ptr<OperationQueue>& mainQueue();
    static std::shared_ptr<OperationQueue> create(QualityOfService qos = QualityOfService::default_);
    ~OperationQueue();

    /// -1: as many as the pool allows. Fixed at 1 for the main queue.
    static constexpr int defaultMaxConcurrentOperationCount = -1;
    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);

    /// Queues `operation`. Fatal when it is already in a queue, running or finished.
    void addOperation(const std::shared_ptr<Operation>& operation);
    void addOperations(const std::vector<std::shared_ptr<Operation>>& operations, bool waitUntilFinished);
    void addOperation(UniqueFunction<void()> block);
    /// Operations added and not yet finished, in the order they were added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;
    void cancelAllOperations();
    /// Blocks until every operation has finished. On the main thread with the
    /// main operation queue it serves the main run loop meanwhile.
    void waitUntilAllOperationsAreFinished();

    bool isMainQueue() const { return isMain_; }

private:
    friend class Operation;
    OperationQueue(bool isMain, QualityOfService qos);
    void startReadyOperations();
    void operationFinished(const std::shared_ptr<Operation>& operation);

    const bool isMain_;
    const QualityOfService qos_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::optional<std::string> name_;
    int maxConcurrent_ = defaultMaxConcurrentOperationCount;
    int running_ = 0;
    std::vector<std::shared_ptr<Operation>> operations_;
};

}  // namespace foundation
