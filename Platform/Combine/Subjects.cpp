/*
 * Fans values and a single completion out to a subject's subscribers, using type-erased value
 * operations so that one compiled copy serves all value types. The core lists one conduit per live
 * subscription; send copies that list under the core's lock and offers the value to each conduit
 * after releasing it. A conduit guards its demand, its held value and a delivering flag with its
 * own lock, and releases that lock before calling the subscriber. Finishing empties the list and
 * stores the failure, so that later subscribers are completed as soon as they attach.
 */
#include "Platform/Combine/Subjects.hpp"

namespace combine::detail {

/// One subscriber's link to a subject.
class SubjectConduit final : public Subscription {
public:
    SubjectConduit(std::weak_ptr<SubjectCore> core, const ValueOps* values,
                   std::shared_ptr<ErasedSubscriber> downstream, BoxedValue initial, bool keepLatest)
        : core_(std::move(core)),
          values_(values),
          downstream_(std::move(downstream)),
          held_(std::move(initial)),
          keepLatest_(keepLatest) {}

    void request(Demand demand) override {
        {
            std::lock_guard lock(mutex_);
            if (!downstream_) return;
            demand_ += demand;
        }
        drainHeld();
    }
    void cancel() override {
        // Declared outside the locked block so that the held value's destructor, which may run
        // arbitrary code, runs after the mutex is released.
        BoxedValue dropped;
        {
            std::lock_guard lock(mutex_);
            downstream_.reset();
            dropped = std::move(held_);
        }
        // The core owns its conduits, so the link back is weak to avoid a cycle. The call comes
        // after mutex_ is released, so the conduit's lock and the core's are not nested here.
        if (auto core = core_.lock()) core->remove(this);
    }
    void offer(const void* value) {
        std::shared_ptr<ErasedSubscriber> down;
        BoxedValue replaced;
        {
            std::lock_guard lock(mutex_);
            if (!downstream_) return;
            if (demand_.isNone() || delivering_) {
                // Without demand, keepLatest_ decides. If 4 and then 5 are sent, a conduit that
                // keeps the latest ends up holding 5 and delivers it on the next request, while
                // the other kind holds nothing.
                if (keepLatest_ || delivering_) {
                    replaced = std::move(held_);
                    held_ = BoxedValue::copyOf(values_, value);
                }
                return;
            }
            demand_.consumeOne();
            // Set before the lock is released, so that while the subscriber is busy neither a
            // nested offer nor a request from another thread starts a second value.
            delivering_ = true;
            down = downstream_;
        }
        Demand more = values_->receiveCopy(*down, value);
        {
            std::lock_guard lock(mutex_);
            demand_ += more;
            delivering_ = false;
        }
        // Picks up a value parked while the subscriber was busy; otherwise it would wait for
        // another request or send.
        drainHeld();
    }
    void finish(const void* failure) {
        std::shared_ptr<ErasedSubscriber> down;
        BoxedValue dropped;
        {
            std::lock_guard lock(mutex_);
            // Moving the pointer out makes a second finish silent and turns away later offers. A
            // value still held is discarded.
            down = std::move(downstream_);
            dropped = std::move(held_);
        }
        if (down) down->receiveCompletionErased(failure);
    }

private:
    // Loops because the subscriber may add demand or cause another value to be held while it
    // receives. A request made during that call returns at once on delivering_, and the next pass
    // sees its demand. With demand 1 and 7 held, it sends 7 and stops at demand 0 unless receive
    // returned more.
    void drainHeld() {
        for (;;) {
            std::shared_ptr<ErasedSubscriber> down;
            BoxedValue value;
            {
                std::lock_guard lock(mutex_);
                if (!downstream_ || !held_ || demand_.isNone() || delivering_) return;
                value = std::move(held_);
                demand_.consumeOne();
                delivering_ = true;
                down = downstream_;
            }
            Demand more = down->receiveErased(value.get());
            std::lock_guard lock(mutex_);
            demand_ += more;
            delivering_ = false;
        }
    }

    const std::weak_ptr<SubjectCore> core_;
    const ValueOps* const values_;
    std::mutex mutex_;
    std::shared_ptr<ErasedSubscriber> downstream_;
    BoxedValue held_;
    Demand demand_ = Demand::none();
    const bool keepLatest_;
    bool delivering_ = false;
};

std::shared_ptr<SubjectCore> SubjectCore::create(const ValueOps* values, const ValueOps* failures, bool keepLatest) {
    return std::make_shared<SubjectCore>(values, failures, keepLatest);
}

void SubjectCore::attach(std::shared_ptr<ErasedSubscriber> subscriber, BoxedValue initial) {
    bool completed = false;
    BoxedValue failure;
    std::shared_ptr<SubjectConduit> conduit;
    {
        // Testing completed_ and joining the list happen under one lock, so a concurrent finish
        // either finds the conduit or is seen here. No subscriber misses the completion.
        std::lock_guard lock(mutex_);
        completed = completed_;
        if (completed) {
            failure = BoxedValue::copyOf(failures_, failure_.get());
        } else {
            conduit = std::make_shared<SubjectConduit>(weak_from_this(), values_, subscriber, std::move(initial),
                                                       keepLatest_);
            conduits_.push_back(conduit);
        }
    }
    if (completed) {
        // Even a subscriber that comes too late gets a subscription first, keeping the order of
        // subscription before completion.
        subscriber->receiveSubscription(EmptySubscription::make());
        subscriber->receiveCompletionErased(failure.get());
        return;
    }
    subscriber->receiveSubscription(conduit);
}

void SubjectCore::attachWithCurrent(std::shared_ptr<ErasedSubscriber> subscriber, std::mutex& currentMutex,
                                    const void* current) {
    BoxedValue initial;
    {
        std::lock_guard lock(currentMutex);
        initial = BoxedValue::copyOf(values_, current);
    }
    attach(std::move(subscriber), std::move(initial));
}

void SubjectCore::send(const void* value) {
    // The snapshot's strong references keep conduits alive through the loop, and subscribers may
    // cancel or attach from inside a callback. A conduit cancelled midway ignores its offer; one
    // attached midway is not in this round.
    for (auto& conduit : snapshot()) conduit->offer(value);
}

void SubjectCore::finish(const void* failure) {
    std::vector<std::shared_ptr<SubjectConduit>> conduits;
    {
        std::lock_guard lock(mutex_);
        if (completed_) return;
        completed_ = true;
        failure_ = BoxedValue::copyOf(failures_, failure);
        conduits.swap(conduits_);
    }
    for (auto& conduit : conduits) conduit->finish(failure);
}

bool SubjectCore::isCompleted() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

void SubjectCore::remove(const SubjectConduit* conduit) {
    // Locals are destroyed in reverse order, so this must stay declared before the lock. Dropping
    // the last reference can destroy the subscriber, whose code may call back into the core. After
    // finish has emptied the list, the search simply finds nothing.
    std::shared_ptr<SubjectConduit> removed;
    std::lock_guard lock(mutex_);
    for (auto it = conduits_.begin(); it != conduits_.end(); ++it) {
        if (it->get() == conduit) {
            removed = std::move(*it);  // released after the lock
            conduits_.erase(it);
            break;
        }
    }
}

std::size_t SubjectCore::subscriberCount() const {
    std::lock_guard lock(mutex_);
    return conduits_.size();
}

std::vector<std::shared_ptr<SubjectConduit>> SubjectCore::snapshot() const {
    std::lock_guard lock(mutex_);
    return conduits_;
}

SubjectRef::SubjectRef(const ValueOps* values, const ValueOps* failures, bool keepLatest)
    : core_(SubjectCore::create(values, failures, keepLatest)) {}

SubjectRef::~SubjectRef() = default;

}  // namespace combine::detail
