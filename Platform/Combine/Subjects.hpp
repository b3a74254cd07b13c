#pragma once
// Subjects: publishers that code feeds by hand. send may be called from any
// thread; each subscriber gets the values sent while it has demand.
// PassthroughSubject drops a value for a subscriber without demand;
// CurrentValueSubject keeps the newest such value and delivers it on the next
// request, and gives every new subscriber its current value first. After a
// completion, later sends do nothing and new subscribers get the completion.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Combine/Publisher.hpp"

namespace combine {

namespace detail {

template <class T, class F>
class SubjectCore;

/// One subscriber's link to a subject.
template <class T, class F>
class Conduit final : public Subscription, public std::enable_shared_from_this<Conduit<T, F>> {
public:
    Conduit(std::weak_ptr<SubjectCore<T, F>> core, std::shared_ptr<Subscriber<T, F>> downstream,
            std::optional<T> initial, bool keepLatest)
        : core_(std::move(core)),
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
        {
            std::lock_guard lock(mutex_);
            downstream_.reset();
            held_.reset();
        }
        if (auto core = core_.lock()) core->remove(this);
    }
    void offer(const T& value) {
        std::shared_ptr<Subscriber<T, F>> down;
        {
            std::lock_guard lock(mutex_);
            if (!downstream_) return;
            if (demand_.isNone() || delivering_) {
                if (keepLatest_ || delivering_) held_ = value;
                return;
            }
            demand_.consumeOne();
            delivering_ = true;
            down = downstream_;
        }
        Demand more = down->receive(value);
        {
            std::lock_guard lock(mutex_);
            demand_ += more;
            delivering_ = false;
        }
        drainHeld();
    }
    void finish(const Subscribers::Completion<F>& completion) {
        std::shared_ptr<Subscriber<T, F>> down;
        {
            std::lock_guard lock(mutex_);
            down = std::move(downstream_);
            held_.reset();
        }
        if (down) down->receiveCompletion(completion);
    }

private:
    void drainHeld() {
        for (;;) {
            std::shared_ptr<Subscriber<T, F>> down;
            std::optional<T> value;
            {
                std::lock_guard lock(mutex_);
                if (!downstream_ || !held_ || demand_.isNone() || delivering_) return;
                value = std::move(held_);
                held_.reset();
                demand_.consumeOne();
                delivering_ = true;
                down = downstream_;
            }
            Demand more = down->receive(std::move(*value));
            std::lock_guard lock(mutex_);
            demand_ += more;
            delivering_ = false;
        }
    }

    std::weak_ptr<SubjectCore<T, F>> core_;
    std::mutex mutex_;
    std::shared_ptr<Subscriber<T, F>> downstream_;
    std::optional<T> held_;
    Demand demand_ = Demand::none();
    const bool keepLatest_;
    bool delivering_ = false;
};

/// The subscriber list shared by both subjects.
template <class T, class F>
class SubjectCore final : public std::enable_shared_from_this<SubjectCore<T, F>> {
public:
    explicit SubjectCore(bool keepLatest) : keepLatest_(keepLatest) {}

    void attach(std::shared_ptr<Subscriber<T, F>> subscriber, std::optional<T> initial) {
        std::optional<Subscribers::Completion<F>> completion;
        std::shared_ptr<Conduit<T, F>> conduit;
        {
            std::lock_guard lock(mutex_);
            completion = completion_;
            if (!completion) {
                conduit = std::make_shared<Conduit<T, F>>(this->weak_from_this(), subscriber, std::move(initial),
                                                          keepLatest_);
                conduits_.push_back(conduit);
            }
        }
        if (completion) {
            subscriber->receiveSubscription(EmptySubscription::make());
            subscriber->receiveCompletion(*completion);
            return;
        }
        subscriber->receiveSubscription(conduit);
    }
    void send(const T& value) {
        for (auto& conduit : snapshot()) conduit->offer(value);
    }
    void send(const Subscribers::Completion<F>& completion) {
        std::vector<std::shared_ptr<Conduit<T, F>>> conduits;
        {
            std::lock_guard lock(mutex_);
            if (completion_) return;
            completion_ = completion;
            conduits.swap(conduits_);
        }
        for (auto& conduit : conduits) conduit->finish(completion);
    }
    bool isCompleted() const {
        std::lock_guard lock(mutex_);
        return completion_.has_value();
    }
    void remove(const Conduit<T, F>* conduit) {
        std::shared_ptr<Conduit<T, F>> removed;
        std::lock_guard lock(mutex_);
        for (auto it = conduits_.begin(); it != conduits_.end(); ++it) {
            if (it->get() == conduit) {
                removed = std::move(*it);  // released after the lock
                conduits_.erase(it);
                break;
            }
        }
    }
    std::size_t subscriberCount() const {
        std::lock_guard lock(mutex_);
        return conduits_.size();
    }

private:
    std::vector<std::shared_ptr<Conduit<T, F>>> snapshot() const {
        std::lock_guard lock(mutex_);
        return conduits_;
    }
    const bool keepLatest_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Conduit<T, F>>> conduits_;
    std::optional<Subscribers::Completion<F>> completion_;
};

}  // namespace detail

template <class Output, class Failure = Never>
class PassthroughSubject final : public Publisher<Output, Failure> {
public:
    static std::shared_ptr<PassthroughSubject> create() { return std::make_shared<PassthroughSubject>(); }
    PassthroughSubject() : core_(std::make_shared<detail::SubjectCore<Output, Failure>>(false)) {}

    void send(const Output& value) { core_->send(value); }
    void send(const Subscribers::Completion<Failure>& completion) { core_->send(completion); }
    void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) override {
        core_->attach(std::move(subscriber), std::nullopt);
    }
    /// Subscribers attached now (for tests).
    std::size_t subscriberCount() const { return core_->subscriberCount(); }

private:
    std::shared_ptr<detail::SubjectCore<Output, Failure>> core_;
};

template <class Output, class Failure = Never>
class CurrentValueSubject final : public Publisher<Output, Failure> {
public:
    static std::shared_ptr<CurrentValueSubject> create(Output initial) {
        return std::make_shared<CurrentValueSubject>(std::move(initial));
    }
    explicit CurrentValueSubject(Output initial)
        : core_(std::make_shared<detail::SubjectCore<Output, Failure>>(true)), value_(std::move(initial)) {}

    Output value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    /// Same as send(value).
    void setValue(Output value) { send(std::move(value)); }
    /// Stores `value` as the current value and sends it (nothing after a completion).
    void send(Output value) {
        if (core_->isCompleted()) return;
        {
            std::lock_guard lock(mutex_);
            value_ = value;
        }
        core_->send(value);
    }
    void send(const Subscribers::Completion<Failure>& completion) { core_->send(completion); }
    void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) override {
        core_->attach(std::move(subscriber), value());
    }
    std::size_t subscriberCount() const { return core_->subscriberCount(); }

private:
    std::shared_ptr<detail::SubjectCore<Output, Failure>> core_;
    mutable std::mutex mutex_;
    Output value_;
};

}  // namespace combine
