#pragma once
// Asynchrony and cancellation.
//
// An asynchronous operation takes the caller's std::stop_token and a
// Completion<T>; it documents the queue its completion runs on and keeps to it.
// A stop callback runs at once (on the registering thread) when the token is
// already stopped, otherwise on the thread that requests the stop; it only sets
// a flag or posts work.
//
// Task<T> is a started piece of work with a stop source, delivering a value or an
// error exactly once. Continuation<T> is a copyable one-shot resume handle.
// SerialActor is the serial-queue form of an actor.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"

namespace foundation {

namespace detail {
/// Misuse of a call-once handle: fatal in builds with assertions, reported to stderr otherwise.
void asyncMisuse(const std::string& message);
[[noreturn]] void blockingWaitOnMainThread(const char* what);
bool isMainThreadForAsync();
}  // namespace detail

/// The error of work stopped because it was cancelled: domain
/// "CancellationError", code 1.
class CancellationError final : public Error {
public:
    std::string domain() const override { return "CancellationError"; }
    long code() const override { return 1; }
    std::string localizedDescription() const override;
};
/// One shared instance.
ErrorPtr cancellationError();
/// True for CancellationError and for the URL loading system's cancelled code
/// (domain "NSURLErrorDomain", code -999).
bool isCancellationError(const ErrorPtr& error);

/// A move-only completion that must be called exactly once. Calling it a second
/// time, or destroying it uncalled, is a programming error (asyncMisuse). A
/// default-constructed or moved-from completion is empty and exempt.
template <class T>
class Completion {
public:
    using Handler = UniqueFunction<void(Result<T>)>;

    Completion() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Completion> &&
                                                std::is_constructible_v<Handler, F&&>>>
    Completion(F&& handler, std::string label = "completion")  // NOLINT(implicit)
        : handler_(std::forward<F>(handler)), label_(std::move(label)), armed_(static_cast<bool>(handler_)) {}

    Completion(Completion&& other) noexcept
        : handler_(std::move(other.handler_)), label_(std::move(other.label_)), armed_(other.armed_) {
        other.armed_ = false;
    }
    Completion& operator=(Completion&& other) noexcept {
        if (this != &other) {
            checkDropped();
            handler_ = std::move(other.handler_);
            label_ = std::move(other.label_);
            armed_ = other.armed_;
            other.armed_ = false;
        }
        return *this;
    }
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;
    ~Completion() { checkDropped(); }

    /// True until called.
    explicit operator bool() const { return armed_; }
    /// Drops the handler uncalled on purpose (no misuse report).
    void discard() {
        armed_ = false;
        handler_ = nullptr;
    }
    const std::string& label() const { return label_; }

    void operator()(Result<T> result) {
        if (!armed_) {
            detail::asyncMisuse(label_ + " called more than once (or while empty)");
            return;
        }
        armed_ = false;
        Handler handler = std::move(handler_);
        handler(std::move(result));
    }

private:
    void checkDropped() {
        if (armed_) {
            armed_ = false;
            detail::asyncMisuse(label_ + " destroyed without being called");
        }
    }

    Handler handler_;
    std::string label_;
    bool armed_ = false;
};

/// A completion that hands its result to `queue` (always asynchronously) and
/// calls `completion` there.
template <class T>
Completion<T> completionOn(std::shared_ptr<DispatchQueue> queue, Completion<T> completion) {
    std::string label = completion.label();
    return Completion<T>(
        [queue = std::move(queue), completion = std::move(completion)](Result<T> result) mutable {
            queue->async([completion = std::move(completion), result = std::move(result)]() mutable {
                completion(std::move(result));
            });
        },
        std::move(label));
}

/// A movable std::stop_callback: runs `onStop` at once when `token` is already
/// stopped, otherwise on the thread that requests the stop; unregisters on
/// destruction or reset() (waiting for a running callback on another thread).
/// A token without a stop source never calls it.
class StopCallback {
public:
    StopCallback() = default;
    StopCallback(const std::stop_token& token, UniqueFunction<void()> onStop)
        : callback_(std::make_unique<std::stop_callback<UniqueFunction<void()>>>(token, std::move(onStop))) {}
    void reset() { callback_.reset(); }

private:
    std::unique_ptr<std::stop_callback<UniqueFunction<void()>>> callback_;
};

/// A copyable one-shot resume handle (copies share one state). Resuming twice
/// is a programming error; the last copy going away unresumed is reported as a
/// misuse too (the waiting work would hang forever).
template <class T>
class Continuation {
public:
    Continuation(std::string label, Completion<T> completion)
        : state_(std::make_shared<State>(std::move(label), std::move(completion))) {}

    void resume(Result<T> result) const {
        Completion<T> completion;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->resumed) {
                detail::asyncMisuse("continuation \"" + state_->label + "\" resumed more than once");
                return;
            }
            state_->resumed = true;
            completion = std::move(state_->completion);
        }
        completion(std::move(result));
    }
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    void resumeReturning(U value) const {
        resume(Result<T>(std::move(value)));
    }
    void resumeThrowing(ErrorPtr error) const { resume(Result<T>(std::move(error))); }
    const std::string& label() const { return state_->label; }

private:
    struct State {
        State(std::string l, Completion<T> c) : label(std::move(l)), completion(std::move(c)) {}
        ~State() {
            if (!resumed) {
                detail::asyncMisuse("continuation \"" + label + "\" dropped without being resumed");
                completion.discard();  // reported once
            }
        }
        std::mutex mutex;
        std::string label;
        Completion<T> completion;
        bool resumed = false;
    };
    std::shared_ptr<State> state_;
};

/// A started unit of work that can be cancelled and yields a Result exactly once.
template <class T>
class Task {
public:
    /// The work: gets the task's stop token and the completion that ends the task.
    using Body = UniqueFunction<void(std::stop_token, Completion<T>)>;

    /// Starts `body` asynchronously on `queue` (a global queue when null).
    static std::shared_ptr<Task> start(Body body, std::shared_ptr<DispatchQueue> queue = nullptr) {
        auto task = std::shared_ptr<Task>(new Task());
        if (!queue) queue = DispatchQueue::global();
        queue->async([task, body = std::move(body)]() mutable {
            body(task->stop_.get_token(),
                 Completion<T>([task](Result<T> result) { task->finish(std::move(result)); }, "task completion"));
        });
        return task;
    }
    /// Starts a synchronous body on `queue`; its return value ends the task.
    static std::shared_ptr<Task> run(UniqueFunction<Result<T>(std::stop_token)> body,
                                     std::shared_ptr<DispatchQueue> queue = nullptr) {
        return start([body = std::move(body)](std::stop_token token, Completion<T> done) mutable { done(body(token)); },
                     std::move(queue));
    }

    /// Requests a stop; the body notices through its token. Idempotent.
    void cancel() { stop_.request_stop(); }
    bool isCancelled() const { return stop_.stop_requested(); }
    bool isFinished() const {
        std::lock_guard lock(mutex_);
        return result_.has_value();
    }
    std::stop_token stopToken() const { return stop_.get_token(); }

    /// Calls `completion` with the task's result once it has one: on `queue`
    /// (asynchronously) when given, else on the thread that finishes the task (or
    /// at once on the calling thread when already finished). Any number of
    /// awaiters each get a copy.
    void onResult(Completion<T> completion, std::shared_ptr<DispatchQueue> queue = nullptr) {
        if (queue) completion = completionOn(std::move(queue), std::move(completion));
        std::optional<Result<T>> ready;
        {
            std::lock_guard lock(mutex_);
            if (!result_) {
                awaiters_.push_back(std::move(completion));
                return;
            }
            ready = *result_;
        }
        completion(std::move(*ready));
    }

    /// Blocks until the task has its result. Fatal on the main thread (it would
    /// block the main queue the task may need).
    Result<T> wait() const {
        if (detail::isMainThreadForAsync()) detail::blockingWaitOnMainThread("Task::wait");
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return result_.has_value(); });
        return *result_;
    }

private:
    Task() = default;
    void finish(Result<T> result) {
        std::vector<Completion<T>> awaiters;
        {
            std::lock_guard lock(mutex_);
            result_.emplace(std::move(result));
            awaiters.swap(awaiters_);
        }
        done_.notify_all();
        for (auto& awaiter : awaiters) awaiter(*result_);
    }

    std::stop_source stop_;
    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    std::optional<Result<T>> result_;
    std::vector<Completion<T>> awaiters_;
};

/// The serial-queue form of an actor: state touched only in blocks of its queue.
class SerialActor {
public:
    explicit SerialActor(std::string label, QualityOfService qos = QualityOfService::default_);
    virtual ~SerialActor() = default;

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }
    /// Runs `block` on the actor's queue, after everything queued before it.
    void perform(UniqueFunction<void()> block) const { queue_->async(std::move(block)); }
    /// Runs `block` on the actor and waits for its value (fatal from inside the actor).
    template <class F>
    auto performSync(F&& block) const {
        return queue_->syncValue(std::forward<F>(block));
    }
    /// True inside a block of the actor's queue.
    bool isIsolated() const { return queue_->isCurrent(); }
    /// Fatal outside the actor's queue.
    void assertIsolated() const;

private:
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace foundation
