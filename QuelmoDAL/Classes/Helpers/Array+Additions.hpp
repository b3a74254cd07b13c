#pragma once
// Small array helpers: cutting into pieces and the difference of two arrays.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quelmodal {

/// Consecutive pieces of `size` elements (the last holds the remainder); none for an empty
/// array. `size` is at least 1.
template <class T>
std::vector<std::vector<T>> chunked(const std::vector<T>& array, std::size_t size) {
    std::vector<std::vector<T>> pieces;
    if (size == 0) return pieces;
    for (std::size_t start = 0; start < array.size(); start += size) {
        const std::size_t end = std::min(start + size, array.size());
        pieces.emplace_back(array.begin() + static_cast<std::ptrdiff_t>(start),
                            array.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return pieces;
}

/// The elements of `lhs` not contained in `rhs`, in order, repeats kept.
template <class T>
std::vector<T> operator-(const std::vector<T>& lhs, const std::vector<T>& rhs) {
    std::vector<T> result;
    for (const auto& element : lhs) {
        if (std::find(rhs.begin(), rhs.end(), element) == rhs.end()) result.push_back(element);
    }
    return result;
}

}  // namespace quelmodal
