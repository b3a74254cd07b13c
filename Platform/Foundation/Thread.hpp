#pragma once
// Threads as the platform names them. The main thread is the process's first
// thread, whoever asks first; the main run loop and the main queue belong to it.

#include <string>

namespace foundation {

class Thread {
public:
    /// True on the process's first thread.
    static bool isMainThread();
    /// Names the calling thread for debuggers and crash reports (first 15 bytes kept).
    static void setCurrentName(const std::string& name);
};

}  // namespace foundation
