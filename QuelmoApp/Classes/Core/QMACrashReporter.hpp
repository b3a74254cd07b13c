#pragma once
// The three calls the application makes on the crash reporter: a log line, a
// non-fatal error, and whether the previous run crashed. The shared instance
// forwards to the reporter's one shared instance, on the caller's thread.

#include <memory>
#include <string>

#include "Platform/Foundation/Error.hpp"

namespace quelmoapp {

class QMACrashReporter {
public:
    virtual ~QMACrashReporter() = default;

    /// Over the platform's crash reporter, made on first use.
    static const std::shared_ptr<QMACrashReporter>& sharedInstance();

    /// One line of the reporter's log, unchanged.
    virtual void log(const std::string& line) = 0;
    /// Reported as non-fatal; a null error is ignored.
    virtual void recordError(const foundation::ErrorPtr& error) = 0;
    virtual bool didCrashDuringPreviousExecution() const = 0;
};

}  // namespace quelmoapp
