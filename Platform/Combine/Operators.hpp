/*
 * Turns a publisher into another one that, for each subscriber, puts a link between that
 * subscriber and the source. Requests travel up through the link, values travel down, and the
 * demand returned for a value tells how many more are wanted. The value-by-value operators,
 * throttle, receiveOn and sink reduce their types to untyped pointers plus small typed functions
 * and hand them to the compiled core. switchToLatest, catchError and zip stay typed, because they
 * also listen to inner or second publishers through InnerSubscriber. A link ends once, by cancel
 * or by completion, and its neighbours are called with its own locks released.
 */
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
    // Takes the throttle weakly, so being reachable for a flush does not keep a subscription
    // alive.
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

/// The two ends of a link and its once-only end, compiled once for every link:
/// the typed links and the compiled core keep their downstream here untyped.
class LinkEnds {
public:
    explicit LinkEnds(std::shared_ptr<void> downstream);
    LinkEnds(const LinkEnds&) = delete;
    LinkEnds& operator=(const LinkEnds&) = delete;

    /// Keeps `subscription` as the upstream while the link has none and runs;
    /// otherwise hands it back, to be cancelled.
    std::shared_ptr<Subscription> adopt(std::shared_ptr<Subscription> subscription);
    /// Null once the link has ended.
    std::shared_ptr<Subscription> upstream() const;
    std::shared_ptr<void> downstream() const;
    bool isDone() const;
    /// Ends the link: false when it had ended already; otherwise both ends move out.
    bool end(std::shared_ptr<Subscription>& up, std::shared_ptr<void>& down);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Subscription> upstream_;
    std::shared_ptr<void> downstream_;
    // Goes from false to true in end() and never back. From then on both ends read as null, which
    // is how late values, requests and completions are turned away.
    bool done_ = false;
};

/// Plumbing of an operator with one upstream: it is the upstream's subscriber
/// and the downstream's subscription, and ends both exactly once.
template <class In, class InF, class Out, class OutF>
class Link : public Subscriber<In, InF>,
             public Subscription,
             public std::enable_shared_from_this<Link<In, InF, Out, OutF>> {
public:
    // A link must be owned by a shared_ptr before it is subscribed, because receiveSubscription
    // calls shared_from_this().
    explicit Link(std::shared_ptr<Subscriber<Out, OutF>> downstream) : ends_(std::move(downstream)) {}

    void receiveSubscription(std::shared_ptr<Subscription> subscription) override {
        if (auto refused = ends_.adopt(std::move(subscription))) {  // a second one, or one after the end
            refused->cancel();
            return;
        }
        // Downstream gets the link itself as its subscription, so its requests and cancel pass
        // through the overrides of the derived link. The upstream is stored before this call,
        // since downstream may request at once.
        if (auto down = downstream()) down->receiveSubscription(this->shared_from_this());
        didSubscribe();
    }
    void request(Demand demand) override {
        if (auto up = upstream()) up->request(demand);
    }
    void cancel() override {
        std::shared_ptr<Subscription> up;
        std::shared_ptr<void> down;
        if (!ends_.end(up, down)) return;
        // The ends were moved out first, so if cancelling upstream leads back here, the second
        // call finds the link ended and returns. didCancel runs once at most, and not after a
        // completion.
        if (up) up->cancel();
        didCancel();
    }

protected:
    virtual void didSubscribe() {}
    virtual void didCancel() {}

    std::shared_ptr<Subscriber<Out, OutF>> downstream() const {
        return std::static_pointer_cast<Subscriber<Out, OutF>>(ends_.downstream());
    }
    std::shared_ptr<Subscription> upstream() const { return ends_.upstream(); }
    bool isDone() const { return ends_.isDone(); }
    // The value is dropped and nothing more is asked for once the link has ended.
    Demand sendValue(Out value) {
        auto down = downstream();
        return down ? down->receive(std::move(value)) : Demand::none();
    }
    /// Ends downstream; upstream is released (and cancelled when `cancelUpstream`).
    void sendCompletion(Subscribers::Completion<OutF> completion, bool cancelUpstream = false) {
        std::shared_ptr<Subscription> up;
        std::shared_ptr<void> down;
        if (!ends_.end(up, down)) return;
        // Needed when the end does not come from this upstream, as when an inner publisher of
        // switchToLatest fails while the outer one is still running. It is cancelled before
        // downstream hears of the end.
        if (cancelUpstream && up) up->cancel();
        std::static_pointer_cast<Subscriber<Out, OutF>>(down)->receiveCompletion(std::move(completion));
    }

private:
    LinkEnds ends_;
};

/// A publisher made from a function that attaches subscribers.
template <class Output, class Failure>
class FunctionPublisher final : public Publisher<Output, Failure> {
public:
    using Attach = std::function<void(std::shared_ptr<Subscriber<Output, Failure>>)>;
    explicit FunctionPublisher(Attach attach) : attach_(std::move(attach)) {}
    // The function runs again for each subscriber, so whatever it creates, such as a link, belongs
    // to that subscription, while its captures are shared.
    void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) override { attach_(std::move(subscriber)); }

private:
    Attach attach_;
};

template <class Output, class Failure>
AnyPublisher<Output, Failure> makePublisher(typename FunctionPublisher<Output, Failure>::Attach attach) {
    // The function is kept in a std::function, so what it captures must be copyable; catchError
    // wraps its handler in a shared_ptr for this.
    return AnyPublisher<Output, Failure>(std::make_shared<FunctionPublisher<Output, Failure>>(std::move(attach)));
}

// ---- the compiled core of map, filter, removeDuplicates, dropFirst, throttle,
// receive(on:) and sink (Operators.cpp) ----

class StageNode;
/// What one value-by-value operator does with a value: sends it on (or a
/// transformed one) through `node.send`, or drops it and returns the demand
/// that replaces it.
using StageStep = Demand (*)(StageNode& node, void* value);

/// The per-subscription view a stage step gets.
class StageNode {
public:
    /// The operator's function object, shared by its subscriptions.
    void* function() const { return function_; }
    /// A value the step keeps between calls (removeDuplicates' last value).
    BoxedValue& held() { return held_; }
    /// Values seen so far (dropFirst).
    std::size_t& seen() { return seen_; }
    std::size_t count() const { return count_; }
    // Passes the value to the link's downstream and returns its demand, which the step hands back
    // to upstream unchanged.
    Demand send(void* value);

protected:
    StageNode(void* function, std::size_t count) : function_(function), count_(count) {}
    // Protected and not virtual: a node is destroyed as part of its link and cannot be deleted
    // through a StageNode pointer.
    ~StageNode() = default;

private:
    void* const function_;
    const std::size_t count_;
    // Neither this nor seen_ has a lock, so a stage relies on its upstream sending one value at a
    // time.
    BoxedValue held_;
    std::size_t seen_ = 0;
};

PublisherRef makeStagePublisher(const PublisherRef& upstream, StageStep step, ErasedObject function,
                                std::size_t count = 0);
PublisherRef makeReceiveOnPublisher(const PublisherRef& upstream, const ValueOps* values, const ValueOps* failures,
                                    std::shared_ptr<Scheduler> scheduler);
PublisherRef makeThrottlePublisher(const PublisherRef& upstream, const ValueOps* values, const ValueOps* failures,
                                   TimeInterval interval, std::shared_ptr<Scheduler> scheduler, bool latest,
                                   std::shared_ptr<ThrottleFlush> flush);
using SinkValueCall = void (*)(void* handler, void* value);
using SinkCompletionCall = void (*)(void* handler, const void* failure);
AnyCancellable subscribeSink(const PublisherRef& upstream, ErasedObject completion, SinkCompletionCall callCompletion,
                             ErasedObject value, SinkValueCall callValue);
Demand dropFirstStep(StageNode& node, void* value);

template <class In, class Out, class Transform>
Demand mapStep(StageNode& node, void* value) {
    // In must be the exact type the upstream sends, since the pointer carries no type to check.
    // The input is moved into the transform, and the result lives on this stack frame, so
    // receivers that keep it must take it during send().
    Out out = (*static_cast<Transform*>(node.function()))(std::move(*static_cast<In*>(value)));
    return node.send(&out);
}
template <class T, class Predicate>
Demand filterStep(StageNode& node, void* value) {
    // Take a demand of 2 and a test for even numbers over 1, 2, 3, 4. The values 1 and 3 are
    // dropped and each asks for one more, so upstream may send four and downstream still gets its
    // two, 2 and 4. Without that replacement the stream would stall after 2. The value is tested
    // as const and sent on in place.
    if (!(*static_cast<Predicate*>(node.function()))(*static_cast<const T*>(value)))
        return Demand::max(1);  // replaces the dropped value
    return node.send(value);
}
/// `Equal` void compares with ==.
template <class T, class Equal>
Demand removeDuplicatesStep(StageNode& node, void* value) {
    const T& current = *static_cast<const T*>(value);
    // Empty until the first value has passed, so that one has nothing to be compared with and goes
    // through.
    if (BoxedValue& last = node.held()) {
        const T& previous = *static_cast<const T*>(last.get());
        bool same;
        if constexpr (std::is_void_v<Equal>) {
            same = previous == current;
        } else {
            same = (*static_cast<Equal*>(node.function()))(previous, current);
        }
        // The comparison is with the last value passed on, not the last one received. With an
        // `Equal` that accepts differences below 1, the values 0, 0.6 and 1.2 give 0 and 1.2: 0.6
        // is dropped against 0, the kept value stays 0, and 1.2 differs from it by more than 1.
        if (same) return Demand::max(1);
        *static_cast<T*>(last.get()) = current;
    } else {
        // Copied and not moved, because the same value is sent on below. The copy has to be made
        // before the send, as a receiver may move the value out.
        last = BoxedValue::copyOf(valueOps<T>(), value);
    }
    return node.send(value);
}

template <class T>
void callSinkValue(void* handler, void* value) {
    auto& receive = *static_cast<foundation::UniqueFunction<void(T)>*>(handler);
    // An empty function is skipped, and the value is moved into the handler, so the sender must
    // not use it afterwards.
    if (receive) receive(std::move(*static_cast<T*>(value)));
}
template <class F>
void callSinkCompletion(void* handler, const void* failure) {
    auto& receive = *static_cast<foundation::UniqueFunction<void(Subscribers::Completion<F>)>*>(handler);
    // The test matters for the sink that takes a value handler alone: it passes nullptr for the
    // completion, which arrives here as an empty function.
    if (receive) receive(completionFrom<F>(failure));
}

// ---- inner subscribers (switchToLatest, catch, zip) ----

/// Subscribes to an inner publisher on behalf of a parent; forwards to the
/// parent's callbacks together with its tag, and can be cancelled.
template <class T, class F>
class InnerSubscriber final : public Subscriber<T, F>, public Cancellable {
public:
    struct Callbacks {
        // These functions hold their parent weakly. The parent owns the inner subscriber, so a
        // strong reference back would keep both alive for good.
        std::function<void(std::size_t tag, std::shared_ptr<Subscription>)> subscribed;
        std::function<Demand(std::size_t tag, T)> value;
        std::function<void(std::size_t tag, Subscribers::Completion<F>)> completion;
    };
    InnerSubscriber(std::size_t tag, Callbacks callbacks) : tag_(tag), callbacks_(std::move(callbacks)) {}

    void receiveSubscription(std::shared_ptr<Subscription> subscription) override {
        {
            std::lock_guard lock(mutex_);
            // The first subscription is taken unless cancel() came before it. The callback below
            // runs after the lock is released, since it requests at once and values may come back
            // through this object during that call.
            if (cancelled_ || subscription_) {
                subscription = nullptr;
            } else {
                subscription_ = subscription;
            }
        }
        if (subscription) callbacks_.subscribed(tag_, subscription);
    }
    Demand receive(T input) override {
        // After a cancel the parent hears nothing more, neither values nor the completion,
        // whatever the inner publisher still sends.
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
            // The flag outlives the call, so a parent may cancel before the inner publisher has
            // answered with a subscription; that subscription is then not taken.
            cancelled_ = true;
            subscription = std::move(subscription_);
        }
        if (subscription) subscription->cancel();
    }
    // A request made before the subscription arrives has nowhere to go. CatchLink covers this by
    // keeping its own count and requesting it in the `subscribed` callback.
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
        // Counted here and not passed up: the outer publisher and the inner ones all run
        // unlimited, and innerValue checks this count before sending.
        demand_ += demand;
    }
    Demand receive(AnyPublisher<T, F> inner) override {
        std::weak_ptr<SwitchLink> weak = self();
        typename InnerSubscriber<T, F>::Callbacks callbacks{
            [](std::size_t, std::shared_ptr<Subscription> s) { s->request(Demand::unlimited()); },
            [weak](std::size_t tag, T value) {
                if (auto self = weak.lock()) self->innerValue(tag, std::move(value));
                // Nothing is asked for here because the inner publisher already got unlimited
                // demand when it subscribed.
                return Demand::none();
            },
            [weak](std::size_t tag, Subscribers::Completion<F> completion) {
                if (auto self = weak.lock()) self->innerCompletion(tag, std::move(completion));
            }};
        std::shared_ptr<InnerSubscriber<T, F>> previous;
        std::shared_ptr<InnerSubscriber<T, F>> current;
        {
            std::lock_guard lock(mutex_);
            // Checked under mutex_ to settle a race with cancel(), which ends the link first and
            // then takes inner_ under the same mutex. Either the end is seen here, or the new
            // inner is stored in time for cancelInner() to find it.
            if (this->isDone()) return Demand::none();
            // The new generation and inner_ are set before subscribing, so an inner publisher that
            // sends at once already carries the current tag. With tags 1 and then 2, a late value
            // from the first inner no longer matches and is ignored.
            current = std::make_shared<InnerSubscriber<T, F>>(++generation_, std::move(callbacks));
            previous = std::move(inner_);
            inner_ = current;
            innerFinished_ = false;
        }
        // Done outside the lock, since cancelling runs foreign code, and before the new subscribe,
        // so the two inner streams are not both running.
        if (previous) previous->cancel();
        inner.subscribe(current);
        return Demand::none();
    }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        // A failure of the outer publisher ends the result at once, even if an inner one is still
        // sending.
        if (!completion.isFinished()) {
            cancelInner();
            this->sendCompletion(std::move(completion));
            return;
        }
        bool finish;
        {
            std::lock_guard lock(mutex_);
            // Setting one flag and reading the other happens under one lock here and in
            // innerCompletion. Whichever side finishes last therefore sees both set and sends the
            // completion; until then the remaining inner publisher keeps delivering.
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
            // Marked as finished because no inner stream is left to wait for.
            innerFinished_ = true;
        }
        if (inner) inner->cancel();
    }
    void innerValue(std::size_t tag, T value) {
        {
            std::lock_guard lock(mutex_);
            // A value from a replaced inner, or one that comes without demand, is dropped and not
            // queued.
            if (tag != generation_ || demand_.isNone()) return;
            demand_.consumeOne();
        }
        Demand more = this->sendValue(std::move(value));
        // The lock is taken again after sending, not held across it, because downstream may call
        // request() from inside and that locks the same mutex.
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
            // The outer publisher may still be running, so it is cancelled along with the failure.
            // When both sides have finished there is nothing left to cancel.
            this->sendCompletion(std::move(completion), true);
        } else if (finish) {
            this->sendCompletion(std::move(completion));
        }
    }

    std::mutex mutex_;
    Demand demand_ = Demand::none();
    std::size_t generation_ = 0;
    std::shared_ptr<InnerSubscriber<T, F>> inner_;
    // Starts as true so that an outer publisher which finishes without having sent a single inner
    // one ends the result straight away.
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
            // The count is kept even while the request goes straight through, because a
            // replacement has to be told later how much is still owed. Once there is a
            // replacement, requests go to it and no longer to the failed upstream.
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
        // A normal finish passes through with the new failure type and the handler is not called.
        if (completion.isFinished()) {
            this->sendCompletion(Subscribers::Completion<NewF>::finished());
            return;
        }
        // The handler runs with no lock held, so it may call back into this subscription.
        AnyPublisher<T, NewF> next = (*handler_)(completion.error());
        std::weak_ptr<CatchLink> weak = self();
        typename InnerSubscriber<T, NewF>::Callbacks callbacks{[weak](std::size_t, std::shared_ptr<Subscription> s) {
                                                                   auto self = weak.lock();
                                                                   if (!self) return;
                                                                   Demand outstanding = Demand::none();
                                                                   {
                                                                       std::lock_guard lock(self->mutex_);
                                                                       // The replacement takes over what is still owed. If
                                                                       // downstream asked for 5 and got 2 values without
                                                                       // asking for more, deliver() has brought the count
                                                                       // to 3, and 3 is requested here. With nothing owed
                                                                       // the replacement waits for the next request().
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
                                                                   // A failure of the replacement goes to downstream as
                                                                   // it is; the handler is not asked a second time.
                                                                   if (auto self = weak.lock())
                                                                       self->sendCompletion(std::move(c));
                                                               }};
        auto replacement = std::make_shared<InnerSubscriber<T, NewF>>(0, std::move(callbacks));
        {
            std::lock_guard lock(mutex_);
            // Downstream may have cancelled while the handler ran. The check shares the mutex with
            // didCancel, so a replacement is either not stored at all or found and cancelled
            // there.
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
            // One unit is used up per value and the answer is added after sending. The answer is
            // also returned, so the publisher that sent the value, original or replacement, learns
            // of the new demand without a separate request.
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

    // Wires both sides to this object. The callbacks hold it weakly, because it owns the two inner
    // subscribers; downstream keeps it alive as its subscription.
    void start(const AnyPublisher<A, F>& a, const AnyPublisher<B, F>& b) {
        std::weak_ptr<ZipSubscription> weak = this->shared_from_this();
        // Both sides are asked for everything at once. A value without a partner waits in its
        // queue, so a side that runs far ahead makes its queue grow.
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
            // Stored before either side is subscribed to, because a side may fail inside its
            // subscribe call and finish() must then find both to cancel. If the left one fails
            // that way, the right one is already cancelled when it is subscribed below and passes
            // nothing on.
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
        // New demand may release pairs that were already complete and waiting.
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
            // A failure does not wait: pairs that are ready but not yet sent are discarded with
            // the queues.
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
            // While one caller is sending, the others leave a note and return. This keeps the
            // pairs in order and stops recursion: a request() from inside down->receive ends here,
            // and the running loop picks up its effect.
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
                // Demand is checked before a pair is taken, so pairs without demand stay queued
                // and are not lost.
                if (!done_ && !as_.empty() && !bs_.empty() && !demand_.isNone()) {
                    pair.emplace(std::move(as_.front()), std::move(bs_.front()));
                    as_.pop_front();
                    bs_.pop_front();
                    demand_.consumeOne();
                    // Not null, because done_ is false and downstream_ is emptied under the same
                    // lock that sets done_.
                    down = downstream_;
                } else {
                    // Say the left side sent 1 and 2 and finished, and the right side sent x.
                    // After (1, x) the left queue still holds 2, so the zip waits for the right
                    // side. If that finishes too, its queue is empty, no partner for 2 can come,
                    // and the zip ends without it. Demand plays no part, so the end arrives even
                    // when nothing is requested.
                    end = !done_ && ((finishedA_ && as_.empty()) || (finishedB_ && bs_.empty()));
                    // Leaving and clearing draining_ happen under the lock that also guards
                    // redrain_. A caller therefore either leaves its note before this test, and
                    // the loop goes round again, or finds draining_ false and drains by itself.
                    if (!end && !redrain_) {
                        draining_ = false;
                        return;
                    }
                    redrain_ = false;
                }
            }
            if (pair) {
                // Sent with the mutex free, since downstream may request or cancel from inside the
                // call.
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
            // A failure, a finish and a cancel can meet here; the first one takes the ends and the
            // others do nothing.
            if (done_) return;
            done_ = true;
            down = std::move(downstream_);
            left = std::move(left_);
            right = std::move(right_);
        }
        // Both sides are cancelled before downstream is told, so a side that is still running
        // stops feeding a zip that has ended.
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

}  // namespace detail

// ---- AnyPublisher members ----

template <class Output, class Failure>
void AnyPublisher<Output, Failure>::subscribe(std::shared_ptr<Subscriber<Output, Failure>> subscriber) const {
    publisher_.subscribe(std::move(subscriber));
}

template <class Output, class Failure>
template <class F, class R>
AnyPublisher<R, Failure> AnyPublisher<Output, Failure>::map(F transform) const {
    // The step is instantiated with the same F that is erased beside it; its cast back to F
    // depends on that match.
    return AnyPublisher<R, Failure>(detail::makeStagePublisher(publisher_, &detail::mapStep<Output, R, F>,
                                                               detail::ErasedObject::of(std::move(transform))));
}

template <class Output, class Failure>
template <class P>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::filter(P isIncluded) const {
    return AnyPublisher(detail::makeStagePublisher(publisher_, &detail::filterStep<Output, P>,
                                                   detail::ErasedObject::of(std::move(isIncluded))));
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::removeDuplicates() const {
    // `void` selects == in the step, so no function object is needed and an empty one is passed.
    return AnyPublisher(detail::makeStagePublisher(publisher_, &detail::removeDuplicatesStep<Output, void>, {}));
}

template <class Output, class Failure>
template <class E>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::removeDuplicates(E equal) const {
    return AnyPublisher(detail::makeStagePublisher(publisher_, &detail::removeDuplicatesStep<Output, E>,
                                                   detail::ErasedObject::of(std::move(equal))));
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::dropFirst(std::size_t count) const {
    return AnyPublisher(detail::makeStagePublisher(publisher_, &detail::dropFirstStep, {}, count));
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::throttle(TimeInterval interval,
                                                                      std::shared_ptr<Scheduler> scheduler, bool latest,
                                                                      std::shared_ptr<ThrottleFlush> flush) const {
    // The value and failure operations go along because the compiled core has to box values and
    // copy failures without knowing their types.
    return AnyPublisher(detail::makeThrottlePublisher(publisher_, detail::valueOps<Output>(),
                                                      detail::failureOps<Failure>(), interval, std::move(scheduler),
                                                      latest, std::move(flush)));
}

template <class Output, class Failure>
AnyPublisher<Output, Failure> AnyPublisher<Output, Failure>::receiveOn(std::shared_ptr<Scheduler> scheduler) const {
    return AnyPublisher(detail::makeReceiveOnPublisher(publisher_, detail::valueOps<Output>(),
                                                       detail::failureOps<Failure>(), std::move(scheduler)));
}

template <class Output, class Failure>
template <class O, class Inner>
AnyPublisher<typename Inner::Output, Failure> AnyPublisher<Output, Failure>::switchToLatest() const {
    using T = typename Inner::Output;
    static_assert(std::is_same_v<typename Inner::Failure, Failure>,
                  "switchToLatest needs inner publishers with the outer failure type");
    // The source is captured by copy, so the new publisher holds its own handle to it after this
    // one is gone. Nothing is subscribed until the function runs.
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
    // One handler serves all subscriptions of the result. The shared_ptr also keeps the attach
    // function copyable when the handler itself can only be moved.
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
            // Downstream gets its subscription before either source starts, because a source that
            // sends or fails at once would otherwise deliver a value or the end ahead of it.
            down->receiveSubscription(zip);
            zip->start(a, b);
        });
}

template <class Output, class Failure>
AnyCancellable AnyPublisher<Output, Failure>::sink(
    foundation::UniqueFunction<void(Subscribers::Completion<Failure>)> receiveCompletion,
    foundation::UniqueFunction<void(Output)> receiveValue) const {
    // Each handler is erased together with the function that casts it back, so the two pairs must
    // not be mixed.
    return detail::subscribeSink(publisher_, detail::ErasedObject::of(std::move(receiveCompletion)),
                                 &detail::callSinkCompletion<Failure>,
                                 detail::ErasedObject::of(std::move(receiveValue)), &detail::callSinkValue<Output>);
}

template <class Output, class Failure>
template <class F, class>
AnyCancellable AnyPublisher<Output, Failure>::sink(foundation::UniqueFunction<void(Output)> receiveValue) const {
    return sink(nullptr, std::move(receiveValue));
}

template <class Output, class Failure>
template <class Root, class Arg, class F, class>
AnyCancellable AnyPublisher<Output, Failure>::assign(std::shared_ptr<Root> object, void (Root::*setter)(Arg)) const {
    // The closure owns the object and so keeps it alive until the stream completes or the sink is
    // cancelled, when the closure is released.
    return sink([object = std::move(object), setter](Output value) { ((*object).*setter)(std::move(value)); });
}

template <class Output, class Failure>
template <class Root, class Arg, class F, class>
AnyCancellable AnyPublisher<Output, Failure>::assign(std::weak_ptr<Root> object, void (Root::*setter)(Arg)) const {
    return sink([object = std::move(object), setter](Output value) {
        // Once the object is gone, values are dropped without a call. The subscription itself runs
        // on until it completes or is cancelled. The locked reference keeps the object alive
        // through the setter.
        if (auto strong = object.lock()) ((*strong).*setter)(std::move(value));
    });
}

}  // namespace combine
