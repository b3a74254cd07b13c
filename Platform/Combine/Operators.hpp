#pragma once
// The operators of AnyPublisher and the subscribers sink and assign. Included
// by Publisher.hpp; not meant to be included on its own.

#include <deque>
#include <mutex>
#include <vector>

#include "Platform/Combine/Publisher.hpp"

namespace combine {

/// Delivers the values held by the throttles it was given to, at once (on each
/// throttle's scheduler), and restarts their intervals from now.
class ThrottleFlush {
public:
    static std::shared_ptr<ThrottleFlush> create() { return std::make_shared<ThrottleFlush>(); }
    void flush();

    /// The part of a throttle that a flush reaches.
    class Target {
    public:
        virtual ~Target() = default;
        virtual void flushPending() = 0;
    };
    void attach(std::weak_ptr<Target> target);

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<Target>> targets_;
};

namespace detail {

/// A subscription that sends nothing (for publishers that are already done).
class EmptySubscription final : public Subscription {
public:
    static std::shared_ptr<Subscription> make() { return std::make_shared<EmptySubscription>(); }
    void request(Demand) override {}
    void cancel() override {}
};

/// Plumbing of an operator with one upstream: it is the upstream's subscriber
/// and the downstream's subscription, and ends both exactly once.
template <class In, class InF, class Out, class OutF>
class Link : public Subscriber<In, InF>,
             public Subscription,
             public std::enable_shared_from_this<Link<In, InF, Out, OutF>> {
public:
    explicit Link(std::shared_ptr<Subscriber<Out, OutF>> downstream) : downstream_(std::move(downstream)) {}

    void receiveSubscription(std::shared_ptr<Subscription> subscription) override {
        {
            std::lock_guard lock(linkMutex_);
            if (!upstream_ && !done_) {
                upstream_ = subscription;
                subscription = nullptr;
            }
        }
        if (subscription) {  // a second subscription, or one after the end
            subscription->cancel();
            return;
        }
        if (auto down = downstream()) down->receiveSubscription(this->shared_from_this());
        didSubscribe();
    }
    void request(Demand demand) override {
        if (auto up = upstream()) up->request(demand);
    }
    void cancel() override {
        std::shared_ptr<Subscription> up;
        std::shared_ptr<Subscriber<Out, OutF>> down;
        {
            std::lock_guard lock(linkMutex_);
            if (done_) return;
            done_ = true;
            up = std::move(upstream_);
            down = std::move(downstream_);
        }
        if (up) up->cancel();
        didCancel();
    }

protected:
    virtual void didSubscribe() {}
    virtual void didCancel() {}

    std::shared_ptr<Subscriber<Out, OutF>> downstream() const {
        std::lock_guard lock(linkMutex_);
        return done_ ? nullptr : downstream_;
    }
    std::shared_ptr<Subscription> upstream() const {
        std::lock_guard lock(linkMutex_);
        return done_ ? nullptr : upstream_;
    }
    bool isDone() const {
        std::lock_guard lock(linkMutex_);
        return done_;
    }
    Demand sendValue(Out value) {
        auto down = downstream();
        return down ? down->receive(std::move(value)) : Demand::none();
    }
    /// Ends downstream; upstream is released (and cancelled when `cancelUpstream`).
    void sendCompletion(Subscribers::Completion<OutF> completion, bool cancelUpstream = false) {
        std::shared_ptr<Subscription> up;
        std::shared_ptr<Subscriber<Out, OutF>> down;
        {
            std::lock_guard lock(linkMutex_);
            if (done_) return;
            done_ = true;
            up = std::move(upstream_);
            down = std::move(downstream_);
        }
        if (cancelUpstream && up) up->cancel();
        down->receiveCompletion(std::move(completion));
    }

private:
    mutable std::mutex linkMutex_;
    std::shared_ptr<Subscription> upstream_;
    std::shared_ptr<Subscriber<Out, OutF>> downstream_;
    bool done_ = false;
};

/// A publisher made from a function that attaches subscribers.
template <class Output, class Failure>
class FunctionPublisher final : public Publisher<Output, Failure> {
public:
    using Attach = std::function<void(std::shared_ptr<Subscriber<Output, Failure>>)>;
    explicit FunctionPublisher(Attach attach) : attach_(std::move(attach)) {}
    void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) override { attach_(std::move(subscriber)); }

private:
    Attach attach_;
};

template <class Output, class Failure>
AnyPublisher<Output, Failure> makePublisher(typename FunctionPublisher<Output, Failure>::Attach attach) {
    return AnyPublisher<Output, Failure>(std::make_shared<FunctionPublisher<Output, Failure>>(std::move(attach)));
}

// ---- map, filter, removeDuplicates, dropFirst ----

template <class In, class Out, class F, class Transform>
class MapLink final : public Link<In, F, Out, F> {
public:
    MapLink(std::shared_ptr<Subscriber<Out, F>> down, std::shared_ptr<Transform> transform)
        : Link<In, F, Out, F>(std::move(down)), transform_(std::move(transform)) {}
    Demand receive(In input) override { return this->sendValue((*transform_)(std::move(input))); }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        this->sendCompletion(std::move(completion));
    }

private:
    std::shared_ptr<Transform> transform_;
};

/// Passes values that `decide` accepts; `decide` sees values one at a time.
template <class T, class F>
class GateLink final : public Link<T, F, T, F> {
public:
    using Decide = std::function<bool(const T&)>;
    GateLink(std::shared_ptr<Subscriber<T, F>> down, Decide decide)
        : Link<T, F, T, F>(std::move(down)), decide_(std::move(decide)) {}
    Demand receive(T input) override {
        if (!decide_(input)) return Demand::max(1);  // replaces the dropped value
        return this->sendValue(std::move(input));
    }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        this->sendCompletion(std::move(completion));
    }

private:
    Decide decide_;
};

// ---- throttle ----

template <class T, class F>
class ThrottleLink final : public Link<T, F, T, F>, public ThrottleFlush::Target {
public:
    ThrottleLink(std::shared_ptr<Subscriber<T, F>> down, TimeInterval interval, std::shared_ptr<Scheduler> scheduler,
                 bool latest)
        : Link<T, F, T, F>(std::move(down)), interval_(interval), scheduler_(std::move(scheduler)), latest_(latest) {}

    void request(Demand demand) override {
        std::lock_guard lock(mutex_);
        demand_ += demand;
    }
    Demand receive(T input) override {
        TimeInterval now = scheduler_->now();
        std::weak_ptr<ThrottleLink> weak = self();
        AnyCancellable replaced;
        {
            std::lock_guard lock(mutex_);
            if (pending_) {
                if (latest_) pending_ = std::move(input);
                return Demand::none();
            }
            if (!lastDelivery_ || now - *lastDelivery_ >= interval_) {
                lastDelivery_ = now;
            } else {
                pending_ = std::move(input);
                replaced = std::move(timer_);
                timer_ = scheduler_->scheduleAt(*lastDelivery_ + interval_, [weak] {
                    if (auto self = weak.lock()) self->deliverPending();
                });
                return Demand::none();
            }
        }
        scheduler_->schedule([weak, input = std::move(input)]() mutable {
            if (auto self = weak.lock()) self->deliver(std::move(input));
        });
        return Demand::none();
    }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        std::optional<T> held;
        AnyCancellable timer;
        {
            std::lock_guard lock(mutex_);
            held = std::move(pending_);
            pending_.reset();
            timer = std::move(timer_);
        }
        timer.cancel();
        auto self = this->self();
        scheduler_->schedule([self, held = std::move(held), completion = std::move(completion)]() mutable {
            if (held) self->deliver(std::move(*held));
            self->sendCompletion(std::move(completion));
        });
    }
    void flushPending() override {
        std::optional<T> held;
        AnyCancellable timer;
        {
            std::lock_guard lock(mutex_);
            if (!pending_) return;
            held = std::move(pending_);
            pending_.reset();
            timer = std::move(timer_);
            lastDelivery_ = scheduler_->now();
        }
        timer.cancel();
        std::weak_ptr<ThrottleLink> weak = self();
        scheduler_->schedule([weak, held = std::move(held)]() mutable {
            if (auto self = weak.lock()) self->deliver(std::move(*held));
        });
    }

protected:
    void didSubscribe() override {
        if (auto up = this->upstream()) up->request(Demand::unlimited());
    }
    void didCancel() override {
        AnyCancellable timer;  // withdrawn after the lock is released
        std::lock_guard lock(mutex_);
        pending_.reset();
        timer = std::move(timer_);
    }

private:
    std::shared_ptr<ThrottleLink> self() {
        return std::static_pointer_cast<ThrottleLink>(
            std::static_pointer_cast<Link<T, F, T, F>>(this->shared_from_this()));
    }
    void deliverPending() {
        std::optional<T> held;
        {
            std::lock_guard lock(mutex_);
            if (!pending_) return;
            held = std::move(pending_);
            pending_.reset();
            lastDelivery_ = scheduler_->now();
            timer_ = AnyCancellable();
        }
        deliver(std::move(*held));
    }
    void deliver(T value) {
        {
            std::lock_guard lock(mutex_);
            if (demand_.isNone()) return;
            demand_.consumeOne();
        }
        Demand more = this->sendValue(std::move(value));
        std::lock_guard lock(mutex_);
        demand_ += more;
    }

    const TimeInterval interval_;
    const std::shared_ptr<Scheduler> scheduler_;
    const bool latest_;
    std::mutex mutex_;
    Demand demand_ = Demand::none();
    std::optional<TimeInterval> lastDelivery_;
    std::optional<T> pending_;
    AnyCancellable timer_;
};

// ---- receive(on:) ----

template <class T, class F>
class ReceiveOnLink final : public Link<T, F, T, F> {
public:
    ReceiveOnLink(std::shared_ptr<Subscriber<T, F>> down, std::shared_ptr<Scheduler> scheduler)
        : Link<T, F, T, F>(std::move(down)), scheduler_(std::move(scheduler)) {}
    Demand receive(T input) override {
        auto self = this->shared_from_this();
        scheduler_->schedule([self, input = std::move(input)]() mutable {
            auto link = static_cast<ReceiveOnLink*>(self.get());
            Demand more = link->sendValue(std::move(input));
            if (!more.isNone())
                if (auto up = link->upstream()) up->request(more);
        });
        return Demand::none();
    }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        auto self = this->shared_from_this();
        scheduler_->schedule([self, completion = std::move(completion)]() mutable {
            static_cast<ReceiveOnLink*>(self.get())->sendCompletion(std::move(completion));
        });
    }

private:
    std::shared_ptr<Scheduler> scheduler_;
};

// ---- inner subscribers (switchToLatest, catch, zip) ----

/// Subscribes to an inner publisher on behalf of a parent; forwards to the
/// parent's callbacks together with its tag, and can be cancelled.
template <class T, class F>
class InnerSubscriber final : public Subscriber<T, F>, public Cancellable {
public:
    struct Callbacks {
        std::function<void(std::size_t tag, std::shared_ptr<Subscription>)> subscribed;
        std::function<Demand(std::size_t tag, T)> value;
        std::function<void(std::size_t tag, Subscribers::Completion<F>)> completion;
    };
    InnerSubscriber(std::size_t tag, Callbacks callbacks) : tag_(tag), callbacks_(std::move(callbacks)) {}

    void receiveSubscription(std::shared_ptr<Subscription> subscription) override {
        {
            std::lock_guard lock(mutex_);
            if (cancelled_ || subscription_) {
                subscription = nullptr;
            } else {
                subscription_ = subscription;
            }
        }
        if (subscription) callbacks_.subscribed(tag_, subscription);
    }
    Demand receive(T input) override {
        if (isCancelled()) return Demand::none();
        return callbacks_.value(tag_, std::move(input));
    }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        if (isCancelled()) return;
        callbacks_.completion(tag_, std::move(completion));
    }
    void cancel() override {
        std::shared_ptr<Subscription> subscription;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            subscription = std::move(subscription_);
        }
        if (subscription) subscription->cancel();
    }
    void request(Demand demand) {
        std::shared_ptr<Subscription> subscription;
        {
            std::lock_guard lock(mutex_);
            subscription = subscription_;
        }
        if (subscription) subscription->request(demand);
    }

private:
    bool isCancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    const std::size_t tag_;
    const Callbacks callbacks_;
    mutable std::mutex mutex_;
    std::shared_ptr<Subscription> subscription_;
    bool cancelled_ = false;
};

// ---- switchToLatest ----

template <class T, class F>
class SwitchLink final : public Link<AnyPublisher<T, F>, F, T, F> {
    using Base = Link<AnyPublisher<T, F>, F, T, F>;

public:
    explicit SwitchLink(std::shared_ptr<Subscriber<T, F>> down) : Base(std::move(down)) {}

    void request(Demand demand) override {
        std::lock_guard lock(mutex_);
        demand_ += demand;
    }
    Demand receive(AnyPublisher<T, F> inner) override {
        std::weak_ptr<SwitchLink> weak = self();
        typename InnerSubscriber<T, F>::Callbacks callbacks{
            [](std::size_t, std::shared_ptr<Subscription> s) { s->request(Demand::unlimited()); },
            [weak](std::size_t tag, T value) {
                if (auto self = weak.lock()) self->innerValue(tag, std::move(value));
                return Demand::none();
            },
            [weak](std::size_t tag, Subscribers::Completion<F> completion) {
                if (auto self = weak.lock()) self->innerCompletion(tag, std::move(completion));
            }};
        std::shared_ptr<InnerSubscriber<T, F>> previous;
        std::shared_ptr<InnerSubscriber<T, F>> current;
        {
            std::lock_guard lock(mutex_);
            if (this->isDone()) return Demand::none();
            current = std::make_shared<InnerSubscriber<T, F>>(++generation_, std::move(callbacks));
            previous = std::move(inner_);
            inner_ = current;
            innerFinished_ = false;
        }
        if (previous) previous->cancel();
        inner.subscribe(current);
        return Demand::none();
    }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        if (!completion.isFinished()) {
            cancelInner();
            this->sendCompletion(std::move(completion));
            return;
        }
        bool finish;
        {
            std::lock_guard lock(mutex_);
            outerFinished_ = true;
            finish = innerFinished_;
        }
        if (finish) this->sendCompletion(std::move(completion));
    }

protected:
    void didSubscribe() override {
        if (auto up = this->upstream()) up->request(Demand::unlimited());
    }
    void didCancel() override { cancelInner(); }

private:
    std::shared_ptr<SwitchLink> self() {
        return std::static_pointer_cast<SwitchLink>(std::static_pointer_cast<Base>(this->shared_from_this()));
    }
    void cancelInner() {
        std::shared_ptr<InnerSubscriber<T, F>> inner;
        {
            std::lock_guard lock(mutex_);
            inner = std::move(inner_);
            innerFinished_ = true;
        }
        if (inner) inner->cancel();
    }
    void innerValue(std::size_t tag, T value) {
        {
            std::lock_guard lock(mutex_);
            if (tag != generation_ || demand_.isNone()) return;
            demand_.consumeOne();
        }
        Demand more = this->sendValue(std::move(value));
        std::lock_guard lock(mutex_);
        demand_ += more;
    }
    void innerCompletion(std::size_t tag, Subscribers::Completion<F> completion) {
        bool finish = false;
        {
            std::lock_guard lock(mutex_);
            if (tag != generation_) return;
            inner_.reset();
            innerFinished_ = true;
            finish = outerFinished_;
        }
        if (!completion.isFinished()) {
            this->sendCompletion(std::move(completion), true);
        } else if (finish) {
            this->sendCompletion(std::move(completion));
        }
    }

    std::mutex mutex_;
    Demand demand_ = Demand::none();
    std::size_t generation_ = 0;
    std::shared_ptr<InnerSubscriber<T, F>> inner_;
    bool innerFinished_ = true;
    bool outerFinished_ = false;
};

// ---- catch ----

template <class T, class F, class NewF, class Handler>
class CatchLink final : public Link<T, F, T, NewF> {
    using Base = Link<T, F, T, NewF>;

public:
    CatchLink(std::shared_ptr<Subscriber<T, NewF>> down, std::shared_ptr<Handler> handler)
        : Base(std::move(down)), handler_(std::move(handler)) {}

    void request(Demand demand) override {
        std::shared_ptr<InnerSubscriber<T, NewF>> replacement;
        {
            std::lock_guard lock(mutex_);
            demand_ += demand;
            replacement = replacement_;
        }
        if (replacement)
            replacement->request(demand);
        else
            Base::request(demand);
    }
    Demand receive(T input) override { return deliver(std::move(input)); }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        if (completion.isFinished()) {
            this->sendCompletion(Subscribers::Completion<NewF>::finished());
            return;
        }
        AnyPublisher<T, NewF> next = (*handler_)(completion.error());
        std::weak_ptr<CatchLink> weak = self();
        typename InnerSubscriber<T, NewF>::Callbacks callbacks{[weak](std::size_t, std::shared_ptr<Subscription> s) {
                                                                   auto self = weak.lock();
                                                                   if (!self) return;
                                                                   Demand outstanding = Demand::none();
                                                                   {
                                                                       std::lock_guard lock(self->mutex_);
                                                                       outstanding = self->demand_;
                                                                   }
                                                                   if (!outstanding.isNone()) s->request(outstanding);
                                                               },
                                                               [weak](std::size_t, T value) {
                                                                   auto self = weak.lock();
                                                                   return self ? self->deliver(std::move(value))
                                                                               : Demand::none();
                                                               },
                                                               [weak](std::size_t, Subscribers::Completion<NewF> c) {
                                                                   if (auto self = weak.lock())
                                                                       self->sendCompletion(std::move(c));
                                                               }};
        auto replacement = std::make_shared<InnerSubscriber<T, NewF>>(0, std::move(callbacks));
        {
            std::lock_guard lock(mutex_);
            if (this->isDone()) return;
            replacement_ = replacement;
        }
        next.subscribe(replacement);
    }

protected:
    void didCancel() override {
        std::shared_ptr<InnerSubscriber<T, NewF>> replacement;
        {
            std::lock_guard lock(mutex_);
            replacement = std::move(replacement_);
        }
        if (replacement) replacement->cancel();
    }

private:
    std::shared_ptr<CatchLink> self() {
        return std::static_pointer_cast<CatchLink>(std::static_pointer_cast<Base>(this->shared_from_this()));
    }
    Demand deliver(T value) {
        {
            std::lock_guard lock(mutex_);
            demand_.consumeOne();
        }
        Demand more = this->sendValue(std::move(value));
        std::lock_guard lock(mutex_);
        demand_ += more;
        return more;
    }

    std::shared_ptr<Handler> handler_;
    std::mutex mutex_;
    Demand demand_ = Demand::none();
    std::shared_ptr<InnerSubscriber<T, NewF>> replacement_;
};

// ---- zip ----

template <class A, class B, class F>
class ZipSubscription final : public Subscription, public std::enable_shared_from_this<ZipSubscription<A, B, F>> {
public:
    explicit ZipSubscription(std::shared_ptr<Subscriber<std::pair<A, B>, F>> down) : downstream_(std::move(down)) {}

    void start(const AnyPublisher<A, F>& a, const AnyPublisher<B, F>& b) {
        std::weak_ptr<ZipSubscription> weak = this->shared_from_this();
        auto subscribed = [](std::size_t, std::shared_ptr<Subscription> s) { s->request(Demand::unlimited()); };
        auto completed = [weak](std::size_t side, auto completion) {
            if (auto self = weak.lock())
                self->sideCompleted(side,
                                    completion.isFinished() ? std::nullopt : std::optional<F>(completion.error()));
        };
        auto left = std::make_shared<InnerSubscriber<A, F>>(
            0, typename InnerSubscriber<A, F>::Callbacks{subscribed,
                                                         [weak](std::size_t, A value) {
                                                             if (auto self = weak.lock()) self->pushA(std::move(value));
                                                             return Demand::none();
                                                         },
                                                         completed});
        auto right = std::make_shared<InnerSubscriber<B, F>>(
            1, typename InnerSubscriber<B, F>::Callbacks{subscribed,
                                                         [weak](std::size_t, B value) {
                                                             if (auto self = weak.lock()) self->pushB(std::move(value));
                                                             return Demand::none();
                                                         },
                                                         completed});
        {
            std::lock_guard lock(mutex_);
            left_ = left;
            right_ = right;
        }
        a.subscribe(left);
        b.subscribe(right);
    }
    void request(Demand demand) override {
        {
            std::lock_guard lock(mutex_);
            demand_ += demand;
        }
        drain();
    }
    void cancel() override {
        std::shared_ptr<InnerSubscriber<A, F>> left;
        std::shared_ptr<InnerSubscriber<B, F>> right;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            downstream_.reset();
            left = std::move(left_);
            right = std::move(right_);
        }
        if (left) left->cancel();
        if (right) right->cancel();
    }

private:
    void pushA(A value) {
        {
            std::lock_guard lock(mutex_);
            as_.push_back(std::move(value));
        }
        drain();
    }
    void pushB(B value) {
        {
            std::lock_guard lock(mutex_);
            bs_.push_back(std::move(value));
        }
        drain();
    }
    void sideCompleted(std::size_t side, std::optional<F> error) {
        if (error) {
            finish(Subscribers::Completion<F>::failure(std::move(*error)));
            return;
        }
        {
            std::lock_guard lock(mutex_);
            (side == 0 ? finishedA_ : finishedB_) = true;
        }
        drain();
    }
    // Sends the ready pairs (one caller at a time), then finishes when a finished
    // side has nothing left to pair.
    void drain() {
        {
            std::lock_guard lock(mutex_);
            if (draining_) {
                redrain_ = true;
                return;
            }
            draining_ = true;
        }
        for (;;) {
            std::optional<std::pair<A, B>> pair;
            std::shared_ptr<Subscriber<std::pair<A, B>, F>> down;
            bool end = false;
            {
                std::lock_guard lock(mutex_);
                if (!done_ && !as_.empty() && !bs_.empty() && !demand_.isNone()) {
                    pair.emplace(std::move(as_.front()), std::move(bs_.front()));
                    as_.pop_front();
                    bs_.pop_front();
                    demand_.consumeOne();
                    down = downstream_;
                } else {
                    end = !done_ && ((finishedA_ && as_.empty()) || (finishedB_ && bs_.empty()));
                    if (!end && !redrain_) {
                        draining_ = false;
                        return;
                    }
                    redrain_ = false;
                }
            }
            if (pair) {
                Demand more = down->receive(std::move(*pair));
                std::lock_guard lock(mutex_);
                demand_ += more;
                continue;
            }
            if (end) {
                {
                    std::lock_guard lock(mutex_);
                    draining_ = false;
                }
                finish(Subscribers::Completion<F>::finished());
                return;
            }
        }
    }
    void finish(Subscribers::Completion<F> completion) {
        std::shared_ptr<Subscriber<std::pair<A, B>, F>> down;
        std::shared_ptr<InnerSubscriber<A, F>> left;
        std::shared_ptr<InnerSubscriber<B, F>> right;
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            down = std::move(downstream_);
            left = std::move(left_);
            right = std::move(right_);
        }
        if (left) left->cancel();
        if (right) right->cancel();
        down->receiveCompletion(std::move(completion));
    }

    std::mutex mutex_;
    std::shared_ptr<Subscriber<std::pair<A, B>, F>> downstream_;
    std::shared_ptr<InnerSubscriber<A, F>> left_;
    std::shared_ptr<InnerSubscriber<B, F>> right_;
    std::deque<A> as_;
    std::deque<B> bs_;
    Demand demand_ = Demand::none();
    bool finishedA_ = false;
    bool finishedB_ = false;
    bool done_ = false;
    bool draining_ = false;
    bool redrain_ = false;
};

// ---- sink ----

template <class T, class F>
class Sink final : public Subscriber<T, F>, public Cancellable, public std::enable_shared_from_this<Sink<T, F>> {
public:
    using ValueHandler = foundation::UniqueFunction<void(T)>;
    using CompletionHandler = foundation::UniqueFunction<void(Subscribers::Completion<F>)>;
    Sink(CompletionHandler completion, ValueHandler value)
        : completion_(std::make_shared<CompletionHandler>(std::move(completion))),
          value_(std::make_shared<ValueHandler>(std::move(value))) {}

    void receiveSubscription(std::shared_ptr<Subscription> subscription) override {
        {
            std::lock_guard lock(mutex_);
            if (!done_ && !subscription_) {
                subscription_ = subscription;
                subscription = nullptr;
            }
        }
        if (subscription) {
            subscription->cancel();
            return;
        }
        subscription_->request(Demand::unlimited());
    }
    Demand receive(T input) override {
        std::shared_ptr<ValueHandler> handler;
        {
            std::lock_guard lock(mutex_);
            handler = value_;
        }
        if (handler && *handler) (*handler)(std::move(input));
        return Demand::none();
    }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        std::shared_ptr<CompletionHandler> handler;
        std::shared_ptr<ValueHandler> value;
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            handler = std::move(completion_);
            value = std::move(value_);
            subscription_.reset();
        }
        if (handler && *handler) (*handler)(std::move(completion));
    }
    void cancel() override {
        std::shared_ptr<Subscription> subscription;
        std::shared_ptr<CompletionHandler> handler;
        std::shared_ptr<ValueHandler> value;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            subscription = std::move(subscription_);
            handler = std::move(completion_);
            value = std::move(value_);
        }
        if (subscription) subscription->cancel();
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Subscription> subscription_;
    std::shared_ptr<CompletionHandler> completion_;
    std::shared_ptr<ValueHandler> value_;
    bool done_ = false;
};

}  // namespace detail

// ---- AnyPublisher members ----

template <class Output, class Failure>
void AnyPublisher<Output, Failure>::subscribe(std::shared_ptr<Subscriber<Output, Failure>> subscriber) const {
    if (!publisher_) foundation::resultAccessFailure("subscribe to an empty AnyPublisher");
    publisher_->receive(std::move(subscriber));
}

template <class Output, class Failure>
template <class F, class R>
AnyPublisher<R, Failure> AnyPublisher<Output, Failure>::map(F transform) const {
    auto shared = std::make_shared<F>(std::move(transform));
    return detail::makePublisher<R, Failure>([upstream = *this, shared](std::shared_ptr<Subscriber<R, Failure>> down) {
        upstream.subscribe(std::make_shared<detail::MapLink<Output, R, Failure, F>>(std::move(down), shared));
    });
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::filter(
    std::function<bool(const Output&)> isIncluded) const {
    return detail::makePublisher<Output, Failure>(
        [upstream = *this, isIncluded = std::move(isIncluded)](std::shared_ptr<Subscriber<Output, Failure>> down) {
            upstream.subscribe(std::make_shared<detail::GateLink<Output, Failure>>(std::move(down), isIncluded));
        });
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::removeDuplicates() const {
    return removeDuplicates([](const Output& a, const Output& b) { return a == b; });
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::removeDuplicates(
    std::function<bool(const Output&, const Output&)> equal) const {
    return detail::makePublisher<Output, Failure>(
        [upstream = *this, equal = std::move(equal)](std::shared_ptr<Subscriber<Output, Failure>> down) {
            auto last = std::make_shared<std::optional<Output>>();
            upstream.subscribe(std::make_shared<detail::GateLink<Output, Failure>>(
                std::move(down), [equal, last](const Output& value) {
                    if (*last && equal(**last, value)) return false;
                    *last = value;
                    return true;
                }));
        });
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::dropFirst(std::size_t count) const {
    return detail::makePublisher<Output, Failure>(
        [upstream = *this, count](std::shared_ptr<Subscriber<Output, Failure>> down) {
            auto seen = std::make_shared<std::size_t>(0);
            upstream.subscribe(std::make_shared<detail::GateLink<Output, Failure>>(
                std::move(down), [count, seen](const Output&) { return (*seen)++ >= count; }));
        });
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::throttle(TimeInterval interval,
                                                                      std::shared_ptr<Scheduler> scheduler, bool latest,
                                                                      std::shared_ptr<ThrottleFlush> flush) const {
    return detail::makePublisher<Output, Failure>(
        [upstream = *this, interval, scheduler, latest, flush](std::shared_ptr<Subscriber<Output, Failure>> down) {
            auto link =
                std::make_shared<detail::ThrottleLink<Output, Failure>>(std::move(down), interval, scheduler, latest);
            if (flush) flush->attach(std::static_pointer_cast<ThrottleFlush::Target>(link));
            upstream.subscribe(link);
        });
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::receiveOn(std::shared_ptr<Scheduler> scheduler) const {
    return detail::makePublisher<Output, Failure>(
        [upstream = *this, scheduler](std::shared_ptr<Subscriber<Output, Failure>> down) {
            upstream.subscribe(std::make_shared<detail::ReceiveOnLink<Output, Failure>>(std::move(down), scheduler));
        });
}

template <class Output, class Failure>
template <class O, class Inner>
AnyPublisher<typename Inner::Output, Failure> AnyPublisher<Output, Failure>::switchToLatest() const {
    using T = typename Inner::Output;
    static_assert(std::is_same_v<typename Inner::Failure, Failure>,
                  "switchToLatest needs inner publishers with the outer failure type");
    return detail::makePublisher<T, Failure>([upstream = *this](std::shared_ptr<Subscriber<T, Failure>> down) {
        upstream.subscribe(std::make_shared<detail::SwitchLink<T, Failure>>(std::move(down)));
    });
}

template <class Output, class Failure>
template <class H, class P>
AnyPublisher<typename P::OutputType, typename P::FailureType> AnyPublisher<Output, Failure>::catchError(
    H handler) const {
    using NewF = typename P::FailureType;
    static_assert(std::is_same_v<typename P::OutputType, Output>, "catchError must keep the output type");
    auto shared = std::make_shared<H>(std::move(handler));
    return detail::makePublisher<Output, NewF>(
        [upstream = *this, shared](std::shared_ptr<Subscriber<Output, NewF>> down) {
            upstream.subscribe(std::make_shared<detail::CatchLink<Output, Failure, NewF, H>>(std::move(down), shared));
        });
}

template <class Output, class Failure>
template <class Other>
AnyPublisher<std::pair<Output, Other>, Failure> AnyPublisher<Output, Failure>::zip(
    AnyPublisher<Other, Failure> other) const {
    using Pair = std::pair<Output, Other>;
    return detail::makePublisher<Pair, Failure>(
        [a = *this, b = std::move(other)](std::shared_ptr<Subscriber<Pair, Failure>> down) {
            auto zip = std::make_shared<detail::ZipSubscription<Output, Other, Failure>>(down);
            down->receiveSubscription(zip);
            zip->start(a, b);
        });
}

template <class Output, class Failure>
AnyCancellable AnyPublisher<Output, Failure>::sink(
    foundation::UniqueFunction<void(Subscribers::Completion<Failure>)> receiveCompletion,
    foundation::UniqueFunction<void(Output)> receiveValue) const {
    auto sink = std::make_shared<detail::Sink<Output, Failure>>(std::move(receiveCompletion), std::move(receiveValue));
    subscribe(sink);
    return AnyCancellable(std::static_pointer_cast<Cancellable>(sink));
}

template <class Output, class Failure>
template <class F, class>
AnyCancellable AnyPublisher<Output, Failure>::sink(foundation::UniqueFunction<void(Output)> receiveValue) const {
    return sink(nullptr, std::move(receiveValue));
}

template <class Output, class Failure>
template <class Root, class Arg, class F, class>
AnyCancellable AnyPublisher<Output, Failure>::assign(std::shared_ptr<Root> object, void (Root::*setter)(Arg)) const {
    return sink([object = std::move(object), setter](Output value) { ((*object).*setter)(std::move(value)); });
}

template <class Output, class Failure>
template <class Root, class Arg, class F, class>
AnyCancellable AnyPublisher<Output, Failure>::assign(std::weak_ptr<Root> object, void (Root::*setter)(Arg)) const {
    return sink([object = std::move(object), setter](Output value) {
        if (auto strong = object.lock()) ((*strong).*setter)(std::move(value));
    });
}

}  // namespace combine
