/*
 * Runs operations on dispatch queues in order of readiness and priority. Each operation counts its
 * unfinished dependencies, and startReadyOperations claims pending ones whose count is zero and
 * hands them to a dispatch queue. There runOnce does the work and finish lowers the dependants'
 * counts, then sends the queues concerned back to startReadyOperations, which keeps the cycle
 * going. A queue owns its operations until they finish, while an operation refers to its queue and
 * dependants weakly. A queue's mutex may be held while an operation's is taken, so code holding an
 * operation's mutex must not call into a queue.
 */
#include "Platform/Foundation/OperationQueue.hpp"

#include <algorithm>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"

namespace foundation {

// ---- Operation ----

Operation::Operation() = default;

Operation::~Operation() = default;

std::optional<std::string> Operation::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void Operation::setName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

Operation::QueuePriority Operation::queuePriority() const {
    std::lock_guard lock(mutex_);
    return priority_;
}

void Operation::setQueuePriority(QueuePriority priority) {
    std::lock_guard lock(mutex_);
    priority_ = priority;
}

// A null or self dependency is ignored, and a repeated one is not counted twice. Both mutexes are
// taken together by scoped_lock, so a.addDependency(b) and b.addDependency(a) on two threads
// cannot deadlock.
void Operation::addDependency(const std::shared_ptr<Operation>& other) {
    if (!other || other.get() == this) return;
    std::scoped_lock lock(mutex_, other->mutex_);
    if (std::find(dependencies_.begin(), dependencies_.end(), other) != dependencies_.end()) return;
    dependencies_.push_back(other);
    // Checked under the other operation's mutex, which finish() also holds while it sets the state
    // and takes the list of dependants. So either the entry is in that list and will be counted
    // down, or the dependency has finished and is not counted.
    if (other->state_.load() != State::finished) {
        other->dependants_.push_back(weak_from_this());
        ++unfinishedDependencies_;
    }
}

void Operation::removeDependency(const std::shared_ptr<Operation>& other) {
    if (!other || other.get() == this) return;
    {
        std::scoped_lock lock(mutex_, other->mutex_);
        auto it = std::find(dependencies_.begin(), dependencies_.end(), other);
        if (it == dependencies_.end()) return;
        dependencies_.erase(it);
        auto& dependants = other->dependants_;
        auto mine = std::find_if(dependants.begin(), dependants.end(),
                                 [this](const std::weak_ptr<Operation>& w) { return w.lock().get() == this; });
        // No entry means that the other operation has finished or that its finish() has already
        // taken the list. In the second case finish() lowers the count itself, and lowering it
        // here too would count one dependency twice.
        if (mine != dependants.end()) {
            dependants.erase(mine);
            --unfinishedDependencies_;
        }
    }
    // Losing its last unfinished dependency can make this operation ready. Both operation locks
    // are released by now, as startReadyOperations locks this operation again.
    if (auto queue = queue_.lock()) queue->startReadyOperations();
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
    std::lock_guard lock(mutex_);
    return dependencies_;
}

void Operation::setCompletionBlock(UniqueFunction<void()> block) {
    UniqueFunction<void()> old;  // released after the lock
    std::lock_guard lock(mutex_);
    old = std::move(completionBlock_);
    completionBlock_ = std::move(block);
}

// Sets only the flag: the state, the dependencies and the place in the queue stay as they are. The
// operation still has to become ready and be claimed, and runOnce then skips main(). Repeated
// calls return at once.
void Operation::cancel() {
    if (cancelled_.exchange(true)) return;
    std::shared_ptr<OperationQueue> queue;
    {
        std::lock_guard lock(mutex_);
        queue = queue_.lock();
    }
    if (queue) queue->startReadyOperations();
}

bool Operation::isReady() const {
    std::lock_guard lock(mutex_);
    return unfinishedDependencies_ == 0;
}

// The step from pending to executing, taken under the mutex so that of several callers just one
// gets true. With one dependency unfinished it returns false and changes nothing.
bool Operation::claimStart() {
    std::lock_guard lock(mutex_);
    if (unfinishedDependencies_ != 0 || state_.load() != State::pending) return false;
    state_.store(State::executing);
    return true;
}

void Operation::start() {
    if (!claimStart()) fatalError("Operation::start of an operation that is not ready or already started");
    runOnce();
}

// Callers must have won claimStart() first. Cancellation is looked at once, before main();
// finish() follows in either case, so dependants of a cancelled operation are released too.
void Operation::runOnce() {
    state_.store(State::executing);
    if (!isCancelled()) main();
    finish();
}

// The order matters: the state is set and waiters are woken, then the completion block runs, then
// dependants are counted down, and last the queues look for work. The operation holds its place
// among the running ones until operationFinished, so in a queue limited to 1 the next operation
// starts only after the completion block has returned.
void Operation::finish() {
    auto self = shared_from_this();  // kept until the queue and the dependants are told
    UniqueFunction<void()> completion;
    std::vector<std::weak_ptr<Operation>> dependants;
    std::shared_ptr<OperationQueue> queue;
    {
        std::lock_guard lock(mutex_);
        state_.store(State::finished);
        completion = std::move(completionBlock_);
        dependants.swap(dependants_);
        queue = queue_.lock();
    }
    finishedCondition_.notify_all();
    if (completion) completion();
    // Frees whatever the block captured before any dependant can start.
    completion = nullptr;
    std::vector<std::shared_ptr<OperationQueue>> touched;
    for (auto& weak : dependants) {
        auto dependant = weak.lock();
        if (!dependant) continue;
        std::shared_ptr<OperationQueue> theirs;
        {
            std::lock_guard lock(dependant->mutex_);
            if (dependant->unfinishedDependencies_ > 0) --dependant->unfinishedDependencies_;
            theirs = dependant->queue_.lock();
        }
        // Other queues are collected once each, so ten dependants in one queue cause one scan. The
        // operation's own queue is left out because operationFinished scans it anyway.
        if (theirs && theirs != queue && std::find(touched.begin(), touched.end(), theirs) == touched.end())
            touched.push_back(theirs);
    }
    if (queue) queue->operationFinished(self);
    for (auto& other : touched) other->startReadyOperations();
}

void Operation::waitUntilFinished() {
    std::shared_ptr<OperationQueue> queue;
    {
        std::lock_guard lock(mutex_);
        queue = queue_.lock();
    }
    // The main thread is the one that has to run this operation, so blocking it on the condition
    // would wait forever. It serves the run loop instead.
    if (queue && queue->isMainQueue() && Thread::isMainThread()) {
        detail::requireMainOutsideBlock("Operation::waitUntilFinished");
        RunLoop::main().runUntil([this] { return isFinished(); }, 1e9);
        return;
    }
    std::unique_lock lock(mutex_);
    finishedCondition_.wait(lock, [this] { return state_.load() == State::finished; });
}

// ---- BlockOperation ----

BlockOperation::BlockOperation(Key, UniqueFunction<void()> block) : block_(std::move(block)) {}

std::shared_ptr<BlockOperation> BlockOperation::create(UniqueFunction<void()> block) {
    return std::make_shared<BlockOperation>(Key(), std::move(block));
}

// The block is moved out, so its captures are freed when main() returns and not with the
// operation. A block that captures its own operation thus stops keeping it alive once it has run.
void BlockOperation::main() {
    UniqueFunction<void()> block = std::move(block_);
    if (block) block();
}

// ---- OperationQueue ----

OperationQueue::OperationQueue(bool isMain, QualityOfService qos) : isMain_(isMain), qos_(qos) {
    if (isMain) maxConcurrent_ = 1;
}

OperationQueue::~OperationQueue() = default;

// The queue is allocated once and never deleted, so it stays usable while other static objects are
// destroyed at exit.
const std::shared_ptr<OperationQueue>& OperationQueue::mainQueue() {
    static auto* queue =
        new std::shared_ptr<OperationQueue>(new OperationQueue(true, QualityOfService::userInteractive));
    return *queue;
}

std::shared_ptr<OperationQueue> OperationQueue::create(QualityOfService qos) {
    return std::shared_ptr<OperationQueue>(new OperationQueue(false, qos));
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(mutex_);
    return maxConcurrent_;
}

// Any negative count means no limit, so -5 is stored as -1, and 0 starts nothing new. Lowering the
// limit leaves running operations alone; raising it from 2 to 4 can start two more at once, hence
// the scan.
void OperationQueue::setMaxConcurrentOperationCount(int count) {
    if (isMain_) return;
    {
        std::lock_guard lock(mutex_);
        maxConcurrent_ = count < 0 ? defaultMaxConcurrentOperationCount : count;
    }
    startReadyOperations();
}

std::optional<std::string> OperationQueue::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void OperationQueue::setName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

void OperationQueue::addOperation(const std::shared_ptr<Operation>& operation) {
    if (!operation) return;
    {
        std::lock_guard opLock(operation->mutex_);
        if (!operation->queue_.expired() || operation->state_.load() != Operation::State::pending)
            fatalError("OperationQueue::addOperation of an operation that is already queued, running or finished");
        // Set before the operation enters the list: from then on another thread may start it, and
        // finish() needs the queue to report to. The two locks are taken one after the other,
        // since startReadyOperations nests them the other way round.
        operation->queue_ = weak_from_this();
    }
    {
        std::lock_guard lock(mutex_);
        operations_.push_back(operation);
    }
    startReadyOperations();
}

void OperationQueue::addOperation(UniqueFunction<void()> block) {
    addOperation(BlockOperation::create(std::move(block)));
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<Operation>>& operations, bool waitUntilFinished) {
    for (auto& operation : operations) addOperation(operation);
    if (waitUntilFinished)
        for (auto& operation : operations) operation->waitUntilFinished();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(mutex_);
    return operations_;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return operations_.size();
}

void OperationQueue::cancelAllOperations() {
    // Walks a copy of the list, because cancel() goes on to lock this queue's mutex, which is not
    // recursive.
    for (auto& operation : operations()) operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    if (isMain_ && Thread::isMainThread()) {
        detail::requireMainOutsideBlock("OperationQueue::waitUntilAllOperationsAreFinished");
        RunLoop::main().runUntil([this] { return operationCount() == 0; }, 1e9);
        return;
    }
    std::unique_lock lock(mutex_);
    // Woken after each finished operation, but returns only when the list is empty, so operations
    // added meanwhile prolong the wait.
    idle_.wait(lock, [this] { return operations_.empty(); });
}

// Claims operations under the queue's lock until the limit is reached or none is ready, then
// dispatches them after unlocking. With a limit of 2 and waiting priorities normal, high, high,
// the two high ones are claimed in order of addition and the normal one stays pending.
void OperationQueue::startReadyOperations() {
    // Mostly one operation starts at a time: it is kept apart, so that starting it needs no list.
    std::shared_ptr<Operation> first;
    std::vector<std::shared_ptr<Operation>> more;
    {
        std::lock_guard lock(mutex_);
        for (;;) {
            if (maxConcurrent_ >= 0 && running_ >= maxConcurrent_) break;
            // The ready operation of highest priority, the earliest added among equals. One claimed
            // in this round is no longer pending, so it is not found again.
            std::shared_ptr<Operation> best;
            Operation::QueuePriority bestPriority = Operation::QueuePriority::veryLow;
            for (auto& operation : operations_) {
                if (operation->state_.load() != Operation::State::pending) continue;
                Operation::QueuePriority priority;
                {
                    // Readiness and priority read under one lock of the operation.
                    std::lock_guard opLock(operation->mutex_);
                    if (operation->unfinishedDependencies_ != 0) continue;
                    priority = operation->priority_;
                }
                // The strict comparison keeps the earliest among equals. The test for an empty
                // best lets a veryLow operation be chosen, as it does not exceed the starting
                // value.
                if (!best || static_cast<int>(priority) > static_cast<int>(bestPriority)) {
                    best = operation;
                    bestPriority = priority;
                }
            }
            // The operation's lock was released after the scan, so the claim checks state and
            // dependencies again; only a successful claim is counted as running.
            if (!best || !best->claimStart()) break;
            ++running_;
            if (!first) {
                first = std::move(best);
            } else {
                more.push_back(std::move(best));
            }
        }
    }
    if (!first) return;
    auto& queue = isMain_ ? DispatchQueue::main() : DispatchQueue::global(qos_);
    queue->async([operation = std::move(first)] { operation->runOnce(); });
    for (auto& operation : more) queue->async([operation] { operation->runOnce(); });
}

// Removal and the lower running count happen under one lock, so a scan never sees one without the
// other. The freed place is then offered to the next ready operation.
void OperationQueue::operationFinished(const std::shared_ptr<Operation>& operation) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(operations_.begin(), operations_.end(), operation);
        if (it != operations_.end()) {
            operations_.erase(it);
            --running_;
        }
    }
    idle_.notify_all();
    startReadyOperations();
}

}  // namespace foundation
