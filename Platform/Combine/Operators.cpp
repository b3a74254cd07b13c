// The compiled core of the value-by-value operators and of sink: locking,
// cancellation and demand live here once; the templates in Operators.hpp only
// adapt value types to it.

#include <mutex>
#include <optional>

#include "Platform/Combine/Publisher.hpp"

namespace combine::detail {

// The control block keeps the deleter beside the pointer, so the object's real type is needed only
// inside `destroy`. If allocating that block throws, shared_ptr calls `destroy` itself and the
// object does not leak.
std::shared_ptr<void> shareErased(void* object, void (*destroy)(void*)) {
    return std::shared_ptr<void>(object, destroy);
}

// Takes over a publisher that must be deletable and have no other owner: a second shared_ptr made
// from the same raw pointer would delete it twice.
std::shared_ptr<PublisherBase> adoptPublisher(PublisherBase* publisher) {
    return std::shared_ptr<PublisherBase>(publisher);
}

ErasedObject::~ErasedObject() {
    // An object that was shared is not destroyed here: share() leaves this pointer null and hands
    // the duty to the shared_ptr's deleter.
    if (object_) destroy_(object_);
}

std::shared_ptr<void> ErasedObject::share() && {
    if (!object_) return nullptr;
    // The exchange empties this holder before the shared_ptr is built, so the object has one owner
    // at a time and is destroyed once.
    return shareErased(std::exchange(object_, nullptr), destroy_);
}

PublisherRef::PublisherRef(const PublisherRef& other) = default;
PublisherRef& PublisherRef::operator=(const PublisherRef& other) = default;
PublisherRef& PublisherRef::operator=(PublisherRef&& other) noexcept = default;
PublisherRef::~PublisherRef() = default;

void PublisherRef::subscribe(std::shared_ptr<ErasedSubscriber> subscriber) const {
    // An empty reference is reported here, before publisher_ is dereferenced.
    if (!publisher_) foundation::resultAccessFailure("subscribe to an empty AnyPublisher");
    publisher_->receiveErased(std::move(subscriber));
}

LinkEnds::LinkEnds(std::shared_ptr<void> downstream) : downstream_(std::move(downstream)) {}

std::shared_ptr<Subscription> LinkEnds::adopt(std::shared_ptr<Subscription> subscription) {
    std::lock_guard lock(mutex_);
    // Null means the subscription was taken; getting the argument back means it was refused. done_
    // counts too, because a cancel may come before the subscription does, and storing it then
    // would leave it running with nobody to end it.
    if (upstream_ || done_) return subscription;
    upstream_ = std::move(subscription);
    return nullptr;
}

// The caller gets a reference of its own, so it can call the neighbour with the mutex released
// even while another thread runs end().
std::shared_ptr<Subscription> LinkEnds::upstream() const {
    std::lock_guard lock(mutex_);
    return done_ ? nullptr : upstream_;
}

std::shared_ptr<void> LinkEnds::downstream() const {
    std::lock_guard lock(mutex_);
    return done_ ? nullptr : downstream_;
}

bool LinkEnds::isDone() const {
    std::lock_guard lock(mutex_);
    return done_;
}

bool LinkEnds::end(std::shared_ptr<Subscription>& up, std::shared_ptr<void>& down) {
    std::lock_guard lock(mutex_);
    if (done_) return false;
    // Setting the flag and emptying both ends under one lock lets one of several racing cancels
    // and completions win. Emptying also breaks an ownership ring: a sink holds its link as its
    // subscription while the link holds the sink. Both ends leave through the parameters, so
    // neither is called or destroyed under the mutex.
    done_ = true;
    up = std::move(upstream_);
    down = std::move(downstream_);
    return true;
}

namespace {

/// Plumbing of an operator with one upstream: it is the upstream's subscriber
/// and the downstream's subscription, and ends both exactly once.
class LinkCore : public ErasedSubscriber, public Subscription, public std::enable_shared_from_this<LinkCore> {
public:
    explicit LinkCore(std::shared_ptr<ErasedSubscriber> downstream) : ends_(std::move(downstream)) {}

    void receiveSubscription(std::shared_ptr<Subscription> subscription) override {
        if (auto refused = ends_.adopt(std::move(subscription))) {  // a second one, or one after the end
            refused->cancel();
            return;
        }
        // The upstream is already stored at this point, because downstream may call request() from
        // inside its receiveSubscription and that request needs somewhere to go. didSubscribe runs
        // last, so an operator that pulls by itself starts after downstream has its subscription.
        if (auto down = downstream()) down->receiveSubscription(shared_from_this());
        didSubscribe();
    }
    void request(Demand demand) override {
        if (auto up = upstream()) up->request(demand);
    }
    void cancel() override {
        std::shared_ptr<Subscription> up;
        std::shared_ptr<void> down;
        // Cancelling sends no completion downstream. Whatever upstream still sends afterwards
        // finds the ends empty and is dropped.
        if (!ends_.end(up, down)) return;
        if (up) up->cancel();
        didCancel();
    }
    void receiveCompletionErased(const void* failure) override { sendCompletion(failure); }

protected:
    virtual void didSubscribe() {}
    virtual void didCancel() {}

    std::shared_ptr<ErasedSubscriber> downstream() const {
        return std::static_pointer_cast<ErasedSubscriber>(ends_.downstream());
    }
    std::shared_ptr<Subscription> upstream() const { return ends_.upstream(); }
    Demand sendValue(void* value) {
        // The local reference keeps the receiver alive through the call, even if it cancels from
        // within. After the end there is no receiver, and the answer asks upstream for nothing
        // more.
        auto down = downstream();
        return down ? down->receiveErased(value) : Demand::none();
    }
    /// Ends downstream; upstream is released.
    void sendCompletion(const void* failure) {
        std::shared_ptr<Subscription> up;
        std::shared_ptr<void> down;
        if (!ends_.end(up, down)) return;
        // Winning end() means the downstream given at construction was still in place. Upstream is
        // not cancelled, since it is the side that completed; it is let go when `up` leaves scope.
        std::static_pointer_cast<ErasedSubscriber>(down)->receiveCompletionErased(failure);
    }

private:
    LinkEnds ends_;
};

// ---- map, filter, removeDuplicates, dropFirst ----

class StageLink final : public LinkCore, public StageNode {
public:
    // Bases are built before members, so function.get() is read while the parameter still owns the
    // object. function_ then takes it over and keeps the raw pointer inside StageNode valid as
    // long as the link lives.
    StageLink(std::shared_ptr<ErasedSubscriber> down, StageStep step, std::shared_ptr<void> function, std::size_t count)
        : LinkCore(std::move(down)), StageNode(function.get(), count), step_(step), function_(std::move(function)) {}
    Demand receiveErased(void* value) override { return step_(*this, value); }
    Demand forward(void* value) { return sendValue(value); }

private:
    const StageStep step_;
    const std::shared_ptr<void> function_;
};

// ---- receive(on:) ----

class ReceiveOnLink final : public LinkCore {
public:
    ReceiveOnLink(std::shared_ptr<ErasedSubscriber> down, const ValueOps* values, const ValueOps* failures,
                  std::shared_ptr<Scheduler> scheduler)
        : LinkCore(std::move(down)), values_(values), failures_(failures), scheduler_(std::move(scheduler)) {}
    Demand receiveErased(void* input) override {
        // The value is boxed because `input` may point to a local of the sender, as in mapStep,
        // which is gone when the scheduled work runs. Work still queued after a cancel finds no
        // downstream and sends nothing.
        scheduler_->schedule([self = self(), value = BoxedValue::takeFrom(values_, input)]() mutable {
            Demand more = self->sendValue(value.get());
            // Downstream's answer comes too late to be returned from receiveErased, which has
            // already said none, so it goes up as a separate request.
            if (!more.isNone())
                if (auto up = self->upstream()) up->request(more);
        });
        return Demand::none();
    }
    void receiveCompletionErased(const void* failure) override {
        // The completion takes the same route as the values, so on a scheduler that runs work in
        // order it cannot overtake them. The failure is copied because the pointer is lent for
        // this call.
        scheduler_->schedule([self = self(), error = BoxedValue::copyOf(failures_, failure)]() mutable {
            self->sendCompletion(error.get());
        });
    }

private:
    std::shared_ptr<ReceiveOnLink> self() { return std::static_pointer_cast<ReceiveOnLink>(shared_from_this()); }
    const ValueOps* const values_;
    const ValueOps* const failures_;
    const std::shared_ptr<Scheduler> scheduler_;
};

// ---- throttle ----

class ThrottleLink final : public LinkCore, public ThrottleFlush::Target {
public:
    ThrottleLink(std::shared_ptr<ErasedSubscriber> down, const ValueOps* values, const ValueOps* failures,
                 TimeInterval interval, std::shared_ptr<Scheduler> scheduler, bool latest)
        : LinkCore(std::move(down)),
          values_(values),
          failures_(failures),
          interval_(interval),
          scheduler_(std::move(scheduler)),
          latest_(latest) {}

    void request(Demand demand) override {
        std::lock_guard lock(mutex_);
        // Demand is counted here and not passed up: upstream runs unlimited so that the throttle
        // sees all its values, and deliver() checks the count.
        demand_ += demand;
    }
    // With an interval of 10, take values at 0, 3 and 6. The one at 0 is scheduled at once; the
    // one at 3 is held and a timer is set for 0 + 10; the one at 6 replaces it if latest_ is set
    // and is dropped otherwise. At 10 the timer sends what is held, and the next interval counts
    // from there.
    Demand receiveErased(void* input) override {
        TimeInterval now = scheduler_->now();
        std::weak_ptr<ThrottleLink> weak = self();
        AnyCancellable replaced;
        {
            std::lock_guard lock(mutex_);
            if (pending_) {
                if (latest_) pending_ = BoxedValue::takeFrom(values_, input);
                return Demand::none();
            }
            if (!lastDelivery_ || now - *lastDelivery_ >= interval_) {
                // The interval starts when the delivery is scheduled, not when downstream receives
                // the value, so a slow scheduler does not let a second value through as a first
                // one.
                lastDelivery_ = now;
            } else {
                pending_ = BoxedValue::takeFrom(values_, input);
                replaced = std::move(timer_);
                timer_ = scheduler_->scheduleAt(*lastDelivery_ + interval_, [weak] {
                    if (auto self = weak.lock()) self->deliverPending();
                });
                return Demand::none();
            }
        }
        // The queued work holds the link weakly, so a link that everyone else has dropped is not
        // kept alive for one value.
        scheduler_->schedule([weak, value = BoxedValue::takeFrom(values_, input)]() mutable {
            if (auto self = weak.lock()) self->deliver(std::move(value));
        });
        return Demand::none();
    }
    void receiveCompletionErased(const void* failure) override {
        BoxedValue held;
        AnyCancellable timer;
        {
            std::lock_guard lock(mutex_);
            held = std::move(pending_);
            timer = std::move(timer_);
        }
        timer.cancel();
        // Here the link is held strongly, because upstream may let go of it after completing and
        // the end must still arrive. A held value goes out first, in the same piece of work,
        // without waiting for its interval.
        scheduler_->schedule(
            [self = self(), held = std::move(held), error = BoxedValue::copyOf(failures_, failure)]() mutable {
                if (held) self->deliver(std::move(held));
                self->sendCompletion(error.get());
            });
    }
    void flushPending() override {
        BoxedValue held;
        AnyCancellable timer;
        {
            std::lock_guard lock(mutex_);
            if (!pending_) return;
            held = std::move(pending_);
            timer = std::move(timer_);
            // The interval restarts at the flush. With an interval of 10, a last delivery at 0 and
            // a flush at 4, the held value goes out now and the next one may follow at 14 instead
            // of 10.
            lastDelivery_ = scheduler_->now();
        }
        timer.cancel();
        std::weak_ptr<ThrottleLink> weak = self();
        scheduler_->schedule([weak, held = std::move(held)]() mutable {
            if (auto self = weak.lock()) self->deliver(std::move(held));
        });
    }

protected:
    void didSubscribe() override {
        if (auto up = upstream()) up->request(Demand::unlimited());
    }
    void didCancel() override {
        AnyCancellable timer;  // withdrawn after the lock is released
        BoxedValue dropped;
        std::lock_guard lock(mutex_);
        dropped = std::move(pending_);
        timer = std::move(timer_);
    }

private:
    std::shared_ptr<ThrottleLink> self() { return std::static_pointer_cast<ThrottleLink>(shared_from_this()); }
    void deliverPending() {
        BoxedValue held;
        AnyCancellable timer;
        {
            std::lock_guard lock(mutex_);
            // A timer that fires just as a flush, a completion or a cancel takes the value finds
            // nothing held and leaves.
            if (!pending_) return;
            held = std::move(pending_);
            lastDelivery_ = scheduler_->now();
            timer = std::move(timer_);
        }
        deliver(std::move(held));
    }
    void deliver(BoxedValue value) {
        {
            std::lock_guard lock(mutex_);
            // Without demand the value is dropped, not kept for later. One unit is taken before
            // sending and the answer is added afterwards, with the mutex free in between, because
            // downstream may call request() or cancel() from inside the call and both lock it.
            if (demand_.isNone()) return;
            demand_.consumeOne();
        }
        Demand more = sendValue(value.get());
        std::lock_guard lock(mutex_);
        demand_ += more;
    }

    const ValueOps* const values_;
    const ValueOps* const failures_;
    const TimeInterval interval_;
    const std::shared_ptr<Scheduler> scheduler_;
    const bool latest_;
    std::mutex mutex_;
    Demand demand_ = Demand::none();
    std::optional<TimeInterval> lastDelivery_;
    BoxedValue pending_;
    AnyCancellable timer_;
};

// ---- sink ----

class SinkSubscriber final : public ErasedSubscriber, public Cancellable {
public:
    SinkSubscriber(std::shared_ptr<void> completion, SinkCompletionCall callCompletion, std::shared_ptr<void> value,
                   SinkValueCall callValue)
        : callCompletion_(callCompletion),
          callValue_(callValue),
          completion_(std::move(completion)),
          value_(std::move(value)) {}

    void receiveSubscription(std::shared_ptr<Subscription> subscription) override {
        {
            std::lock_guard lock(mutex_);
            // Taking the subscription empties the local variable, so whatever is still in it after
            // the lock was refused: a second subscription, or one that came after the end.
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
    Demand receiveErased(void* input) override {
        std::shared_ptr<void> handler;
        {
            std::lock_guard lock(mutex_);
            // The copy keeps the closure alive while it runs, even if it cancels its own sink and
            // value_ is emptied meanwhile.
            handler = value_;
        }
        if (handler) callValue_(handler.get(), input);
        return Demand::none();
    }
    void receiveCompletionErased(const void* failure) override {
        std::shared_ptr<void> handler;
        std::shared_ptr<void> value;
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
            // Both handlers move to locals so that their captures are destroyed after the lock is
            // released; such a destructor may call back into this sink.
            handler = std::move(completion_);
            value = std::move(value_);
            subscription_.reset();
        }
        if (handler) callCompletion_(handler.get(), failure);
    }
    void cancel() override {
        std::shared_ptr<Subscription> subscription;
        std::shared_ptr<void> handler;
        std::shared_ptr<void> value;
        {
            std::lock_guard lock(mutex_);
            // Set even when no subscription has come yet, so that a later one is refused. The
            // completion handler is released without being called.
            done_ = true;
            subscription = std::move(subscription_);
            handler = std::move(completion_);
            value = std::move(value_);
        }
        if (subscription) subscription->cancel();
    }

private:
    const SinkCompletionCall callCompletion_;
    const SinkValueCall callValue_;
    std::mutex mutex_;
    std::shared_ptr<Subscription> subscription_;
    std::shared_ptr<void> completion_;
    std::shared_ptr<void> value_;
    bool done_ = false;
};

}  // namespace

// The cast holds because StageLink is the class that derives from StageNode here; a node of
// another type must not reach this function.
Demand StageNode::send(void* value) { return static_cast<StageLink*>(this)->forward(value); }

Demand dropFirstStep(StageNode& node, void* value) {
    // With a count of 2, seen() is 0 and then 1 for the first two values, which are dropped; the
    // third finds 2 < 2 false and goes on. A count of 0 drops nothing.
    if (node.seen()++ < node.count()) return Demand::max(1);  // replaces the dropped value
    return node.send(value);
}

// An operator's publisher: each subscriber gets a fresh link made from the operator's settings.
template <class MakeLink>
class LinkingPublisher final : public PublisherBase {
public:
    LinkingPublisher(PublisherRef upstream, MakeLink makeLink)
        : PublisherBase(&attach), upstream_(std::move(upstream)), makeLink_(std::move(makeLink)) {}

private:
    static void attach(PublisherBase& publisher, std::shared_ptr<ErasedSubscriber> subscriber) {
        auto& self = static_cast<LinkingPublisher&>(publisher);
        // The link is made before the upstream is subscribed to, so nothing runs upstream until a
        // subscriber arrives, and state such as seen() or held() belongs to one subscription.
        self.upstream_.subscribe(self.makeLink_(std::move(subscriber)));
    }

    const PublisherRef upstream_;
    const MakeLink makeLink_;
};

template <class MakeLink>
PublisherRef linkingPublisher(const PublisherRef& upstream, MakeLink makeLink) {
    return PublisherRef(std::make_shared<LinkingPublisher<MakeLink>>(upstream, std::move(makeLink)));
}

PublisherRef makeStagePublisher(const PublisherRef& upstream, StageStep step, ErasedObject function,
                                std::size_t count) {
    // Sharing the function turns a movable holder into something that all links of this publisher
    // can point to, so state inside the function is common to its subscriptions.
    return linkingPublisher(
        upstream, [step, function = std::move(function).share(), count](std::shared_ptr<ErasedSubscriber> subscriber) {
            return std::make_shared<StageLink>(std::move(subscriber), step, function, count);
        });
}

PublisherRef makeReceiveOnPublisher(const PublisherRef& upstream, const ValueOps* values, const ValueOps* failures,
                                    std::shared_ptr<Scheduler> scheduler) {
    return linkingPublisher(
        upstream, [values, failures, scheduler = std::move(scheduler)](std::shared_ptr<ErasedSubscriber> subscriber) {
            return std::make_shared<ReceiveOnLink>(std::move(subscriber), values, failures, scheduler);
        });
}

PublisherRef makeThrottlePublisher(const PublisherRef& upstream, const ValueOps* values, const ValueOps* failures,
                                   TimeInterval interval, std::shared_ptr<Scheduler> scheduler, bool latest,
                                   std::shared_ptr<ThrottleFlush> flush) {
    return linkingPublisher(upstream, [values, failures, interval, scheduler = std::move(scheduler), latest,
                                       flush = std::move(flush)](std::shared_ptr<ErasedSubscriber> subscriber) {
        auto link =
            std::make_shared<ThrottleLink>(std::move(subscriber), values, failures, interval, scheduler, latest);
        // Attached before the upstream is subscribed to, so a flush can reach values that arrive
        // during the subscribe call. The flush is optional and may be null.
        if (flush) flush->attach(std::static_pointer_cast<ThrottleFlush::Target>(link));
        return link;
    });
}

AnyCancellable subscribeSink(const PublisherRef& upstream, ErasedObject completion, SinkCompletionCall callCompletion,
                             ErasedObject value, SinkValueCall callValue) {
    auto sink = std::make_shared<SinkSubscriber>(std::move(completion).share(), callCompletion,
                                                 std::move(value).share(), callValue);
    // An upstream that sends at once may deliver values and even the completion inside this call,
    // before the caller holds the token.
    upstream.subscribe(sink);
    return AnyCancellable(std::static_pointer_cast<Cancellable>(sink));
}

}  // namespace combine::detail
