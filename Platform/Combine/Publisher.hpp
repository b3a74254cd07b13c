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
//
// The subscription state machines (locking, cancellation, demand) are compiled
// once, in Operators.cpp and Subjects.cpp, against ErasedSubscriber and
// PublisherBase: values cross them as pointers, with a small ValueOps table per
// type for copying and holding. The templates here only adapt types to that
// core, so a new value type costs a few small functions rather than another
// copy of every subscription class.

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
#include "Platform/Foundation/FatalError.hpp"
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

namespace detail {

/// The subscriber side the compiled core talks to: values arrive as a pointer
/// to the input type (the callee may move from it), a completion as a pointer
/// to the failure (null when finished).
class ErasedSubscriber {
public:
    virtual ~ErasedSubscriber() = default;
    virtual void receiveSubscription(std::shared_ptr<Subscription> subscription) = 0;
    virtual Demand receiveErased(void* value) = 0;
    virtual void receiveCompletionErased(const void* failure) = 0;
};

/// What the compiled core needs to hold values of a type it never names.
struct ValueOps {
    void* (*copyNew)(const void* value);
    void* (*moveNew)(void* value);
    void (*deleteValue)(void* value);
    /// Hands `subscriber` a copy of `value` (made on the stack).
    Demand (*receiveCopy)(ErasedSubscriber& subscriber, const void* value);
};

template <class T>
struct ValueOpsFor {
    static void* copyNew(const void* value) {
        if constexpr (std::is_copy_constructible_v<T>) {
            return new T(*static_cast<const T*>(value));
        } else {
            foundation::fatalError("Combine: this operator copies values, and the value type cannot be copied");
        }
    }
    static void* moveNew(void* value) { return new T(std::move(*static_cast<T*>(value))); }
    static void deleteValue(void* value) { delete static_cast<T*>(value); }
    static Demand receiveCopy(ErasedSubscriber& subscriber, const void* value) {
        if constexpr (std::is_copy_constructible_v<T>) {
            T copy(*static_cast<const T*>(value));
            return subscriber.receiveErased(&copy);
        } else {
            foundation::fatalError("Combine: this operator copies values, and the value type cannot be copied");
        }
    }
    static constexpr ValueOps ops{&copyNew, &moveNew, &deleteValue, &receiveCopy};
};

template <class T>
const ValueOps* valueOps() {
    return &ValueOpsFor<T>::ops;
}
/// Failures of Never need no handling: none is ever sent.
template <class F>
const ValueOps* failureOps() {
    if constexpr (std::is_same_v<F, Never>) {
        return nullptr;
    } else {
        return &ValueOpsFor<F>::ops;
    }
}

/// One heap-held value of a type known only through its ValueOps. Move-only.
class BoxedValue {
public:
    BoxedValue() = default;
    static BoxedValue copyOf(const ValueOps* ops, const void* value) {
        return value ? BoxedValue(ops, ops->copyNew(value)) : BoxedValue();
    }
    static BoxedValue takeFrom(const ValueOps* ops, void* value) {
        return value ? BoxedValue(ops, ops->moveNew(value)) : BoxedValue();
    }
    BoxedValue(BoxedValue&& other) noexcept : ops_(other.ops_), value_(std::exchange(other.value_, nullptr)) {}
    BoxedValue& operator=(BoxedValue&& other) noexcept {
        if (this != &other) {
            reset();
            ops_ = other.ops_;
            value_ = std::exchange(other.value_, nullptr);
        }
        return *this;
    }
    BoxedValue(const BoxedValue&) = delete;
    BoxedValue& operator=(const BoxedValue&) = delete;
    ~BoxedValue() { reset(); }

    explicit operator bool() const { return value_ != nullptr; }
    void* get() const { return value_; }
    void reset() {
        if (value_) ops_->deleteValue(std::exchange(value_, nullptr));
    }

private:
    BoxedValue(const ValueOps* ops, void* value) : ops_(ops), value_(value) {}
    const ValueOps* ops_ = nullptr;
    void* value_ = nullptr;
};

template <class T>
void deleteErased(void* object) {
    delete static_cast<T*>(object);
}
/// Shares `object` under one control block type for every object type.
std::shared_ptr<void> shareErased(void* object, void (*destroy)(void*));
/// A shared_ptr<T> that owns its object through the common control block.
template <class T, class... Args>
std::shared_ptr<T> makeErasedShared(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    return std::shared_ptr<T>(shareErased(object, &deleteErased<T>), object);
}

/// One owned object (an operator's function, a sink's handler) of a type the
/// core never names; releasing it is compiled once.
class ErasedObject {
public:
    ErasedObject() = default;
    template <class T>
    static ErasedObject of(T object) {
        return ErasedObject(new T(std::move(object)), &deleteErased<T>);
    }
    ErasedObject(ErasedObject&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)), destroy_(other.destroy_) {}
    ErasedObject& operator=(ErasedObject&&) = delete;
    ~ErasedObject();
    /// Shared ownership of the object (null when empty).
    std::shared_ptr<void> share() &&;

private:
    ErasedObject(void* object, void (*destroy)(void*)) : object_(object), destroy_(destroy) {}
    void* object_ = nullptr;
    void (*destroy_)(void*) = nullptr;
};

/// The publisher side the compiled core talks to. How a publisher attaches
/// subscribers is a function pointer rather than a virtual, so that only
/// publishers written against typed subscribers instantiate the adapter to them.
class PublisherBase : public std::enable_shared_from_this<PublisherBase> {
public:
    using Attach = void (*)(PublisherBase& publisher, std::shared_ptr<ErasedSubscriber> subscriber);
    virtual ~PublisherBase() = default;
    void receiveErased(std::shared_ptr<ErasedSubscriber> subscriber) { attach_(*this, std::move(subscriber)); }

protected:
    explicit PublisherBase(Attach attach) : attach_(attach) {}

private:
    const Attach attach_;
};

/// Takes ownership of a new publisher under the one control block type every
/// publisher shares.
std::shared_ptr<PublisherBase> adoptPublisher(PublisherBase* publisher);
template <class P, class... Args>
std::shared_ptr<P> makePublisherShared(Args&&... args) {
    P* publisher = new P(std::forward<Args>(args)...);
    return std::shared_ptr<P>(adoptPublisher(publisher), publisher);
}

/// A shared reference to a publisher; copying and releasing it is compiled once.
class PublisherRef {
public:
    PublisherRef() = default;
    explicit PublisherRef(std::shared_ptr<PublisherBase> publisher) noexcept : publisher_(std::move(publisher)) {}
    PublisherRef(const PublisherRef& other);
    PublisherRef& operator=(const PublisherRef& other);
    PublisherRef(PublisherRef&& other) noexcept = default;
    PublisherRef& operator=(PublisherRef&& other) noexcept;
    ~PublisherRef();

    explicit operator bool() const { return publisher_ != nullptr; }
    /// Attaches `subscriber`; an empty reference is a programming error.
    void subscribe(std::shared_ptr<ErasedSubscriber> subscriber) const;

private:
    std::shared_ptr<PublisherBase> publisher_;
};

template <class F>
Subscribers::Completion<F> completionFrom(const void* failure) {
    if constexpr (!std::is_same_v<F, Never>) {
        if (failure) return Subscribers::Completion<F>::failure(*static_cast<const F*>(failure));
    }
    return Subscribers::Completion<F>::finished();
}
template <class F>
const void* failureOf(const Subscribers::Completion<F>& completion) {
    return completion.isFinished() ? nullptr : static_cast<const void*>(&completion.error());
}

}  // namespace detail

template <class Input, class Failure>
class Subscriber : public detail::ErasedSubscriber {
public:
    using InputType = Input;
    using FailureType = Failure;
    /// One value; returns demand to add to the current one.
    virtual Demand receive(Input input) = 0;
    virtual void receiveCompletion(Subscribers::Completion<Failure> completion) = 0;

    Demand receiveErased(void* value) final { return receive(std::move(*static_cast<Input*>(value))); }
    void receiveCompletionErased(const void* failure) final {
        receiveCompletion(detail::completionFrom<Failure>(failure));
    }
};

namespace detail {
/// Lets a publisher written against typed subscribers serve the core.
template <class T, class F>
class TypedSubscriberAdapter final : public Subscriber<T, F> {
public:
    explicit TypedSubscriberAdapter(std::shared_ptr<ErasedSubscriber> target) : target_(std::move(target)) {}
    void receiveSubscription(std::shared_ptr<Subscription> subscription) override {
        target_->receiveSubscription(std::move(subscription));
    }
    Demand receive(T input) override { return target_->receiveErased(&input); }
    void receiveCompletion(Subscribers::Completion<F> completion) override {
        target_->receiveCompletionErased(failureOf(completion));
    }

private:
    std::shared_ptr<ErasedSubscriber> target_;
};
}  // namespace detail

template <class Output, class Failure>
class AnyPublisher;

template <class Output, class Failure>
class Publisher : public detail::PublisherBase {
public:
    using OutputType = Output;
    using FailureType = Failure;
    Publisher() : PublisherBase(&attachTyped) {}
    /// Attaches `subscriber` (see the contract at the top).
    virtual void receive(std::shared_ptr<Subscriber<Output, Failure>> subscriber) = 0;
    AnyPublisher<Output, Failure> eraseToAnyPublisher();

protected:
    /// For publishers that serve the core directly.
    explicit Publisher(Attach attach) : PublisherBase(attach) {}

private:
    static void attachTyped(PublisherBase& publisher, std::shared_ptr<detail::ErasedSubscriber> subscriber) {
        static_cast<Publisher&>(publisher).receive(
            detail::makeErasedShared<detail::TypedSubscriberAdapter<Output, Failure>>(std::move(subscriber)));
    }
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
        : publisher_(std::shared_ptr<detail::PublisherBase>(std::move(publisher))) {}

    explicit operator bool() const { return static_cast<bool>(publisher_); }
    void subscribe(std::shared_ptr<Subscriber<Output, Failure>> subscriber) const;

    /// Each value transformed by `transform`.
    template <class F, class R = std::invoke_result_t<F&, Output>>
    AnyPublisher<R, Failure> map(F transform) const;
    /// The values for which `isIncluded` is true.
    template <class P>
    AnyPublisher filter(P isIncluded) const;
    /// Drops a value equal to the value before it (the first always passes).
    AnyPublisher removeDuplicates() const;
    template <class E>
    AnyPublisher removeDuplicates(E equal) const;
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
    template <class, class>
    friend class AnyPublisher;
    friend class Publisher<Output, Failure>;
    explicit AnyPublisher(detail::PublisherRef publisher) : publisher_(std::move(publisher)) {}
    detail::PublisherRef publisher_;
};

template <class Output, class Failure>
AnyPublisher<Output, Failure> Publisher<Output, Failure>::eraseToAnyPublisher() {
    return AnyPublisher<Output, Failure>(detail::PublisherRef(shared_from_this()));
}

}  // namespace combine

#include "Platform/Combine/Operators.hpp"
