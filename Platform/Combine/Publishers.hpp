/*
 * Publishes a single outcome to each subscriber through a subscription object of its own, which
 * waits for demand before it sends a value. Just gives each subscription a private copy of the
 * value. Future keeps its outcome in a State shared by the future, its promises and its
 * subscriptions: fulfilling stores the outcome under the State's lock and then wakes the waiting
 * subscriptions, which also check for it when demand arrives. In both, moving the downstream
 * pointer out under the subscription's lock is the claim on delivery, so a subscriber is served at
 * most once.
 */
#pragma once
// Just (one value, then finished) and Future (one value or failure, produced
// once and replayed to every subscriber).

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Combine/Publisher.hpp"

namespace combine {

/// Sends its value to each subscriber on its first request, then finishes.
template <class Output, class Failure = Never>
class Just final : public Publisher<Output, Failure> {
public:
    explicit Just(Output value) : value_(std::move(value)) {}
    static AnyPublisher<Output, Failure> make(Output value) {
        return AnyPublisher<Output, Failure>(std::make_shared<Just>(std::move(value)));
    }

    void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) override {
        // The subscription takes its own copy because request moves the value out; the publisher's
        // value_ must stay intact for the next subscriber.
        auto subscription = std::make_shared<JustSubscription>(subscriber, value_);
        subscriber->receiveSubscription(subscription);
    }

private:
    class JustSubscription final : public Subscription {
    public:
        JustSubscription(std::shared_ptr<Subscriber<Output, Failure>> down, Output value)
            : downstream_(std::move(down)), value_(std::move(value)) {}
        void request(Demand demand) override {
            if (demand.isNone()) return;
            std::shared_ptr<Subscriber<Output, Failure>> down;
            {
                std::lock_guard lock(mutex_);
                // Whoever takes the pointer here owns the delivery. A second request, or one made
                // from inside receive, finds null and returns, as does a request after cancel. The
                // calls below run without the lock, so the subscriber may call request or cancel
                // from them without deadlocking on this non-recursive mutex.
                down = std::move(downstream_);
            }
            if (!down) return;
            down->receive(std::move(value_));
            down->receiveCompletion(Subscribers::Completion<Failure>::finished());
        }
        void cancel() override {
            std::lock_guard lock(mutex_);
            downstream_.reset();
        }

    private:
        std::mutex mutex_;
        std::shared_ptr<Subscriber<Output, Failure>> downstream_;
        Output value_;
    };
    Output value_;
};

template <class Output, class Failure>
class Future;

/// Fulfils a Future once; later calls are ignored. Copies share the future.
template <class Output, class Failure>
class Promise {
public:
    void succeed(Output value) const;
    // F repeats the class's Failure as a parameter of the method itself, so for Never the overload
    // just drops out. Testing Failure directly would make the whole class fail to compile for
    // Never.
    template <class F = Failure, class = std::enable_if_t<!std::is_same_v<F, Never>>>
    void fail(Failure error) const;

private:
    friend class Future<Output, Failure>;
    // Only declared here: its waiting list names a class nested in Future, so the definition has
    // to follow Future.
    struct State;
    explicit Promise(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

/// Runs `attempt` once, at creation, on the creating thread; its promise may be
/// fulfilled then or later from any thread. Each subscriber gets the outcome on
/// its first request after fulfilment: the value then finished, or the failure.
template <class Output, class Failure = foundation::ErrorPtr>
class Future final : public Publisher<Output, Failure> {
public:
    using Attempt = foundation::UniqueFunction<void(Promise<Output, Failure>)>;
    static std::shared_ptr<Future> create(Attempt attempt) {
        // The constructor is private, so make_shared could not reach it.
        auto future = std::shared_ptr<Future>(new Future());
        // The promise shares the state, not the Future. A promise that outlives the Future can
        // still serve existing subscriptions, since they hold the state too.
        attempt(Promise<Output, Failure>(future->state_));
        return future;
    }

    void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) override {
        auto subscription = std::make_shared<FutureSubscription>(state_, subscriber);
        {
            std::lock_guard lock(state_->mutex);
            // Listed before the subscriber hears of it, so an outcome that arrives meanwhile is
            // not lost: either fulfil finds this entry, or the check at the end of receive finds
            // fulfilled set.
            state_->waiting.push_back(subscription);
        }
        subscriber->receiveSubscription(subscription);
        // Needed for a future that has already failed, because a failure goes out even if the
        // subscriber never requests. If a request inside receiveSubscription already delivered,
        // this call finds no downstream and does nothing.
        subscription->deliverIfReady();
    }

private:
    friend class Promise<Output, Failure>;
    class FutureSubscription;
    using State = typename Promise<Output, Failure>::State;
    Future() : state_(std::make_shared<State>()) {}
    std::shared_ptr<State> state_;
};

template <class Output, class Failure>
struct Promise<Output, Failure>::State {
    std::mutex mutex;
    bool fulfilled = false;
    std::optional<Output> value;
    std::optional<Failure> error;
    // Weak, because each subscription holds the state strongly; strong entries would form a cycle
    // lasting until fulfilment.
    std::vector<std::weak_ptr<typename Future<Output, Failure>::FutureSubscription>> waiting;

    void fulfil(std::optional<Output> v, std::optional<Failure> e);
};

template <class Output, class Failure>
class Future<Output, Failure>::FutureSubscription final : public Subscription {
public:
    FutureSubscription(std::shared_ptr<State> state, std::shared_ptr<Subscriber<Output, Failure>> down)
        : state_(std::move(state)), downstream_(std::move(down)) {}
    void request(Demand demand) override {
        if (demand.isNone()) return;
        {
            std::lock_guard lock(mutex_);
            requested_ = true;
        }
        deliverIfReady();
    }
    void cancel() override {
        std::lock_guard lock(mutex_);
        downstream_.reset();
    }
    // Reached from request, receive and fulfil, in any order and from any thread; the first call
    // to find both an outcome and permission to send it wins. The outcome is copied, not moved,
    // because other subscribers replay it. The two locks are taken one after the other, never
    // nested.
    void deliverIfReady() {
        std::optional<Output> value;
        std::optional<Failure> error;
        {
            std::lock_guard stateLock(state_->mutex);
            if (!state_->fulfilled) return;
            value = state_->value;
            error = state_->error;
        }
        std::shared_ptr<Subscriber<Output, Failure>> down;
        {
            std::lock_guard lock(mutex_);
            // Returning before the move keeps downstream_ for later. With 7 stored and no request
            // yet, the call stops here; the next request sets requested_ and delivers 7.
            if (!requested_ && !error) return;  // a failure needs no demand
            down = std::move(downstream_);
        }
        if (!down) return;
        if (error) {
            // For Never this branch is not instantiated, so no failure completion has to exist for
            // that type.
            if constexpr (!std::is_same_v<Failure, Never>)
                down->receiveCompletion(Subscribers::Completion<Failure>::failure(std::move(*error)));
            return;
        }
        down->receive(std::move(*value));
        down->receiveCompletion(Subscribers::Completion<Failure>::finished());
    }

private:
    std::shared_ptr<State> state_;
    std::mutex mutex_;
    std::shared_ptr<Subscriber<Output, Failure>> downstream_;
    bool requested_ = false;
};

template <class Output, class Failure>
void Promise<Output, Failure>::State::fulfil(std::optional<Output> v, std::optional<Failure> e) {
    std::vector<std::weak_ptr<typename Future<Output, Failure>::FutureSubscription>> ready;
    {
        std::lock_guard lock(mutex);
        // The first outcome stays: succeed(1) followed by succeed(2) leaves 1.
        if (fulfilled) return;
        fulfilled = true;
        value = std::move(v);
        error = std::move(e);
        // The list is taken out so that delivery can run after the lock is released.
        // deliverIfReady locks this same mutex and would deadlock if called inside the block.
        ready.swap(waiting);
    }
    for (auto& weak : ready)
        if (auto subscription = weak.lock()) subscription->deliverIfReady();
}

template <class Output, class Failure>
void Promise<Output, Failure>::succeed(Output value) const {
    // Exactly one of the two arguments is set, here and in fail. deliverIfReady relies on that
    // when it dereferences the value after finding no error.
    state_->fulfil(std::move(value), std::nullopt);
}

template <class Output, class Failure>
template <class F, class>
void Promise<Output, Failure>::fail(Failure error) const {
    state_->fulfil(std::nullopt, std::move(error));
}

}  // namespace combine
