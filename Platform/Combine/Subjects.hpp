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

class SubjectConduit;

/// The subscriber list shared by both subjects, compiled once (Subjects.cpp).
class SubjectCore final : public std::enable_shared_from_this<SubjectCore> {
public:
    SubjectCore(const ValueOps* values, const ValueOps* failures, bool keepLatest)
        : values_(values), failures_(failures), keepLatest_(keepLatest) {}
    static std::shared_ptr<SubjectCore> create(const ValueOps* values, const ValueOps* failures, bool keepLatest);

    /// `initial`, when set, is held for the subscriber until its first demand.
    void attach(std::shared_ptr<ErasedSubscriber> subscriber, BoxedValue initial);
    void send(const void* value);
    /// Ends every subscription with the failure (null: finished); once.
    void finish(const void* failure);
    bool isCompleted() const;
    void remove(const SubjectConduit* conduit);
    std::size_t subscriberCount() const;

private:
    std::vector<std::shared_ptr<SubjectConduit>> snapshot() const;
    const ValueOps* const values_;
    const ValueOps* const failures_;
    const bool keepLatest_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SubjectConduit>> conduits_;
    bool completed_ = false;
    BoxedValue failure_;
};

}  // namespace detail

template <class Output, class Failure = Never>
class PassthroughSubject final : public Publisher<Output, Failure> {
public:
    static std::shared_ptr<PassthroughSubject> create() { return std::make_shared<PassthroughSubject>(); }
    PassthroughSubject()
        : core_(detail::SubjectCore::create(detail::valueOps<Output>(), detail::failureOps<Failure>(), false)) {}

    void send(const Output& value) { core_->send(&value); }
    void send(const Subscribers::Completion<Failure>& completion) { core_->finish(detail::failureOf(completion)); }
    void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) override {
        core_->attach(std::move(subscriber), {});
    }
    void receiveErased(std::shared_ptr<detail::ErasedSubscriber> subscriber) override {
        core_->attach(std::move(subscriber), {});
    }
    /// Subscribers attached now (for tests).
    std::size_t subscriberCount() const { return core_->subscriberCount(); }

private:
    std::shared_ptr<detail::SubjectCore> core_;
};

template <class Output, class Failure = Never>
class CurrentValueSubject final : public Publisher<Output, Failure> {
public:
    static std::shared_ptr<CurrentValueSubject> create(Output initial) {
        return std::make_shared<CurrentValueSubject>(std::move(initial));
    }
    explicit CurrentValueSubject(Output initial)
        : core_(detail::SubjectCore::create(detail::valueOps<Output>(), detail::failureOps<Failure>(), true)),
          value_(std::move(initial)) {}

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
        core_->send(&value);
    }
    void send(const Subscribers::Completion<Failure>& completion) { core_->finish(detail::failureOf(completion)); }
    void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) override {
        receiveErased(std::move(subscriber));
    }
    void receiveErased(std::shared_ptr<detail::ErasedSubscriber> subscriber) override {
        detail::BoxedValue initial;
        {
            std::lock_guard lock(mutex_);
            initial = detail::BoxedValue::copyOf(detail::valueOps<Output>(), &value_);
        }
        core_->attach(std::move(subscriber), std::move(initial));
    }
    std::size_t subscriberCount() const { return core_->subscriberCount(); }

private:
    std::shared_ptr<detail::SubjectCore> core_;
    mutable std::mutex mutex_;
    Output value_;
};

}  // namespace combine
