#include "Platform/Foundation/MainThread.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "Platform/Foundation/Exception.hpp"

namespace foundation {

__thread int detail::mainThreadState __attribute__((tls_model("initial-exec"))) = 0;

namespace {

// A forked child's one thread asks again: it is the child's first thread.
void forgetMainThreadAnswerInChild() { detail::mainThreadState = 0; }

}  // namespace

bool detail::resolveMainThread() {
    static const int forkHandlerInstalled = ::pthread_atfork(nullptr, nullptr, forgetMainThreadAnswerInChild);
    (void)forkHandlerInstalled;
    // The first thread's id is the process id, whichever thread asks first.
    const bool isMain = ::syscall(SYS_gettid) == ::getpid();
    mainThreadState = isMain ? 1 : 2;
    return isMain;
}

void detail::mainThreadPreconditionFailed(std::string_view what) {
    fatalError(std::string(what) + " must run on the main thread");
}

}  // namespace foundation
