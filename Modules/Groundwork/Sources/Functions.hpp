#pragma once
// Small free helpers of the newer code: conditional casts that report failure
// as an error value, clamping into ranges, a sign-symmetric mapping,
// configure-and-return helpers, capturing the error of an asynchronous block,
// and the preview check.

#include <any>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"

namespace groundwork {

// MARK: Casting

namespace detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Wrapped = T;
};

template <class T>
concept HasDescription = requires(const T& value) {
    { value.description() } -> std::convertible_to<std::string>;
};

/// The unqualified name of a type as messages show it ("String", "Int64", "HTTPURLResponse").
template <class T>
std::string typeName() {
    if constexpr (IsSharedPtr<T>::value)
        return typeName<std::remove_const_t<typename IsSharedPtr<T>::Element>>();
    else
        return foundation::codingTypeName<T>();
}

/// The default text form of a value: texts as they are, numbers in decimal, a
/// value's own description(), else its type's name.
template <class T>
std::string describing(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        std::string text(buffer, ec == std::errc() ? end : buffer);
        if (text.find_first_of(".enai") == std::string::npos) text += ".0";
        return text;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (HasDescription<T>) {
        return value.description();
    } else if constexpr (IsSharedPtr<T>::value) {
        if (!value) return "nil";
        return describing(*value);
    } else if constexpr (IsOptional<T>::value) {
        if (!value) return "nil";
        if constexpr (std::is_convertible_v<const typename IsOptional<T>::Wrapped&, std::string_view>)
            return "Optional(\"" + describing(*value) + "\")";
        else
            return "Optional(" + describing(*value) + ")";
    } else {
        return typeName<T>();
    }
}

/// The platform's conditional conversion: the same type; a shared object to a
/// base or (dynamically) derived class; the content of a std::any; the value
/// inside an optional. Anything else does not convert.
template <class To, class From>
std::optional<To> conditionalCast(const From& value) {
    if constexpr (std::is_same_v<To, From>) {
        return value;
    } else if constexpr (IsSharedPtr<From>::value && IsSharedPtr<To>::value) {
        using F = typename IsSharedPtr<From>::Element;
        using T = typename IsSharedPtr<To>::Element;
        if (!value) return std::nullopt;
        if constexpr (std::is_convertible_v<F*, T*>) {
            return To(value);
        } else if constexpr (std::is_polymorphic_v<F>) {
            if (auto converted = std::dynamic_pointer_cast<T>(value)) return To(std::move(converted));
            return std::nullopt;
        } else {
            return std::nullopt;
        }
    } else if constexpr (std::is_same_v<From, std::any>) {
        if (const To* inside = std::any_cast<To>(&value)) return *inside;
        return std::nullopt;
    } else if constexpr (IsOptional<From>::value) {
        if (!value) return std::nullopt;
        return conditionalCast<To>(*value);
    } else {
        return std::nullopt;
    }
}

}  // namespace detail

/// `value` converted to To, or `throwing` when it does not convert.
template <class To, class From>
foundation::Result<To> cast(const From& value, foundation::ErrorPtr throwing) {
    if (auto converted = detail::conditionalCast<To>(value)) return std::move(*converted);
    return throwing;
}

/// `value` converted to To, or a SimpleError "Failed to cast <value> to <type>".
template <class To, class From>
foundation::Result<To> cast(const From& value) {
    // Formed first, as the caller's error would be.
    foundation::ErrorPtr error =
        SimpleError::make("Failed to cast " + detail::describing(value) + " to " + detail::typeName<To>());
    return cast<To>(value, std::move(error));
}

// MARK: Numbers

/// lowerBound ... upperBound, both included.
template <class Bound>
struct ClosedRange {
    Bound lowerBound;
    Bound upperBound;
};

/// lowerBound ..< upperBound: the upper bound excluded.
template <class Bound>
struct Range {
    Bound lowerBound;
    Bound upperBound;
};

/// The lower bound when `value` is below it, else the upper bound when above it, else `value`.
template <class T>
requires std::totally_ordered<T> T limited(std::type_identity_t<T> value, const ClosedRange<T>& range) {
    if (value < range.lowerBound) return range.lowerBound;
    if (value > range.upperBound) return range.upperBound;
    return value;
}

/// Clamps into lowerBound ... upperBound - 1. An empty range has nothing to clamp
/// into and gives its lower bound.
template <std::integral T>
T limited(std::type_identity_t<T> value, const Range<T>& range) {
    if (range.upperBound <= range.lowerBound) return range.lowerBound;
    return limited<T>(value, ClosedRange<T>{range.lowerBound, static_cast<T>(range.upperBound - 1)});
}

/// expression(value) for value >= 0, else -expression(-value): the expression
/// only sees values of zero or more and the sign is carried over.
template <class V, class F>
requires requires(V v, F& f) {
    { -v } -> std::convertible_to<V>;
    v >= V{};
    -f(v);
}
auto movingSignOut(V value, F&& expression) -> std::invoke_result_t<F&, V> {
    if (value >= V{}) return expression(value);
    return -expression(static_cast<V>(-value));
}

// MARK: Configuring

/// Calls `configure` with the object (or a reference to it) and returns the same object.
template <class T, class F>
std::shared_ptr<T> configured(std::shared_ptr<T> object, F&& configure) {
    if constexpr (std::is_invocable_v<F&, std::shared_ptr<T>&>)
        configure(object);
    else
        configure(*object);
    return object;
}

/// A copy of `value` changed in place by `configure`; the argument stays unchanged.
template <class T, class F>
requires std::is_invocable_v<F&, T&> T mutated(T value, F&& configure) {
    configure(value);
    return value;
}

/// An asynchronous block that may fail: it gets the caller's stop token and a
/// completion to call once.
using ThrowingBlock = foundation::UniqueFunction<void(std::stop_token, foundation::Completion<void>)>;

/// Runs `block` and hands `completion` the error it failed with, or null when it
/// completed. The completion runs where the block completes; no queue is added.
void catchError(ThrowingBlock block, std::stop_token token,
                foundation::UniqueFunction<void(foundation::ErrorPtr)> completion);

// MARK: Environment

/// Whether the code runs inside a design-time preview: never, in this system.
bool runningInSwiftUIPreview();

}  // namespace groundwork
