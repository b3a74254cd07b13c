#include "Platform/Foundation/Dispatch.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"

namespace foundation {

namespace {

std::atomic<std::size_t>& outstanding() {
    static std::atomic<std::size_t> count{0};
    return count;
}

// Background work finished: the main run loop may be waiting for idleness or
// for a condition the work changed.
void backgroundItemDone() {
    outstanding().fetch_sub(1);
    RunLoop::main().wakeUp();
}

// The queues whose blocks the calling thread runs, innermost last.
std::vector<const DispatchQueue*>& queueStack() {
    thread_local std::vector<const DispatchQueue*> stack;
    return stack;
}

struct QueueScope {
    explicit QueueScope(const DispatchQueue* queue) { queueStack().push_back(queue); }
    ~QueueScope() { queueStack().pop_back(); }
    QueueScope(const QueueScope&) = delete;
    QueueScope& operator=(const QueueScope&) = delete;
};

void itemFinished(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Impl& impl, bool barrier);

// An async block of a queue, as a pool thread runs it: kept as its parts rather than
// wrapped in a further function, which would cost the hand-off an allocation.
struct PoolTask {
    std::shared_ptr<DispatchQueue> queue;
    DispatchQueue::Impl* impl = nullptr;
    UniqueFunction<void()> block;
    bool barrier = false;

    void run() {
        {
            QueueScope scope(queue.get());
            block();
            block = nullptr;
        }
        itemFinished(queue, *impl, barrier);
        backgroundItemDone();
    }
};

// A fixed-size pool of threads; threads start as work arrives, up to the size.
// New work wakes the thread that went idle last: its processor is the likeliest
// to be awake still, where the one idle longest sits on a processor that has
// gone to sleep and takes far longer to wake.
class Pool {
public:
    Pool(std::string name, std::size_t size) : name_(std::move(name)), size_(size) {}

    void submit(PoolTask task) {
        bool spawn = false;
        Worker* woken = nullptr;
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            if (!idle_.empty()) {
                woken = idle_.back();
                idle_.pop_back();
                woken->signalled = true;
                ++waking_;
            } else if (tasks_.size() > waking_ && threads_ < size_) {
                // Threads already woken for earlier tasks count as idle until they take them.
                ++threads_;
                spawn = true;
            }
        }
        // A worker never ends, so the one woken is still there to be told.
        if (woken) {
            woken->wake.notify_one();
        } else if (spawn) {
            std::thread([this] { work(); }).detach();
        }
    }

private:
    struct Worker {
        std::condition_variable wake;
        bool signalled = false;
    };

    void work() {
        Thread::setCurrentName(name_);
        Worker self;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (tasks_.empty()) {
                idle_.push_back(&self);
                self.wake.wait(lock, [&] { return self.signalled; });
                self.signalled = false;
                --waking_;
                if (tasks_.empty()) continue;  // a running thread took it first
            }
            std::optional<PoolTask> task(std::move(tasks_.front()));
            tasks_.pop_front();
            lock.unlock();
            task->run();
            task.reset();
            lock.lock();
        }
    }

    const std::string name_;
    const std::size_t size_;
    std::mutex mutex_;
    std::deque<PoolTask> tasks_;
    std::vector<Worker*> idle_;  // waiting threads, the one idle last at the back
    std::size_t waking_ = 0;     // threads told to take work that have not yet woken
    std::size_t threads_ = 0;
};

std::size_t poolSize() {
    unsigned hardware = std::thread::hardware_concurrency();
    return std::max<std::size_t>(4, hardware);
}

constexpr std::array<const char*, 5> kQosNames = {"user-interactive", "user-initiated", "default", "utility",
                                                  "background"};

Pool& pool(QualityOfService qos) {
    static auto* pools = [] {
        auto* p = new std::array<Pool*, 5>();
        for (std::size_t i = 0; i < p->size(); ++i)
            (*p)[i] = new Pool(std::string("quelmo.") + kQosNames[i], poolSize());
        return p;
    }();
    return *(*pools)[static_cast<std::size_t>(qos)];
}

// Lives on the waiting thread's stack, so it is signalled under its lock: the
// waiter cannot return and destroy it while the signal is still under way.
struct SyncWaiter {
    std::mutex mutex;
    std::condition_variable condition;
    bool go = false;

    void signal() {
        std::lock_guard lock(mutex);
        go = true;
        condition.notify_one();
    }
    void wait() {
        std::unique_lock lock(mutex);
        condition.wait(lock, [this] { return go; });
    }
};

}  // namespace

struct DispatchQueue::Impl {
    struct Item {
        UniqueFunction<void()> block;
        bool barrier = false;
        SyncWaiter* sync = nullptr;  // a sync caller waiting for its turn
    };

    std::mutex mutex;
    std::deque<Item> items;
    std::size_t running = 0;
    bool barrierRunning = false;
    std::size_t width = 1;
    bool honoursBarriers = false;

    mutable std::mutex specificMutex;
    std::map<const void*, std::any> specifics;
};

DispatchQueue::DispatchQueue(Kind kind, std::string label, QualityOfService qos)
    : kind_(kind), label_(std::move(label)), qos_(qos), impl_(std::make_unique<Impl>()) {
    impl_->width = kind == Kind::serial ? 1 : SIZE_MAX;
    impl_->honoursBarriers = kind == Kind::concurrent;
}

DispatchQueue::~DispatchQueue() = default;

const std::shared_ptr<DispatchQueue>& DispatchQueue::main() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(
        new DispatchQueue(Kind::main, "main-thread", QualityOfService::userInteractive));
    return *queue;
}

const std::shared_ptr<DispatchQueue>& DispatchQueue::global(QualityOfService qos) {
    static auto* queues = [] {
        auto* q = new std::array<std::shared_ptr<DispatchQueue>, 5>();
        for (std::size_t i = 0; i < q->size(); ++i)
            (*q)[i].reset(new DispatchQueue(Kind::global, std::string("global.") + kQosNames[i],
                                            static_cast<QualityOfService>(i)));
        return q;
    }();
    return (*queues)[static_cast<std::size_t>(qos)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label, QualityOfService qos) {
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::serial, std::move(label), qos));
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label, QualityOfService qos) {
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::concurrent, std::move(label), qos));
}

namespace {

// Starts what may start of `queue`'s items: submits async blocks to the pool and
// lets waiting sync callers go. Called with no lock held.
void startItems(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Impl& impl);

// The items that may start now, taken off the queue under its lock. Mostly one item starts at
// a time: it is kept apart, so that starting it needs no list.
struct StartingItems {
    std::optional<DispatchQueue::Impl::Item> first;
    std::vector<DispatchQueue::Impl::Item> more;

    void takeLocked(DispatchQueue::Impl& impl) {
        while (!impl.items.empty() && !impl.barrierRunning) {
            auto& front = impl.items.front();
            if (front.barrier) {
                if (impl.running != 0) break;
                impl.barrierRunning = true;
            } else if (impl.running >= impl.width) {
                break;
            }
            ++impl.running;
            if (!first) {
                first.emplace(std::move(front));
            } else {
                more.push_back(std::move(front));
            }
            impl.items.pop_front();
        }
    }
};

void startTaken(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Impl& impl, StartingItems& taken);

void itemFinished(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Impl& impl, bool barrier) {
    StartingItems taken;
    {
        // The end of an item and what may start after it, under one lock.
        std::lock_guard lock(impl.mutex);
        --impl.running;
        if (barrier) impl.barrierRunning = false;
        taken.takeLocked(impl);
    }
    startTaken(queue, impl, taken);
}

void startItems(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Impl& impl) {
    StartingItems taken;
    {
        std::lock_guard lock(impl.mutex);
        taken.takeLocked(impl);
    }
    startTaken(queue, impl, taken);
}

void startTaken(const std::shared_ptr<DispatchQueue>& queue, DispatchQueue::Impl& impl, StartingItems& taken) {
    auto& first = taken.first;
    auto& more = taken.more;
    auto start = [&](DispatchQueue::Impl::Item& item) {
        if (item.sync) {
            item.sync->signal();
            return;
        }
        pool(queue->qualityOfService()).submit(PoolTask{queue, &impl, std::move(item.block), item.barrier});
    };
    if (!first) return;
    start(*first);
    for (auto& item : more) start(item);
}

}  // namespace

void DispatchQueue::submit(UniqueFunction<void()> block, bool barrier) {
    if (!block) return;
    if (kind_ == Kind::main) {
        RunLoop::main().perform(std::move(block));
        return;
    }
    outstanding().fetch_add(1);
    StartingItems taken;
    {
        // Queued and, when it may run at once, taken again under one lock.
        std::lock_guard lock(impl_->mutex);
        impl_->items.push_back(Impl::Item{std::move(block), barrier && impl_->honoursBarriers, nullptr});
        taken.takeLocked(*impl_);
    }
    startTaken(shared_from_this(), *impl_, taken);
}

void DispatchQueue::async(UniqueFunction<void()> block) { submit(std::move(block), false); }

void DispatchQueue::async(const std::shared_ptr<DispatchWorkItem>& item) {
    if (item) submit([item] { item->perform(); }, false);
}

void DispatchQueue::asyncBarrier(UniqueFunction<void()> block) { submit(std::move(block), true); }

void DispatchQueue::concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& block) {
    if (iterations == 0 || !block) return;
    // Shared with the helpers, which may start after the caller has returned: a helper
    // reaches `block` only through an index it took, and the caller waits for those.
    struct Work {
        std::atomic<std::size_t> next{0};
        std::size_t iterations = 0;
        const std::function<void(std::size_t)>* block = nullptr;
        std::mutex mutex;
        std::condition_variable finished;
        std::size_t done = 0;

        void run() {
            std::size_t ran = 0;
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < iterations; ++ran) (*block)(i);
            if (ran == 0) return;
            std::lock_guard lock(mutex);
            done += ran;
            if (done == iterations) finished.notify_all();
        }
    };
    auto work = std::make_shared<Work>();
    work->iterations = iterations;
    work->block = &block;
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min(iterations, processors) - 1;
    if (helpers > 0) {
        const auto caller = current();
        const auto& queue = global(caller ? caller->qualityOfService() : QualityOfService::default_);
        for (std::size_t i = 0; i < helpers; ++i) queue->async([work] { work->run(); });
    }
    work->run();
    std::unique_lock lock(work->mutex);
    work->finished.wait(lock, [&] { return work->done == work->iterations; });
}

namespace {
void syncImpl(DispatchQueue& queue, const std::shared_ptr<DispatchQueue>& self, DispatchQueue::Impl& impl,
              UniqueFunction<void()> block, bool barrier) {
    if (!block) return;
    if (queue.kind() == DispatchQueue::Kind::main) {
        if (Thread::isMainThread()) {
            block();
            return;
        }
        SyncWaiter done;
        RunLoop::main().perform([&] {
            block();
            done.signal();
        });
        done.wait();
        return;
    }
    bool exclusive = barrier && queue.kind() == DispatchQueue::Kind::concurrent;
    if (queue.kind() == DispatchQueue::Kind::serial || exclusive) {
        auto& stack = queueStack();
        if (std::find(stack.begin(), stack.end(), &queue) != stack.end())
            fatalError("DispatchQueue::sync onto the queue \"" + queue.label() +
                       "\" from its own block would deadlock");
    }
    SyncWaiter turn;
    outstanding().fetch_add(1);
    {
        std::lock_guard lock(impl.mutex);
        impl.items.push_back(DispatchQueue::Impl::Item{nullptr, exclusive, &turn});
    }
    startItems(self, impl);
    turn.wait();
    {
        QueueScope scope(&queue);
        block();
        block = nullptr;
    }
    itemFinished(self, impl, exclusive);
    backgroundItemDone();
}
}  // namespace

void DispatchQueue::sync(UniqueFunction<void()> block) {
    syncImpl(*this, shared_from_this(), *impl_, std::move(block), false);
}

void DispatchQueue::syncBarrier(UniqueFunction<void()> block) {
    syncImpl(*this, shared_from_this(), *impl_, std::move(block), true);
}

void DispatchQueue::asyncAfter(TimeInterval seconds, UniqueFunction<void()> block) {
    if (!block) return;
    if (seconds <= 0) {
        async(std::move(block));
        return;
    }
    detail::scheduleDeadline(
        Clock::current().uptime() + seconds,
        [queue = shared_from_this(), block = std::move(block)]() mutable { queue->async(std::move(block)); },
        "asyncAfter on " + label_);
}

void DispatchQueue::asyncAfter(TimeInterval seconds, const std::shared_ptr<DispatchWorkItem>& item) {
    if (!item || item->isCancelled()) return;
    if (seconds <= 0) {
        async(item);
        return;
    }
    std::lock_guard lock(item->mutex_);
    if (item->cancelled_.load()) return;
    std::weak_ptr<DispatchWorkItem> weak = item;
    item->deadline_ = detail::scheduleDeadline(
        Clock::current().uptime() + seconds,
        [queue = shared_from_this(), item] {
            {
                std::lock_guard lock(item->mutex_);
                item->deadline_ = 0;
            }
            queue->async(item);
        },
        "asyncAfter work item on " + label_);
}

bool DispatchQueue::isCurrent() const {
    auto& stack = queueStack();
    if (kind_ == Kind::main) return Thread::isMainThread() && (stack.empty() || stack.back() == this);
    return !stack.empty() && stack.back() == this;
}

std::shared_ptr<DispatchQueue> DispatchQueue::current() {
    auto& stack = queueStack();
    if (!stack.empty()) return const_cast<DispatchQueue*>(stack.back())->shared_from_this();
    if (Thread::isMainThread()) return main();
    return nullptr;
}

void DispatchQueue::setSpecificAny(const void* key, std::any value) {
    std::any old;  // released after the lock
    std::lock_guard lock(impl_->specificMutex);
    if (value.has_value()) {
        auto& slot = impl_->specifics[key];
        old = std::move(slot);
        slot = std::move(value);
    } else if (auto it = impl_->specifics.find(key); it != impl_->specifics.end()) {
        old = std::move(it->second);
        impl_->specifics.erase(it);
    }
}

std::any DispatchQueue::specificAny(const void* key) const {
    std::lock_guard lock(impl_->specificMutex);
    auto it = impl_->specifics.find(key);
    return it == impl_->specifics.end() ? std::any() : it->second;
}

std::size_t DispatchQueue::pendingCount() const {
    if (kind_ == Kind::main) return RunLoop::main().pendingCount();
    std::lock_guard lock(impl_->mutex);
    return impl_->items.size() + impl_->running;
}

// ---- work items ----

DispatchWorkItem::DispatchWorkItem(UniqueFunction<void()> block) : block_(std::move(block)) {}

std::shared_ptr<DispatchWorkItem> DispatchWorkItem::create(UniqueFunction<void()> block) {
    return std::make_shared<DispatchWorkItem>(std::move(block));
}

void DispatchWorkItem::perform() {
    UniqueFunction<void()> block;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_.load() || performed_.exchange(true)) return;
        block = std::move(block_);
    }
    if (block) block();
}

void DispatchWorkItem::cancel() {
    std::uint64_t deadline;
    UniqueFunction<void()> block;  // released after the lock
    {
        std::lock_guard lock(mutex_);
        cancelled_.store(true);
        deadline = deadline_;
        deadline_ = 0;
        if (!performed_.load()) block = std::move(block_);
    }
    if (deadline) detail::cancelDeadline(deadline);
}

// ---- groups ----

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable zero;
    std::size_t count = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, UniqueFunction<void()>>> notifications;

    void leave() {
        std::vector<std::pair<std::shared_ptr<DispatchQueue>, UniqueFunction<void()>>> due;
        {
            std::lock_guard lock(mutex);
            if (count == 0) fatalError("DispatchGroup::leave without a matching enter");
            if (--count != 0) return;
            due.swap(notifications);
        }
        zero.notify_all();
        for (auto& [queue, block] : due) queue->async(std::move(block));
    }
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

std::shared_ptr<DispatchGroup> DispatchGroup::create() { return std::make_shared<DispatchGroup>(); }

void DispatchGroup::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() { state_->leave(); }

void DispatchGroup::async(const std::shared_ptr<DispatchQueue>& queue, UniqueFunction<void()> block) {
    enter();
    queue->async([state = state_, block = std::move(block)]() mutable {
        block();
        block = nullptr;
        state->leave();
    });
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, UniqueFunction<void()> block) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count != 0) {
            state_->notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

bool DispatchGroup::wait(TimeInterval realTimeout) {
    std::unique_lock lock(state_->mutex);
    return state_->zero.wait_for(lock, std::chrono::duration<double>(std::max<TimeInterval>(0, realTimeout)),
                                 [&] { return state_->count == 0; });
}

// ---- quiescence ----

namespace detail {
std::size_t backgroundOutstanding() { return outstanding().load(); }
}  // namespace detail

std::string drainPlatformQueues(TimeInterval realTimeout) {
    detail::requireMainOutsideBlock("drainPlatformQueues");
    detail::serveMainUntilIdle(realTimeout);
    // An exchange under way keeps its time-out registered and queues nothing until its
    // answer arrives: such waits get a moment to end, and what their ends queue is served.
    // That may start another exchange (a retry after a failure), which gets its moment too;
    // a wait that outlasts its moment (a timer, a block queued for later) is reported.
    constexpr int kChainedExchanges = 16;
    for (int round = 0; round < kChainedExchanges && detail::pendingDeadlineCount() != 0; ++round) {
        const bool ended = RunLoop::main().runUntil([] { return detail::pendingDeadlineCount() == 0; },
                                                    std::min<TimeInterval>(realTimeout, 1));
        detail::serveMainUntilIdle(realTimeout);
        if (!ended) break;
    }
    std::string pending;
    auto add = [&](const std::string& text) {
        if (!pending.empty()) pending += "; ";
        pending += text;
    };
    if (auto n = RunLoop::main().pendingCount()) add(std::to_string(n) + " block(s) on the main queue");
    if (auto n = detail::backgroundOutstanding()) add(std::to_string(n) + " block(s) on background queues");
    if (detail::pendingDeadlineCount() != 0) add("waiting: " + detail::pendingDeadlinesDescription());
    return pending;
}

}  // namespace foundation
