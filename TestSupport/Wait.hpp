#pragma once
// Bounded waits for tests: every wait has a limit, so a fault fails the test
// instead of hanging the suite, and a loaded machine still passes.

#include <chrono>
#include <functional>
#include <string_view>

#include "Platform/Foundation/URL.hpp"

namespace quelmo::test {

/// The limit of a wait for work a test started: long enough for a loaded machine.
inline constexpr std::chrono::seconds waitLimit{20};

/// Polls the predicate from this thread until it holds or the limit passes;
/// returns whether it held.
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit = waitLimit);

/// Runs the main run loop until the predicate holds or the limit passes;
/// returns whether it held. Call it on the main thread.
bool runMainUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit = waitLimit);

/// The URL of a literal a test wrote; a malformed literal stops the program.
foundation::URL url(std::string_view text);

}  // namespace quelmo::test
