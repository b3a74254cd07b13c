#pragma once
// Unwrapping that reports a missing value as an error value instead of
// crashing. Works on std::optional and on nullable shared pointers (the
// optional of a reference).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Platform/Foundation/Error.hpp"

namespace groundwork {

namespace detail {

template <class O>
struct Unwrapping;
template <class T>
struct Unwrapping<std::optional<T>> {
    using Wrapped = T;
    static bool hasValue(const std::optional<T>& o) { return o.has_value(); }
    static T take(std::optional<T>&& o) { return std::move(*o); }
};
template <class T>
struct Unwrapping<std::shared_ptr<T>> {
    using Wrapped = std::shared_ptr<T>;
    static bool hasValue(const std::shared_ptr<T>& p) { return p != nullptr; }
    static std::shared_ptr<T> take(std::shared_ptr<T>&& p) { return std::move(p); }
};

template <class O>
concept Unwrappable = requires {
    typename Unwrapping<O>::Wrapped;
};

template <class O>
using Unwrapped = typename Unwrapping<O>::Wrapped;

}  // namespace detail

/// The wrapped value, or a SimpleError with `message` when there is none.
template <detail::Unwrappable O>
foundation::Result<detail::Unwrapped<O>> unwrap(O optional, std::string_view message) {
    if (!detail::Unwrapping<O>::hasValue(optional)) return SimpleError::make(std::string(message));
    return detail::Unwrapping<O>::take(std::move(optional));
}

/// The wrapped value, or `throwing` when there is none.
template <detail::Unwrappable O>
foundation::Result<detail::Unwrapped<O>> unwrap(O optional, foundation::ErrorPtr throwing) {
    if (!detail::Unwrapping<O>::hasValue(optional)) return throwing;
    return detail::Unwrapping<O>::take(std::move(optional));
}

/// The wrapped value, or the error `makeError` makes; it runs only when there is no value.
template <detail::Unwrappable O, class F>
requires std::is_convertible_v<std::invoke_result_t<F&>, foundation::ErrorPtr> foundation::Result<detail::Unwrapped<O>>
unwrap(O optional, F&& makeError) {
    if (!detail::Unwrapping<O>::hasValue(optional)) return foundation::ErrorPtr(makeError());
    return detail::Unwrapping<O>::take(std::move(optional));
}

inline constexpr std::string_view implicitlyUnwrappedNilMessage =
    "Unexpectedly found nil while implicitly unwrapping an Optional value.";

/// The wrapped value, or a SimpleError saying that nil was found.
template <detail::Unwrappable O>
foundation::Result<detail::Unwrapped<O>> wrapped(O optional) {
    return unwrap(std::move(optional), implicitlyUnwrappedNilMessage);
}

}  // namespace groundwork
