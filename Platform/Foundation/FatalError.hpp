#pragma once
// The stop for a programming error: light enough for every header to use.

#include <string_view>

namespace foundation {

/// Prints "Fatal error: <message>" to stderr and aborts the process.
[[noreturn]] void fatalError(std::string_view message);

}  // namespace foundation
