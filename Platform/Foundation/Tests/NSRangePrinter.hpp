#pragma once
// How GoogleTest prints a range in a failed expectation.

#include <ostream>

#include "Platform/Foundation/Text.hpp"

namespace foundation {
inline void PrintTo(const NSRange& range, std::ostream* out) {
    *out << "{" << range.location << ", " << range.length << "}";
}
}  // namespace foundation
