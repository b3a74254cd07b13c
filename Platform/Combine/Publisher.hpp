#pragma once
// The core of the reactive streams: publishers, subscribers and subscriptions
// with demand, as the platform's reactive framework defines them.
//
// Contract: a publisher hands each new subscriber one Subscription (through
// receiveSubscription); the subscriber asks for values with request(demand);
// the publisher sends at most that many values (receive returns further demand
// to add), then at most one completion, after which nothing more is sent.
// cancel() ends the subscription: no value or completion is sent after it
// returns (except one already being delivered on another thread), and the
// subscription releases its subscriber. Calls into one subscriber are never
// concurrent. No lock is held while a subscriber is called.
//
// AnyPublisher is the one publisher type code passes around; the operators are
// its methods (Operators.hpp, included at the end).

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Platform/Combine/Cancellable.hpp"
#include "Platform/Combine/Scheduler.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"

namespace combine {

/// The failure type of a publisher that never fails; it has no values.
struct Never {
    Never() = delete;
};

/// The value of a publisher that only says that something happened.
struct Void {
    constexpr bool operator==(const Void&) const { return true; }
};

/// A number of values a subscriber asks for, or unlimited.
class Demand {
public:
    static constexpr Demand unlimited() { return Demand(kUnlimited); }
    static constexpr Demand none() { return Demand(0); }
    static constexpr Demand max(std::size_t count) { return Demand(count < kUnlimited ? count : kUnlimited - 1); }

    constexpr bool isUnlimited() const { return value_ == kUnlimited; }
    /// The count, or nothing when unlimited.
    constexpr std::optional<std::size_t> maxCount() const {
        return isUnlimited() ? std::nullopt : std::optional<std::size_t>(value_);
    }
    constexpr bool isNone() const { return value_ == 0; }
    constexpr bool operator==(const Demand&) const = default;

    /// Unlimited absorbs; counts add without overflowing into unlimited.
    constexpr Demand operator+(Demand other) const {
        if (isUnlimited() || other.isUnlimited()) return unlimited();
        return max(value_ > kUnlimited - 1 - other.value_ ? kUnlimited - 1 : value_ + other.value_);
    }
    constexpr Demand& operator+=(Demand other) { return *this = *this + other; }
    /// One value sent: unlimited stays, a count goes down (not below zero).
    constexpr Demand& consumeOne() {
        if (!isUnlimited() && value_ > 0) --value_;
        return *this;
    }

private:
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
    constexpr explicit Demand(std::size_t value) : value_(value) {}
    std::size_t value_;
};

struct Subscribers {
    /// How a stream ended: finished, or failed with an error of the failure type.
    template <class Failure>
    class Completion {
    public:
        static Completion finished() { return Completion(); }
        static Completion failure(Failure error) { return Completion(std::move(error)); }
        bool isFinished() const { return !error_.has_value(); }
        /// The error of a failure; calling it on finished is a programming error.
        const Failure& error() const { return *error_; }

    private:
        Completion() = default;
        explicit Completion(Failure error) : error_(std::move(error)) {}
        std::optional<Failure> error_;
    };
};

class Subscription : public Cancellable {
public:
    /// Adds `demand` to what the subscriber asked for.
    virtual void request(Demand demand) = 0;
};

template <class Input, class Failure>
class Subscriber {
public:
    using InputType = Input;
    using FailureType = Failure;
    virtual ~Subscriber() = default;
    virtual void receiveSubscription(std::shared_ptr<Subscription> subscription) = 0;
    /// One value; returns demand to add to the current one.
    virtual Demand receive(Input input) = 0;
    virtual void receiveCompletion(Subscribers::Completion<Failure> completion) = 0;
};

template <class Output, class Failure>
class AnyPublisher;

template <class Output, class Failure>
class Publisher : public std::enable_shared_from_this<Publisher<Output, Failure>> {
public:
    using OutputType = Output;
    using FailureType = Failure;
    virtual ~Publisher() = default;
    /// Attaches `subscriber` (see the contract at the top).
    virtual void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) = 0;
    AnyPublisher<Output, Failure> eraseToAnyPublisher();
};

class ThrottleFlush;

namespace detail {
template <class T>
struct IsAnyPublisher : std::false_type {};
template <class O, class F>
struct IsAnyPublisher<AnyPublisher<O, F>> : std::true_type {
    using Output = O;
    using Failure = F;
};
}  // namespace detail

/// A shared handle to any publisher, carrying the operators. Copies share the
/// publisher. A default-constructed AnyPublisher is empty; subscribing to it is
/// a programming error.
template <class Output, class Failure>
class AnyPublisher {
public:
    using OutputType = Output;
    using FailureType = Failure;

    AnyPublisher() = default;
    template <class P, class = std::enable_if_t<std::is_base_of_v<Publisher<Output, Failure>, P>>>
    AnyPublisher(std::shared_ptr<P> publisher)  // NOLINT(implicit)
        : publisher_(std::move(publisher)) {}

    explicit operator bool() const { return publisher_ != nullptr; }
    const std::shared_ptr<Publisher<Output, Failure>>& publisher() const { return publisher_; }
    void subscribe(std::shared_ptr<Subscriber<Output, Failure>> subscriber) const;

    /// Each value transformed by `transform`.
    template <class F, class R = std::invoke_result_t<F&, Output>>
    AnyPublisher<R, Failure> map(F transform) const;
    /// The values for which `isIncluded` is true.
    AnyPublisher filter(std::function<bool(const Output&)> isIncluded) const;
    /// Drops a value equal to the value before it (the first always passes).
    AnyPublisher removeDuplicates() const;
    AnyPublisher removeDuplicates(std::function<bool(const Output&, const Output&)> equal) const;
    /// Drops the first `count` values.
    AnyPublisher dropFirst(std::size_t count = 1) const;
    /// At most one value per `interval`, delivered on `scheduler`. A value after
    /// a quiet interval (or the first one) is delivered at once; values arriving
    /// within `interval` of the last delivery are held and, at the end of the
    /// interval, the newest (latest true) or the first (latest false) of them is
    /// delivered. A completion from upstream delivers a held value first. `flush`,
    /// when given, can deliver a held value at once. Cancelling drops a held value.
    AnyPublisher throttle(TimeInterval interval, std::shared_ptr<Scheduler> scheduler, bool latest,
                          std::shared_ptr<ThrottleFlush> flush = nullptr) const;
    /// Values and completion delivered on `scheduler`, in order.
    AnyPublisher receiveOn(std::shared_ptr<Scheduler> scheduler) const;
    /// For a publisher of publishers: subscribes to each new inner publisher,
    /// cancelling the previous one, and passes on only the newest inner's values.
    /// Finishes when upstream and the current inner have finished; any failure ends it.
    template <class O = Output, class Inner = detail::IsAnyPublisher<O>>
    AnyPublisher<typename Inner::Output, Failure> switchToLatest() const;
    /// On failure, continues with the publisher `handler` makes from the error.
    template <class H, class P = std::invoke_result_t<H&, const Failure&>>
    AnyPublisher<typename P::OutputType, typename P::FailureType> catchError(H handler) const;
    /// Pairs the n-th value of this publisher with the n-th of `other`. Finishes
    /// when either finished and has no unpaired values left; any failure ends it.
    template <class Other>
    AnyPublisher<std::pair<Output, Other>, Failure> zip(AnyPublisher<Other, Failure> other) const;

    /// Subscribes with unlimited demand.
    AnyCancellable sink(foundation::UniqueFunction<void(Subscribers::Completion<Failure>)> receiveCompletion,
                        foundation::UniqueFunction<void(Output)> receiveValue) const;
    /// Subscribes with unlimited demand (publishers that never fail).
    template <class F = Failure, class = std::enable_if_t<std::is_same_v<F, Never>>>
    AnyCancellable sink(foundation::UniqueFunction<void(Output)> receiveValue) const;
    /// Calls `(object->*setter)(value)` for each value; holds `object` strongly
    /// for the life of the subscription (publishers that never fail).
    template <class Root, class Arg, class F = Failure, class = std::enable_if_t<std::is_same_v<F, Never>>>
    AnyCancellable assign(std::shared_ptr<Root> object, void (Root::*setter)(Arg)) const;
    /// As above, but holds `object` weakly and drops values once it is gone.
    template <class Root, class Arg, class F = Failure, class = std::enable_if_t<std::is_same_v<F, Never>>>
    AnyCancellable assign(std::weak_ptr<Root> object, void (Root::*setter)(Arg)) const;

private:
    std::shared_ptr<Publisher<Output, Failure>> publisher_;
};

template <class Output, class Failure>
AnyPublisher<Output, Failure> Publisher<Output, Failure>::eraseToAnyPublisher() {
    return AnyPublisher<Output, Failure>(this->shared_from_this());
}

}  // namespace combine

#include "Platform/Combine/Operators.hpp"
