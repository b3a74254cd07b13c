#pragma once
// Reading a collection at a position that may lie outside it.

#include <cstddef>
#include <iterator>
#include <ranges>

namespace groundwork {

/// The element at `index` when 0 <= index < size, else `defaultValue`; never traps.
template <std::ranges::random_access_range C>
std::ranges::range_value_t<const C> element(const C& collection, std::ptrdiff_t index,
                                            std::ranges::range_value_t<const C> defaultValue) {
    if (index < 0 || index >= std::ranges::ssize(collection)) return defaultValue;
    return *(std::ranges::begin(collection) + index);
}

}  // namespace groundwork
