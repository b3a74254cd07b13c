#pragma once
// Dispatch queues. The main queue is served by the main run loop on the main
// thread (the process's first thread). Global queues are fixed-size thread
// pools, one per quality of service. Labelled serial and concurrent queues run
// their blocks on the pool of their quality of service.
//
// Ordering: blocks of a serial queue run one at a time in submission (FIFO)
// order. Blocks of a concurrent queue start in submission order and may overlap;
// a barrier block waits for everything submitted before it and runs alone;
// blocks submitted after a barrier wait for it.
//
// `sync` runs its block on the calling thread once the queue reaches it, like
// the platform does, so a sync never needs a free pool thread. Exceptions: a
// sync onto the main queue from another thread runs the block on the main
// thread (the caller blocks until the main run loop reaches it); a sync onto the
// main queue from the main thread runs inline. A sync onto a serial queue that
// the calling thread is already running (directly or through nested syncs) is
// fatal: it would deadlock.
//
// No queue lock is held while a block runs.

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"

namespace foundation {

enum class QualityOfService { userInteractive, userInitiated, default_, utility, background };

/// A key for queue-specific values; values are found by the key object's identity.
template <class T>
class DispatchSpecificKey {
public:
    DispatchSpecificKey() = default;
    DispatchSpecificKey(const DispatchSpecificKey&) = delete;
    DispatchSpecificKey& operator=(const DispatchSpecificKey&) = delete;
};

/// A block that can be cancelled before it runs. Cancelling a work item that
/// waits in asyncAfter withdraws it at once; one already queued is skipped when
/// reached; one that is running finishes.
class DispatchWorkItem {
public:
    explicit DispatchWorkItem(UniqueFunction<void()> block);
    static std::shared_ptr<DispatchWorkItem> create(UniqueFunction<void()> block);
    /// Runs the block on the calling thread unless cancelled; a second perform does nothing.
    void perform();
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

private:
    friend class DispatchQueue;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> performed_{false};
    std::mutex mutex_;
    UniqueFunction<void()> block_;
    std::uint64_t deadline_ = 0;  // pending asyncAfter registration, guarded by mutex_
};

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { main, global, serial, concurrent };

    /// The queue of the main thread; served by RunLoop::main().
    static const std::shared_ptr<DispatchQueue>& main();
    /// A concurrent queue over the fixed pool of that quality of service.
    static const std::shared_ptr<DispatchQueue>& global(QualityOfService qos = QualityOfService::default_);
    static std::shared_ptr<DispatchQueue> serial(std::string label, QualityOfService qos = QualityOfService::default_);
    static std::shared_ptr<DispatchQueue> concurrent(std::string label,
                                                     QualityOfService qos = QualityOfService::default_);

    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }
    QualityOfService qualityOfService() const { return qos_; }

    /// Queues `block` and returns at once. A queue stays alive while it has blocks to run.
    void async(UniqueFunction<void()> block);
    void async(const std::shared_ptr<DispatchWorkItem>& item);
    /// Like async, but on a concurrent queue the block runs alone (see top). On
    /// serial, main and global queues it is a plain async (global queues ignore
    /// barriers, as the platform does).
    void asyncBarrier(UniqueFunction<void()> block);
    /// Runs `block` and waits for it (see top for the thread it runs on).
    void sync(UniqueFunction<void()> block);
    /// sync returning the block's value.
    template <class F, class R = std::invoke_result_t<F&>>
    R syncValue(F&& block);
    /// sync as a barrier (concurrent queues).
    void syncBarrier(UniqueFunction<void()> block);
    /// Queues `block` once `seconds` of the clock's uptime have passed (at once for <= 0).
    void asyncAfter(TimeInterval seconds, UniqueFunction<void()> block);
    /// Queues the work item after `seconds`; cancelling the item withdraws it.
    void asyncAfter(TimeInterval seconds, const std::shared_ptr<DispatchWorkItem>& item);

    /// True while the calling thread runs a block of this queue (for the main
    /// queue: on the main thread, outside a sync into another queue).
    bool isCurrent() const;
    /// The queue whose block the calling thread runs, or null on a plain thread.
    /// On the main thread outside other queues' blocks this is the main queue.
    static std::shared_ptr<DispatchQueue> current();

    template <class T>
    void setSpecific(const DispatchSpecificKey<T>& key, std::optional<T> value);
    template <class T>
    std::optional<T> getSpecific(const DispatchSpecificKey<T>& key) const;
    /// The value for `key` of the queue the calling thread runs (see current()).
    template <class T>
    static std::optional<T> currentSpecific(const DispatchSpecificKey<T>& key);

    /// Blocks queued or running on this queue (not counting asyncAfter waits).
    std::size_t pendingCount() const;

    /// Calls `block` once for each index below `iterations`, on the calling thread and
    /// on threads of the global queue of the caller's quality of service at once (as
    /// many as there are processors), and returns when every call has returned. A
    /// thread takes the next index not yet taken, so the caller never waits for a
    /// helper to start: one that starts late takes fewer, or none.
    static void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& block);

    struct Impl;

private:
    DispatchQueue(Kind kind, std::string label, QualityOfService qos);
    void submit(UniqueFunction<void()> block, bool barrier);
    void setSpecificAny(const void* key, std::any value);
    std::any specificAny(const void* key) const;

    Kind kind_;
    std::string label_;
    QualityOfService qos_;
    std::unique_ptr<Impl> impl_;
};

/// Tracks a set of blocks: enter/leave pairs, a block queued on a queue once the
/// count drops to zero, and waiting. notify with nothing entered fires at once.
class DispatchGroup {
public:
    static std::shared_ptr<DispatchGroup> create();
    DispatchGroup();
    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    void enter();
    /// Fatal when it does not match an enter.
    void leave();
    /// Runs `block` on `queue` as part of the group.
    void async(const std::shared_ptr<DispatchQueue>& queue, UniqueFunction<void()> block);
    /// Queues `block` on `queue` when the count is next zero (at once if it is zero now).
    void notify(const std::shared_ptr<DispatchQueue>& queue, UniqueFunction<void()> block);
    /// Blocks until the count is zero or `realTimeout` seconds of real time passed;
    /// true when zero. It does not serve the main queue: on the main thread prefer
    /// notify, or a run loop that waits for a condition.
    bool wait(TimeInterval realTimeout);

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// Once-only initialisation: the first caller runs `block`; concurrent callers
/// wait until it is done; later callers return at once.
class DispatchOnce {
public:
    void operator()(UniqueFunction<void()> block) {
        std::call_once(flag_, [&] { block(); });
    }

private:
    std::once_flag flag_;
};

/// Drains the main queue, the background queues and the timers that are due,
/// waiting at most `realTimeout` seconds for background work; returns a
/// description of work still pending afterwards (queued blocks, waiting
/// deadlines such as valid timers and asyncAfter blocks), or an empty text.
/// For the test harness at the end of a test process; main thread only.
std::string drainPlatformQueues(TimeInterval realTimeout);

namespace detail {
/// Blocks queued or running on every queue but the main queue.
std::size_t backgroundOutstanding();
}  // namespace detail

// ---- templates ----

template <class F, class R>
R DispatchQueue::syncValue(F&& block) {
    if constexpr (std::is_void_v<R>) {
        sync(UniqueFunction<void()>([&block] { block(); }));
    } else {
        std::optional<R> result;
        sync(UniqueFunction<void()>([&block, &result] { result.emplace(block()); }));
        return std::move(*result);
    }
}

template <class T>
void DispatchQueue::setSpecific(const DispatchSpecificKey<T>& key, std::optional<T> value) {
    if (value)
        setSpecificAny(&key, std::any(std::move(*value)));
    else
        setSpecificAny(&key, std::any());
}

template <class T>
std::optional<T> DispatchQueue::getSpecific(const DispatchSpecificKey<T>& key) const {
    std::any value = specificAny(&key);
    if (auto* v = std::any_cast<T>(&value)) return *v;
    return std::nullopt;
}

template <class T>
std::optional<T> DispatchQueue::currentSpecific(const DispatchSpecificKey<T>& key) {
    auto queue = current();
    if (!queue) return std::nullopt;
    return queue->getSpecific(key);
}

}  // namespace foundation
