#include "Platform/Foundation/Thread.hpp"

#include <pthread.h>

#include "Platform/Foundation/MainThread.hpp"

namespace foundation {

bool Thread::isMainThread() { return foundation::isMainThread(); }

void Thread::setCurrentName(const std::string& name) {
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace foundation
