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
    /// Attaches with a copy of `current` (read under `currentMutex`) held first.
    void attachWithCurrent(std::shared_ptr<ErasedSubscriber> subscriber, std::mutex& currentMutex, const void* current);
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

/// The owning handle of a subject's core; creating and releasing it is compiled once.
class SubjectRef {
public:
    SubjectRef(const ValueOps* values, const ValueOps* failures, bool keepLatest);
    SubjectRef(const SubjectRef&) = delete;
    SubjectRef& operator=(const SubjectRef&) = delete;
    ~SubjectRef();
    SubjectCore* operator->() const { return core_.get(); }

private:
    std::shared_ptr<SubjectCore> core_;
};

}  // namespace detail

template <class Output, class Failure = Never>
class PassthroughSubject final : public Publisher<Output, Failure> {
public:
    static std::shared_ptr<PassthroughSubject> create() { return detail::makePublisherShared<PassthroughSubject>(); }
    PassthroughSubject()
        : Publisher<Output, Failure>(&attachToSubject),
          core_(detail::valueOps<Output>(), detail::failureOps<Failure>(), false) {}

    void send(const Output& value) { core_->send(&value); }
    void send(const Subscribers::Completion<Failure>& completion) { core_->finish(detail::failureOf(completion)); }
    void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) override {
        core_->attach(std::move(subscriber), {});
    }
    /// Subscribers attached now (for tests).
    std::size_t subscriberCount() const { return core_->subscriberCount(); }

private:
    static void attachToSubject(detail::PublisherBase& publisher,
                                std::shared_ptr<detail::ErasedSubscriber> subscriber) {
        static_cast<PassthroughSubject&>(publisher).core_->attach(std::move(subscriber), {});
    }
    detail::SubjectRef core_;
};

template <class Output, class Failure = Never>
class CurrentValueSubject final : public Publisher<Output, Failure> {
public:
    static std::shared_ptr<CurrentValueSubject> create(Output initial) {
        return detail::makePublisherShared<CurrentValueSubject>(std::move(initial));
    }
    explicit CurrentValueSubject(Output initial)
        : Publisher<Output, Failure>(&attachToSubject),
          core_(detail::valueOps<Output>(), detail::failureOps<Failure>(), true),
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
        this->receiveErased(std::move(subscriber));
    }
    std::size_t subscriberCount() const { return core_->subscriberCount(); }

private:
    static void attachToSubject(detail::PublisherBase& publisher,
                                std::shared_ptr<detail::ErasedSubscriber> subscriber) {
        auto& subject = static_cast<CurrentValueSubject&>(publisher);
        subject.core_->attachWithCurrent(std::move(subscriber), subject.mutex_, &subject.value_);
    }
    detail::SubjectRef core_;
    mutable std::mutex mutex_;
    Output value_;
};

}  // namespace combine
