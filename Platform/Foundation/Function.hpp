#pragma once
// A move-only, type-erased callable: blocks handed to queues, completions and
// timers may own move-only state (promises, completions, unique resources), which
// std::function cannot hold.

#include <cstddef>
#include <functional>
#include <memory>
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
template <class R, class... Args>
class UniqueFunction<R(Args...)> {
public:
    UniqueFunction() noexcept = default;
    UniqueFunction(std::nullptr_t) noexcept {}  // NOLINT(implicit)

    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, UniqueFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    UniqueFunction(F&& f) {  // NOLINT(implicit)
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> || detail::IsStdFunction<D>::value ||
                      detail::IsUniqueFunction<D>::value) {
            if (!f) return;
        }
        impl_ = std::make_unique<Impl<D>>(std::forward<F>(f));
    }

    UniqueFunction(UniqueFunction&&) noexcept = default;
    UniqueFunction& operator=(UniqueFunction&&) noexcept = default;
    UniqueFunction(const UniqueFunction&) = delete;
    UniqueFunction& operator=(const UniqueFunction&) = delete;
    UniqueFunction& operator=(std::nullptr_t) noexcept {
        impl_.reset();
        return *this;
    }

    explicit operator bool() const noexcept { return impl_ != nullptr; }

    R operator()(Args... args) const {
        if (!impl_) fatalError("UniqueFunction: called an empty function");
        return impl_->call(std::forward<Args>(args)...);
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual R call(Args&&... args) = 0;
    };
    template <class F>
    struct Impl final : Base {
        template <class G>
        explicit Impl(G&& g) : f(std::forward<G>(g)) {}
        R call(Args&&... args) override { return std::invoke(f, std::forward<Args>(args)...); }
        F f;
    };
    std::unique_ptr<Base> impl_;
};

}  // namespace foundation
