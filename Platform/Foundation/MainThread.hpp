#pragma once
// The main-thread checker. Objects used only on the main thread (everything of
// the UI) call it instead of guarding each member with a lock: a call from
// another thread is a programming error and stops the program with a message
// naming what was called. It is the one check of every main-thread entry
// point, so it stays a load and a compare: callers name themselves with one
// literal ("UITableView.reloadData"), and the answer is kept per thread.

#include <string_view>

namespace foundation {

namespace detail {

/// The calling thread's answer: 1 for the process's first thread, 2 for any
/// other, 0 until the thread first asks. Initial-exec, so reading it from any
/// of the libraries is one load from the thread pointer.
extern __thread int mainThreadState __attribute__((tls_model("initial-exec")));
/// Works the answer out for the calling thread and keeps it.
bool resolveMainThread();
[[noreturn]] void mainThreadPreconditionFailed(std::string_view what);

}  // namespace detail

/// True on the process's first thread.
inline bool isMainThread() {
    const int state = detail::mainThreadState;
    return state != 0 ? state == 1 : detail::resolveMainThread();
}

/// Fatal, with "<what> must run on the main thread", when called on another thread.
inline void dispatchPreconditionOnMain(std::string_view what) {
    if (!isMainThread()) [[unlikely]]
        detail::mainThreadPreconditionFailed(what);
}

}  // namespace foundation
