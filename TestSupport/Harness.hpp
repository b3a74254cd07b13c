#pragma once
// Process preparation for tests. Every test case runs in its own process
// (CTest runs each discovered case separately), so process-wide instances are
// prepared once, before the first test reads them, and never reset.

#include <functional>
#include <string>

#include "Platform/Foundation/Clock.hpp"

namespace quelmo::test {

/// The fresh, empty home folder of this test process ("QUELMO_HOME").
const std::string& testHome();

/// A folder inside the source tree's test fixtures, e.g. fixturePath("Foundation/page.json").
std::string sourcePath(const std::string& relative);

/// Folder of the built programs and libraries (bundles are copied beside them).
std::string binaryDirectory();

/// A check run after the last test of the process; it returns a description of
/// work still pending (which fails the run), or an empty text.
void addQuiescenceCheck(std::string name, std::function<std::string()> check);

/// Installs a ManualClock as the process clock and returns it; call it before
/// anything reads the clock (fatal afterwards). Later calls return the same clock.
foundation::ManualClock& useManualClock();

/// Called by main: overrides the environment so that the sandbox points at a
/// fresh folder. Safe to call more than once.
void prepareProcess();

/// Runs the quiescence checks; returns the failures joined by newlines.
std::string runQuiescenceChecks();

}  // namespace quelmo::test
