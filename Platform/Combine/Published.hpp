#pragma once
// Observable objects and published properties.
//
// An ObservableObject announces every coming change of one of its published
// properties through objectWillChange. Published<T>::set sends, in this order:
// objectWillChange, then the new value to the property's subscribers (they see
// it while get() still returns the old value, as the platform's will-set
// delivery does); then it stores the value. It does so also when the value is
// unchanged. A new subscriber of publisher() gets the current value at once.
// No synchronisation: the owner is used from one thread at a time.

#include <memory>
#include <utility>

#include "Platform/Combine/Publisher.hpp"
#include "Platform/Combine/Subjects.hpp"

namespace combine {

/// The will-change publisher of an observable object.
class ObservableObjectPublisher final : public Publisher<Void, Never> {
public:
    ObservableObjectPublisher();
    void send();
    void receive(std::shared_ptr<Subscriber<Void, Never>> subscriber) override;

private:
    static void attachObserver(detail::PublisherBase& publisher, std::shared_ptr<detail::ErasedSubscriber> subscriber);
    std::shared_ptr<PassthroughSubject<Void, Never>> subject_;
};

class ObservableObject {
public:
    ObservableObject();
    virtual ~ObservableObject() = default;
    const std::shared_ptr<ObservableObjectPublisher>& objectWillChange() const { return objectWillChange_; }

private:
    std::shared_ptr<ObservableObjectPublisher> objectWillChange_;
};

template <class T>
class Published {
public:
    /// A property of `owner` (which may be null for a free-standing property).
    Published(ObservableObject* owner, T initial)
        : willChange_(owner ? owner->objectWillChange() : nullptr),
          subject_(CurrentValueSubject<T, Never>::create(initial)),
          value_(std::move(initial)) {}
    explicit Published(T initial) : Published(nullptr, std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    void set(T value) {
        if (willChange_) willChange_->send();
        subject_->send(value);
        value_ = std::move(value);
    }
    /// Changes a copy through `change` and sets it back (one announcement).
    template <class F>
    void modify(F&& change) {
        T copy = value_;
        std::forward<F>(change)(copy);
        set(std::move(copy));
    }
    /// The property's values: the current one at once, then every set.
    AnyPublisher<T, Never> publisher() const { return AnyPublisher<T, Never>(subject_); }

private:
    std::shared_ptr<ObservableObjectPublisher> willChange_;
    std::shared_ptr<CurrentValueSubject<T, Never>> subject_;
    T value_;
};

}  // namespace combine
