#pragma once
// The crash reporter: log lines and non-fatal errors go to the "crashreporting"
// sink; a fatal signal leaves a marker file ("<Library>/SDKs/CrashMarker.json")
// that the next run's reporter turns into one "previousCrash" record and then
// removes, so a crash is reported once. The shared instance installs the
// signal handlers when it is first used.

#include <memory>
#include <string>

namespace foundation {
class Error;
}
namespace sdksupport {
class EventSink;
}

namespace crashreporting {

class CrashReporter {
public:
    static CrashReporter& sharedInstance();

    /// One line of the reporter's log, unchanged.
    void log(const std::string& line);
    /// Records a non-fatal error: its domain, code and localised description.
    void recordError(const foundation::Error& error);
    /// True when the run before this one ended in a fatal signal.
    bool didCrashDuringPreviousExecution() const { return previousRunCrashed_; }

    /// The marker's path, for the handler and for tests.
    static std::string crashMarkerPath();

private:
    CrashReporter();
    std::shared_ptr<sdksupport::EventSink> sink_;
    bool previousRunCrashed_ = false;
};

}  // namespace crashreporting
