#include "Platform/Foundation/MainThread.hpp"

#include <string>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/Thread.hpp"

namespace foundation {

bool isMainThread() { return Thread::isMainThread(); }

void dispatchPreconditionOnMain(std::string_view what) {
    if (!Thread::isMainThread()) fatalError(std::string(what) + " must run on the main thread");
}

}  // namespace foundation
