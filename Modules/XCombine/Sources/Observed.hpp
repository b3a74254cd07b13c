#pragma once
// A property holder of an observable object that announces every write
// through its owner's will-change publisher, equal values too. It is read and
// written only through its owner (get(owner), set(owner, value), modify and
// the projection); the holder's own accessors stop the program. No
// synchronisation: the owner is used from one thread at a time.

#include <memory>
#include <type_traits>
#include <utility>

#include "Platform/Combine/Published.hpp"

namespace xcombine {

namespace detail {
[[noreturn]] void observedAccessedWithoutOwner(const char* accessor);

template <class Owner>
void announceWillChange(const Owner& owner) {
    // Only the platform's standard will-change publisher is sent to; an owner
    // whose publisher is of another kind just gets the value stored.
    using WillChange = std::decay_t<decltype(owner.objectWillChange())>;
    if constexpr (std::is_convertible_v<WillChange, std::shared_ptr<combine::ObservableObjectPublisher>>) {
        if (const auto& publisher = owner.objectWillChange()) publisher->send();
    }
}
}  // namespace detail

template <class Value>
class Observed {
public:
    Observed(Value wrappedValue) : storage_(std::move(wrappedValue)) {}  // NOLINT(implicit)

    template <class Owner>
    const Value& get(const Owner&) const {
        return storage_;
    }
    template <class Owner>
    void set(const Owner& owner, Value value) {
        detail::announceWillChange(owner);
        storage_ = std::move(value);
    }
    /// Reads into a temporary, changes it and writes it back: one announcement.
    template <class Owner, class F>
    void modify(const Owner& owner, F&& change) {
        Value copy = storage_;
        std::forward<F>(change)(copy);
        set(owner, std::move(copy));
    }

    /// The projected accessor: the same value by the same rules.
    template <class Owner>
    class Projection {
    public:
        Projection(const Owner& owner, Observed& holder) : owner_(owner), holder_(holder) {}
        const Value& get() const { return holder_.get(owner_); }
        void set(Value value) const { holder_.set(owner_, std::move(value)); }

    private:
        const Owner& owner_;
        Observed& holder_;
    };
    template <class Owner>
    Projection<Owner> projected(const Owner& owner) {
        return Projection<Owner>(owner, *this);
    }

    /// Without its owner the holder cannot announce a change: a programming error.
    [[noreturn]] const Value& wrappedValue() const { detail::observedAccessedWithoutOwner("wrappedValue"); }
    [[noreturn]] const Value& projectedValue() const { detail::observedAccessedWithoutOwner("projectedValue"); }

private:
    Value storage_;
};

}  // namespace xcombine
