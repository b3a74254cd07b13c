#pragma once
// A test program that the launcher starts as its fork server loads its
// libraries once and then forks a fresh process for each test case the
// launcher asks for, instead of every test case loading them again. Each test
// still runs in a process of its own, started from the state the program has
// when main() begins.

namespace quelmo::test {

/// When argv names this program a fork server, serves until it has been idle
/// for a while and then ends the process; returns only in a forked test
/// process, with argc and argv replaced by the launcher's request. Returns at
/// once otherwise. Call it first thing in main().
void serveForksIfAsked(int& argc, char**& argv);

}  // namespace quelmo::test
