#pragma once
// A move-only, type-erased callable: blocks handed to queues, completions and
// timers may own move-only state (promises, completions, unique resources), which
// std::function cannot hold.

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/FatalError.hpp"

namespace foundation {

template <class Signature>
class UniqueFunction;

namespace detail {
template <class T>
struct IsUniqueFunction : std::false_type {};
template <class S>
struct IsUniqueFunction<UniqueFunction<S>> : std::true_type {};
template <class T>
struct IsStdFunction : std::false_type {};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type {};
}  // namespace detail

/// Holds any callable that can be moved; copying is not offered. An empty
/// UniqueFunction (default, nullptr, or made from a null function pointer or an
/// empty std::function) tests false; calling it is a programming error.
/// Calling a const UniqueFunction calls the held callable as mutable, like
/// std::function does.
///
/// A callable of up to `inlineSize` bytes, of no stricter alignment than
/// std::max_align_t and with a move that cannot throw, is held in place (most
/// blocks handed from thread to thread capture a few pointers, and each hand-off
/// would otherwise allocate); a larger one is held on the heap. A callable held
/// in place moves with its UniqueFunction, so one must not move the
/// UniqueFunction that is calling it.
template <class R, class... Args>
class UniqueFunction<R(Args...)> {
public:
    static constexpr std::size_t inlineSize = 6 * sizeof(void*);

    UniqueFunction() noexcept = default;
    UniqueFunction(std::nullptr_t) noexcept {}  // NOLINT(implicit)

    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, UniqueFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    UniqueFunction(F&& f) {  // NOLINT(implicit)
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> || detail::IsStdFunction<D>::value ||
                      detail::IsUniqueFunction<D>::value) {
            if (!f) return;
        }
        if constexpr (storedInPlace<D>) {
            ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
        } else {
            heldPointer() = new D(std::forward<F>(f));
        }
        ops_ = &operationsFor<D>;
    }

    UniqueFunction(UniqueFunction&& other) noexcept { take(other); }
    UniqueFunction& operator=(UniqueFunction&& other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    UniqueFunction(const UniqueFunction&) = delete;
    UniqueFunction& operator=(const UniqueFunction&) = delete;
    UniqueFunction& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~UniqueFunction() { reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }

    R operator()(Args... args) const {
        if (!ops_) fatalError("UniqueFunction: called an empty function");
        return ops_->call(const_cast<unsigned char*>(storage_), std::forward<Args>(args)...);
    }

private:
    template <class F>
    static constexpr bool storedInPlace = sizeof(F) <= inlineSize && alignof(F) <= alignof(std::max_align_t) &&
                                          std::is_nothrow_move_constructible_v<F>;

    struct Operations {
        R (*call)(void* storage, Args&&... args);
        // Moves the callable from one storage into another, empty one, and ends it in the first.
        void (*relocate)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
    };

    template <class F>
    static F& held(void* storage) noexcept {
        if constexpr (storedInPlace<F>) {
            return *std::launder(static_cast<F*>(storage));
        } else {
            return **static_cast<F**>(storage);
        }
    }

    template <class F>
    static constexpr Operations operationsFor{
        [](void* storage, Args&&... args) -> R { return std::invoke(held<F>(storage), std::forward<Args>(args)...); },
        [](void* from, void* to) noexcept {
            if constexpr (storedInPlace<F>) {
                F& source = held<F>(from);
                ::new (to) F(std::move(source));
                source.~F();
            } else {
                *static_cast<F**>(to) = *static_cast<F**>(from);
            }
        },
        [](void* storage) noexcept {
            if constexpr (storedInPlace<F>) {
                held<F>(storage).~F();
            } else {
                delete *static_cast<F**>(storage);
            }
        },
    };

    void*& heldPointer() noexcept { return *reinterpret_cast<void**>(storage_); }

    // Empties `other` into this empty function.
    void take(UniqueFunction& other) noexcept {
        if (!other.ops_) return;
        other.ops_->relocate(other.storage_, storage_);
        ops_ = std::exchange(other.ops_, nullptr);
    }

    // Empty before the callable ends, as a callable's end may reach this function again.
    void reset() noexcept {
        if (const auto* ops = std::exchange(ops_, nullptr)) ops->destroy(storage_);
    }

    alignas(std::max_align_t) unsigned char storage_[inlineSize];
    const Operations* ops_ = nullptr;
};

}  // namespace foundation
