#pragma once
// The main-thread checker. Objects used only on the main thread (everything of
// the UI) call it instead of guarding each member with a lock: a call from
// another thread is a programming error and stops the program with a message
// naming what was called.

#include <string_view>

namespace foundation {

/// True on the process's first thread.
bool isMainThread();

/// Fatal, with "<what> must run on the main thread", when called on another thread.
void dispatchPreconditionOnMain(std::string_view what);

}  // namespace foundation
