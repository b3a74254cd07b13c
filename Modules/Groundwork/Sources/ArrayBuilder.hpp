#pragma once
// Assembling a list from listed elements, optional parts, branches and loops:
// the steps a list literal with conditions is made of.
//
//   auto items = ArrayBuilder<int>::buildBlock(ArrayBuilder<int>::buildExpression(1),
//                                              ArrayBuilder<int>::buildOptional(extra));

#include <concepts>
#include <optional>
#include <utility>
#include <vector>

namespace groundwork {

template <class T>
struct ArrayBuilder {
    ArrayBuilder() = delete;

    static std::vector<T> buildExpression(T expression) {
        std::vector<T> list;
        list.push_back(std::move(expression));
        return list;
    }

    /// The listed elements, in order.
    template <class... E>
    requires(std::convertible_to<E, T>&&...) static std::vector<T> buildBlock(E&&... components) {
        std::vector<T> list;
        list.reserve(sizeof...(E));
        (list.push_back(T(std::forward<E>(components))), ...);
        return list;
    }

    /// The listed lists joined, in order.
    template <class... L>
    requires(sizeof...(L) > 0 && (std::same_as<std::remove_cvref_t<L>, std::vector<T>> && ...) &&
             !std::convertible_to<std::vector<T>, T>) static std::vector<T> buildBlock(L&&... components) {
        std::vector<T> list;
        (list.insert(list.end(), components.begin(), components.end()), ...);
        return list;
    }

    /// The list when present, else the empty list.
    static std::vector<T> buildOptional(std::optional<std::vector<T>> component) {
        return component ? std::move(*component) : std::vector<T>();
    }

    static std::vector<T> buildEitherFirst(std::vector<T> component) { return component; }
    static std::vector<T> buildEitherSecond(std::vector<T> component) { return component; }

    /// The lists of a loop joined, in order.
    static std::vector<T> buildArray(std::vector<std::vector<T>> components) {
        std::vector<T> list;
        for (auto& component : components)
            list.insert(list.end(), std::make_move_iterator(component.begin()),
                        std::make_move_iterator(component.end()));
        return list;
    }
};

}  // namespace groundwork
