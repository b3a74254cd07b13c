#pragma once
// A value held in memory, published on every assignment and saved to user
// defaults at most once a second. Its public creation takes a dimensional
// value, a key and a store: the stored variants are restored at creation and
// saved as JSON under the key after changes (Persistent+Dimensional.hpp).
//
// Copies share one subject and one save pipeline: an assignment through any
// copy is seen by all and saved once. The pipeline skips the current value a
// new subscriber gets (creation never saves), throttles to one element per
// second on the main queue keeping the latest, and saves each element that
// passes; saving therefore always runs on the main queue. When the last copy
// goes away, a value still held by the throttle is saved first (on the main
// queue, after everything queued there), so no assignment is lost.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "Modules/Groundwork/Sources/Dimensional.hpp"
#include "Platform/Combine/Combine.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace groundwork {

namespace detail {
template <class T>
struct IsDimensional : std::false_type {};
template <class P>
struct IsDimensional<Dimensional<P>> : std::true_type {
    using Projector = P;
};
}  // namespace detail

template <class T>
class Persistent {
public:
    /// Restores the stored variants of `wrappedValue` from `storage` under `key`
    /// (an entry that is missing or does not decode leaves the initial value)
    /// and saves them there after changes. Creation writes nothing.
    Persistent(T wrappedValue, std::string key,
               std::shared_ptr<foundation::UserDefaults> storage) requires(detail::IsDimensional<T>::value);

    /// The current value.
    T wrappedValue() const { return state_->valueSubject->value(); }
    /// Sends `value` down the save pipeline, also when it equals the current one.
    void setWrappedValue(T value) { state_->valueSubject->send(std::move(value)); }
    /// Reads, lets `change` change the copy, and writes it back as one assignment.
    template <class F>
    requires std::is_invocable_v<F&, T&>
    void modifyWrappedValue(F&& change) {
        T value = wrappedValue();
        change(value);
        setWrappedValue(std::move(value));
    }

private:
    using Load = std::function<void(T&)>;
    using Save = std::function<void(const T&)>;

    struct State {
        std::shared_ptr<combine::CurrentValueSubject<T>> valueSubject;
        Load _load;
        Save _save;
        std::shared_ptr<combine::ThrottleFlush> flush;
        combine::AnyCancellable cancellable;

        ~State() {
            // A held value goes to the main queue now; the subscription ends in a
            // block queued after it, so that value is still saved.
            if (flush) flush->flush();
            foundation::DispatchQueue::main()->async(
                [subject = std::move(valueSubject), cancellable = std::move(cancellable)]() mutable {
                    cancellable.cancel();
                });
        }
    };

    /// The general creation: an initial value, the operation that loads into it
    /// (run once, now) and the one that saves it.
    Persistent(T wrappedValue, Load load, Save save) : state_(std::make_shared<State>()) {
        T current = std::move(wrappedValue);
        load(current);
        state_->valueSubject = combine::CurrentValueSubject<T>::create(std::move(current));
        state_->_load = std::move(load);
        state_->_save = std::move(save);
        state_->flush = combine::ThrottleFlush::create();
        state_->cancellable = combine::AnyPublisher<T, combine::Never>(state_->valueSubject)
                                  .dropFirst()
                                  .throttle(1.0, combine::Scheduler::mainQueue(), true, state_->flush)
                                  .sink([save = state_->_save](T value) { save(value); });
    }

    std::shared_ptr<State> state_;
};

}  // namespace groundwork

#include "Modules/Groundwork/Sources/Persistent+Dimensional.hpp"
